/*
 * Builds the spec for the help dialog in dialog units: a fixed-size box with the application's
 * icon, label 1063 for the product name, a column of unnumbered text lines, and an OK button at
 * the bottom right. The text lines are laid out by a loop from a fixed table, not placed one by
 * one.
 */
#include "tester/resources/about_dialog.h"

#include <array>

namespace tester::resources {

dialog::DialogSpec AboutDialog() {
  dialog::DialogSpec spec;
  spec.id = kAboutDialogId;
  spec.caption = QStringLiteral("help");
  spec.width = 203;
  spec.height = 206;
  spec.fontFamily = QStringLiteral("MS Sans Serif");
  spec.fontPointSize = 8;

  // Icon 128 in the first unnumbered control ("static_0").
  spec.controls.push_back(
      {dialog::kNoId, dialog::ControlKind::Picture, 14, 12, 21, 20, {}, dialog::None});
  spec.controls.push_back({1063, dialog::ControlKind::Label, 44, 18, 120, 8,
                           QStringLiteral("Zemrik Padtrion "), dialog::None});

  static constexpr std::array<const char*, 13> kLines = {
      "PS3 MODE:",
      "1: LED1        : Square",
      "2: LED2        : Cross",
      "3: LED3        : Circle",
      "4: LED4        : Triangle",
      "5: Left Motor  : Press L2",
      "4: Right Motor : Press R2",
      "PS4 MODE:",
      "1: Red LED     : Press L2",
      "2: Green LED   : press R2",
      "3: Blue LED    : press L2 + R2",
      "4: Left Motor  : press L2",
      "5: Right Motor : Press L2",
  };
  // The lines start at y 40 and step down by 10, so the 13 lines occupy y 40 to 160. That keeps
  // them clear of the OK button at y 186.
  int y = 40;
  for (const char* line : kLines) {
    // Only the two lines that begin with 'P' count as headings and sit at x 14. Every numbered
    // line is indented to x 24.
    const bool heading = line[0] == 'P';
    spec.controls.push_back({dialog::kNoId, dialog::ControlKind::Label, heading ? 14 : 24, y, 160,
                             8, QString::fromUtf8(line), dialog::None});
    y += 10;
  }
  spec.controls.push_back({kAboutOkButton, dialog::ControlKind::DefaultButton, 146, 186, 50, 14,
                           QStringLiteral("OK"), dialog::None});
  return spec;
}

}  // namespace tester::resources
