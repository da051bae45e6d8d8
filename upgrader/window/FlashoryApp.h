#pragma once

// The upgrader's application: one copy at a time, then the main window shown
// modally; the program ends when it closes.

#include <memory>
#include <string>

#include "upgrader/window/FlashoryDlg.h"

namespace upgrader {

class SingleInstanceLock;

// "CFlashoryApp_" followed by the build's instance GUID.
std::string FlashoryInstanceLockName();

inline constexpr char kAlreadyRunningText[] = "The program is already running!";

class CFlashoryApp {
 public:
  explicit CFlashoryApp(FlashoryServices services);
  ~CFlashoryApp();

  // Refuses a second copy with a message and no window; otherwise shows the
  // main window until it closes. Always false, as the program then ends.
  // The lock name is a parameter so tests need not clash with a real copy.
  bool InitInstance(const std::string& lockName = FlashoryInstanceLockName());

  bool RefusedSecondCopy() const { return refusedSecondCopy_; }

 private:
  FlashoryServices services_;
  std::unique_ptr<SingleInstanceLock> lock_;
  bool refusedSecondCopy_ = false;
};

}  // namespace upgrader
