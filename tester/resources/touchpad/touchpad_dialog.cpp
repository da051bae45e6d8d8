/*
 * Builds the two dialog layouts as plain data and does not create any windows. Each function fills
 * a DialogSpec with its id, its size in dialog units, its font and a list of ControlSpec entries,
 * and returns it by value. The two helpers in the anonymous namespace shorten the repeated
 * entries: a read-only edit field and a right-aligned one-line label.
 */
#include "tester/resources/touchpad/touchpad_dialog.h"

#include "tester/link/control_ids.h"

namespace tester::resources {

namespace {

using dialog::ControlKind;
using dialog::ControlSpec;
using dialog::kNoId;

// An edit field with no initial text and the ReadOnly style, so the user cannot type in it; its id
// is the only way to reach it for setting its content.
ControlSpec Field(int id, int x, int y, int width, int height) {
  return {id, ControlKind::Edit, x, y, width, height, {}, dialog::ReadOnly};
}

// Labels get kNoId because nothing addresses them, and a fixed height of 8 dialog units, so each
// one holds a single line of text.
ControlSpec Text(int x, int y, int width, const char* text) {
  return {kNoId, ControlKind::Label, x, y, width, 8, QString::fromUtf8(text), dialog::AlignRight};
}

}  // namespace

dialog::DialogSpec TouchpadDialog() {
  dialog::DialogSpec spec;
  spec.id = kTouchpadDialogId;
  spec.caption = QStringLiteral("TouchPad");
  spec.width = 640;
  spec.height = 335;
  spec.fontFamily = QStringLiteral("MS Shell Dlg");
  spec.fontPointSize = 8;
  // Each label ends just before the field it names. For example, "ID1:" starts at x 222 and is 18
  // wide, so it ends at 240, and its field starts at 242.
  spec.controls = {
      {ids::kTouchWindowLamp, ControlKind::OwnerDrawn, 15, 13, 21, 19, {}, dialog::None},
      Field(ids::kTouchWindowStatus, 42, 15, 107, 14),
      {kPointDataButton, ControlKind::CheckBox, 43, 33, 70, 10, QStringLiteral("DisplayPointData"),
       dialog::None},
      Text(222, 19, 18, "ID1:"),
      Field(ids::kTouchWindowId1, 242, 16, 40, 14),
      Text(222, 37, 18, "P1:"),
      Field(ids::kTouchWindowPos1, 242, 34, 40, 14),
      {ids::kTouchWindowClickLamp, ControlKind::OwnerDrawn, 297, 19, 42, 23, {}, dialog::None},
      Text(353, 19, 18, "ID2:"),
      Field(ids::kTouchWindowId2, 373, 16, 40, 14),
      Text(354, 37, 18, "P2:"),
      Field(ids::kTouchWindowPos2, 374, 34, 40, 14),
      {kTouchClearButton, ControlKind::Button, 591, 21, 32, 21, QStringLiteral("Clear"),
       dialog::None},
      {kTouchTabControl, ControlKind::Tab, 7, 52, 626, 276, {}, dialog::None},
  };
  return spec;
}

dialog::DialogSpec DrawingPageDialog() {
  dialog::DialogSpec spec;
  spec.id = kDrawingPageDialogId;
  spec.width = 626;
  spec.height = 256;
  spec.fontFamily = QStringLiteral("MS Shell Dlg");
  spec.fontPointSize = 8;
  // The single picture control fills the whole 626 x 256 page. That width equals the width of the
  // tab control in dialog 130.
  spec.controls = {
      {kDrawingStatic, ControlKind::Picture, 0, 0, 626, 256, {}, dialog::Border},
  };
  return spec;
}

}  // namespace tester::resources
