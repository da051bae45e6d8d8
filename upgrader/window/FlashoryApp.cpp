#include "upgrader/window/FlashoryApp.h"

#include <QMessageBox>

#include <cstdlib>

#include "platform/build_settings.h"
#include "upgrader/window/FlashoryDialog.h"
#include "upgrader/window/SingleInstanceLock.h"

namespace upgrader {

std::string FlashoryInstanceLockName() {
  return std::string("CFlashoryApp_") + settings::UpgraderInstanceGuid;
}

CFlashoryApp::CFlashoryApp(FlashoryServices services) : services_(std::move(services)) {}

CFlashoryApp::~CFlashoryApp() = default;

bool CFlashoryApp::InitInstance(const std::string& lockName) {
  // Held for the application's lifetime; the kernel drops it with the process.
  lock_ = std::make_unique<SingleInstanceLock>(lockName);
  if (lock_->state() == SingleInstanceLock::State::AlreadyRunning) {
    lock_.reset();
    refusedSecondCopy_ = true;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Flashory"),
                    QString::fromUtf8(kAlreadyRunningText), QMessageBox::Ok);
    box.exec();
    return false;
  }

  FlashoryDialog window(services_);
  window.exec();
  if (!window.behaviour().OnDestroy()) {
    // The work thread is still inside a job and uses the window's records:
    // end the process here, before they go away. Log records are already on
    // disk (each one is written with its own open and close).
    std::_Exit(0);
  }
  return false;
}

}  // namespace upgrader
