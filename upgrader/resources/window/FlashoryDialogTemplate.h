#pragma once

// Dialog 102: the upgrader's main window.

#include "platform/dialog/dialog_template.h"

namespace upgrader {

inline constexpr int kFlashoryDialogId = 102;

// The template of dialog 102, 268 x 249 dialog units. Its caption is empty:
// the window takes the model name of the configuration record.
dialog::DialogSpec FlashoryDialogTemplate();

}  // namespace upgrader
