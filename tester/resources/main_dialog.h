#pragma once

// Dialog 102, the tester's main window: every control at its place in dialog
// units, the owner-drawn lamps included, plus the unnumbered labels.

#include "platform/dialog/dialog_template.h"

namespace tester::resources {

inline constexpr int kMainDialogId = 102;
inline constexpr int kMainDialogWidth = 538;  // dialog units
inline constexpr int kMainDialogHeight = 320;

dialog::DialogSpec MainDialog();

}  // namespace tester::resources
