#pragma once

// Dialog 130, the touchpad window, and dialog 131, its drawing page: a child
// without caption holding the one black-framed static 1091 drawn into.

#include "platform/dialog/dialog_template.h"

namespace tester::resources {

inline constexpr int kTouchpadDialogId = 130;
inline constexpr int kDrawingPageDialogId = 131;

// Controls of dialog 130 besides the ones the link writes (tester::ids).
inline constexpr int kTouchClearButton = 1000;
inline constexpr int kTouchTabControl = 1089;
inline constexpr int kPointDataButton = 1092;
// The drawing static of dialog 131.
inline constexpr int kDrawingStatic = 1091;

dialog::DialogSpec TouchpadDialog();
dialog::DialogSpec DrawingPageDialog();

}  // namespace tester::resources
