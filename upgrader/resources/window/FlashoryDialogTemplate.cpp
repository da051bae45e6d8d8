/*
 * Describes the main window as data, for dialog::buildDialog to turn into widgets: its size in
 * dialog units, its font, and eleven controls, each given as id, kind, position, size, text and
 * style. Controls with kNoId are fixed captions and group boxes. Ids 1000 to 1004 are the controls
 * the window code reaches by id: the progress bar, the Update button, and the package version,
 * device version and device name labels.
 */
#include "upgrader/resources/window/FlashoryDialogTemplate.h"

namespace upgrader {

dialog::DialogSpec FlashoryDialogTemplate() {
  using dialog::ControlKind;
  dialog::DialogSpec spec;
  spec.id = kFlashoryDialogId;
  // The caption is left empty here; the window sets its title later, through SetCaption.
  spec.caption = QString();
  spec.width = 268;
  spec.height = 249;
  spec.fontFamily = QStringLiteral("MS Shell Dlg");
  spec.fontPointSize = 9;
  spec.controls = {
      {dialog::kNoId, ControlKind::GroupBox, 15, 17, 238, 69, QStringLiteral("Device Information"),
       dialog::None},
      {dialog::kNoId, ControlKind::Label, 56, 36, 35, 8, QStringLiteral("Device:"),
       dialog::AlignRight},
      {1004, ControlKind::Label, 94, 33, 146, 14, QStringLiteral("No Device"), dialog::None},
      {dialog::kNoId, ControlKind::Label, 27, 59, 64, 8, QStringLiteral("Device FW Version:"),
       dialog::AlignRight},
      {1003, ControlKind::Label, 94, 57, 146, 14, QStringLiteral("0.0"), dialog::None},
      {dialog::kNoId, ControlKind::GroupBox, 15, 92, 238, 46,
       QStringLiteral("Update package Information"), dialog::None},
      {dialog::kNoId, ControlKind::Label, 17, 113, 74, 8, QStringLiteral("Package FW Version:"),
       dialog::AlignRight},
      {1002, ControlKind::Label, 94, 110, 149, 14, QStringLiteral("0.0"), dialog::None},
      {dialog::kNoId, ControlKind::GroupBox, 15, 148, 238, 82, QStringLiteral("Update Progress"),
       dialog::None},
      {1000, ControlKind::Progress, 31, 172, 206, 18, QString(), dialog::None},
      {1001, ControlKind::Button, 105, 200, 50, 14, QStringLiteral("Update"), dialog::Disabled},
  };
  return spec;
}

}  // namespace upgrader
