/*
 * Builds and keeps the secondary windows behind the ports the main window uses. XInputWindow owns
 * a CXBoxDlg and forwards reset requests to it; TouchWindow owns a CNewDlg and forwards every
 * TouchView call to it. Each opened XInput window stays in xinputWindows_, so it is kept even
 * after it closes or fails its start-up. The touchpad window is made once and handed out again on
 * later calls. The record window is only referred to, once setRecordWindow has supplied it.
 */
#include "tester/main_window/qt_secondary_windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "tester/record_window/record_dlg.h"
#include "tester/touchpad/new_dlg.h"
#include "tester/xinput_window/xbox_dialog.h"

namespace tester {

class QtSecondaryWindows::XInputWindow final : public XInputWindowPort {
 public:
  XInputWindow(hid::Bus& bus, gamepad::Slots& playerSlots) : dialog(bus, playerSlots) {}
  void requestReset() override { dialog.requestReset(); }

  xinput::CXBoxDlg dialog;
};

class QtSecondaryWindows::TouchWindow final : public TouchWindowPort {
 public:
  QWidget& widget() override { return dialog_; }
  // The dialog keeps the flag as an integer atomic; any non-zero value reads as active.
  bool touchActive() override { return dialog_.touchActive.load() != 0; }
  void setTouchActive(bool active) override { dialog_.touchActive.store(active ? 1 : 0); }
  void clearCanvas() override { dialog_.ClearCanvas(); }
  void addTouchSamples(const TouchSamples& samples) override { dialog_.AddTouchSamples(samples); }
  void setContactsDown(bool contact1Down, bool contact2Down) override {
    dialog_.SetContactsDown(contact1Down, contact2Down);
  }
  void initTouchView() override { dialog_.InitTouchView(); }
  void showNormal() override {
    dialog_.showNormal();
    dialog_.raise();
    dialog_.activateWindow();
  }

 private:
  CNewDlg dialog_;
};

QtSecondaryWindows::QtSecondaryWindows(hid::Bus& bus, gamepad::Slots& playerSlots)
    : bus_(bus), slots_(playerSlots) {}

QtSecondaryWindows::~QtSecondaryWindows() = default;

XInputWindowPort* QtSecondaryWindows::openXInputWindow(std::function<void()> onEnded) {
  // The window is stored before its start-up, so one whose OnInitDialog fails is still owned here.
  xinputWindows_.push_back(std::make_unique<XInputWindow>(bus_, slots_));
  xinput::CXBoxDlg& dialog = xinputWindows_.back()->dialog;
  dialog.setClosedNotice(std::move(onEnded));
  if (!dialog.OnInitDialog()) return nullptr;

  dialog.move(0, 0);
  dialog.resize(xinput::kXBoxWindowWidth, xinput::kXBoxWindowHeight);
  dialog.show();
  // Centring uses the frame geometry after show(), which includes the window frame; with no screen
  // of its own the primary screen is used.
  if (QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen()) {
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
  }
  dialog.selectPlayer(0);
  // The main window shows itself after its initialisation; the XInput window
  // then comes back on top of it.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.raise();
    dialog.activateWindow();
  });
  return xinputWindows_.back().get();
}

TouchWindowPort* QtSecondaryWindows::createTouchWindow() {
  // Later calls return the same window.
  if (!touchWindow_) touchWindow_ = std::make_unique<TouchWindow>();
  return touchWindow_.get();
}

PadSessionObserver* QtSecondaryWindows::sessionObserver() {
  // Null until setRecordWindow has been given a window.
  return recordWindow_ != nullptr ? &recordWindow_->behaviour() : nullptr;
}

void QtSecondaryWindows::showRecordWindow() {
  if (recordWindow_ != nullptr) recordWindow_->showInFront();
}

}  // namespace tester
