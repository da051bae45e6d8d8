#pragma once

// Dialog 100, the tester's help dialog: the icon, static 1063 with the product
// name, the mapping of buttons to LEDs, lightbar and motors, and an OK button.

#include "platform/dialog/dialog_template.h"

namespace tester::resources {

inline constexpr int kAboutDialogId = 100;
inline constexpr int kAboutOkButton = 1;

dialog::DialogSpec AboutDialog();

}  // namespace tester::resources
