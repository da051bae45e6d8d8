#include "tester/main_window/tesvane_dlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <mutex>

#include "platform/dialog/dialog_template.h"
#include "tester/link/control_ids.h"
#include "tester/link/live_display.h"
#include "tester/link/output_commands.h"
#include "tester/link/poll_worker.h"
#include "tester/main_window/about_dlg.h"
#include "tester/resources/app_icon.h"
#include "tester/resources/main_dialog.h"
#include "tester/resources/strings.h"
#include "tester/widgets/my_button.h"

namespace tester {

namespace {

constexpr int kXInputButton = 1150;
constexpr int kSleepButton = 1162;

// The owner-drawn controls of the table are lamps.
QWidget* MakeLamp(const dialog::ControlSpec& control, QWidget* parent) {
  if (control.kind != dialog::ControlKind::OwnerDrawn) return nullptr;
  return new CMyButton(control.id, control.text, parent);
}

// The fields of the table are narrow for this desktop's wide default face:
// they get the condensed cut of the dialog font, when there is one, and no
// inner padding, so "(255, 255)" fits field 1031 and "OK" a corner field.
void TightenFields(QWidget& window) {
  QFont font = window.font();
  const QString condensed = font.family() + QStringLiteral(" Condensed");
  if (QFontDatabase::hasFamily(condensed)) {
    font.setFamily(condensed);
  } else {
    font.setStretch(QFont::Condensed);
  }
  for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
    edit->setFont(font);
    edit->setTextMargins(0, 0, 0, 0);
    edit->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px; }"));
  }
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

}  // namespace

// Lets the bus's change listener, called on any thread, reach the window
// thread while the window lives.
struct DeviceChangeGuard {
  std::mutex mutex;
  CTesvaneDlg* window = nullptr;
};

CTesvaneDlg::CTesvaneDlg(hid::Bus& bus, gamepad::Slots& playerSlots, SecondaryWindows& windows,
                         std::uint32_t frameMs, QWidget* parent)
    : QDialog(parent), bus_(bus), slots_(playerSlots), windows_(windows), link_(bus) {
  dialog::buildDialog(*this, resources::MainDialog(), MakeLamp);
  TightenFields(*this);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  display_ = std::make_unique<QtDisplay>(*this, frameMs);
  display_->setAfterApply([this] { RefreshTextColours(); });

  if (auto* touchArea = dialog::control<CMyButton>(*this, ids::kTouchAreaLamp)) {
    connect(touchArea, &CMyButton::doubleClicked, this, &CTesvaneDlg::OnTouchAreaDoubleClicked);
  }
  if (auto* button = dialog::control<QPushButton>(*this, kXInputButton)) {
    connect(button, &QPushButton::clicked, this, &CTesvaneDlg::OnXInputClicked);
  }
  if (auto* button = dialog::control<QPushButton>(*this, kSleepButton)) {
    connect(button, &QPushButton::clicked, this, &CTesvaneDlg::OnSleepClicked);
  }
  // The window manager owns the system menu, so "&Help" sits in the window's
  // context menu and on F1.
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this, [this] { OnSysCommand(kHelpCommand); });
  // The "Test record" window sits beside it, and on F2.
  auto* record = new QShortcut(QKeySequence(Qt::Key_F2), this);
  connect(record, &QShortcut::activated, this, [this] { windows_.showRecordWindow(); });
}

CTesvaneDlg::~CTesvaneDlg() {
  StopWorker();
  if (deviceChangeGuard_) {
    bus_.unsubscribe(busToken_);
    std::lock_guard lock(deviceChangeGuard_->mutex);
    deviceChangeGuard_->window = nullptr;
  }
}

bool CTesvaneDlg::OnInitDialog() {
  // Icon 128 as big and small icon.
  setWindowIcon(resources::AppIcon());

  // touchWindow and device start empty; the bar covers the value range.
  touchWindow_ = nullptr;
  if (auto* bar = dialog::control<QProgressBar>(*this, ids::kTriggerBar)) bar->setRange(0, 255);

  // Only the operating system of the original target skipped the
  // authentication check; here it always runs.
  link_.win8OrLater.store(false);

  // Disconnection reset, then the worker.
  ResetDisplay(link_, *display_);
  display_->applyPending();
  link_.sessionObserver = windows_.sessionObserver();
  StartPollWorker(link_, *display_);
  workerStarted_ = true;

  // The label font with 1 added to its height field. That field holds the
  // character height as a negative number, so the result is one pixel
  // smaller: the four symbols are drawn a pixel shorter than the others.
  if (auto* symbol = dialog::control(*this, ids::kSymbolCross)) {
    labelFont_ = symbol->font();
    labelFont_.setPixelSize(std::max(1, QFontInfo(labelFont_).pixelSize() - 1));
    for (int id : {ids::kSymbolCross, ids::kLedBoxCross, ids::kSymbolSquare, ids::kLedBoxSquare}) {
      if (QWidget* label = dialog::control(*this, id)) label->setFont(labelFont_);
    }
  }
  // The corner fields are always red.
  for (int id : {ids::kCornerTopLeft, ids::kCornerBottomLeft, ids::kCornerTopRight,
                 ids::kCornerBottomRight}) {
    SetTextColour(dialog::control(*this, id), Qt::red);
  }

  ShowPs3Controls(*display_, false);
  display_->applyPending();

  // Device changes come from the bus on any thread; they are handled here.
  deviceChangeGuard_ = std::make_shared<DeviceChangeGuard>();
  deviceChangeGuard_->window = this;
  busToken_ = bus_.subscribe([guard = deviceChangeGuard_](hid::Change, const std::string&) {
    std::lock_guard lock(guard->mutex);
    if (guard->window == nullptr) return;
    CTesvaneDlg* window = guard->window;
    QMetaObject::invokeMethod(
        window, [window] { window->OnDeviceChange(); }, Qt::QueuedConnection);
  });

  if (xinputWindow_ == nullptr) OpenXInputWindow();
  return !quitRequested_;
}

int CTesvaneDlg::DoModal() {
  if (!OnInitDialog()) {
    StopWorker();
    return QDialog::Rejected;
  }
  // A modal run disables the dialog's owner only. The main window has none,
  // so the XInput and touchpad windows beside it keep taking clicks, keys
  // and close requests (exec() alone would block every other window).
  setWindowModality(Qt::WindowModal);
  return exec();
}

void CTesvaneDlg::OpenXInputWindow() {
  xinputWindow_ = windows_.openXInputWindow([this] { OnXInputWindowEnded(); });
  if (xinputWindow_ == nullptr) {
    // The XInput window told the operator that its calibration device is
    // missing: the program ends.
    quitRequested_ = true;
    if (isVisible()) close();
  }
}

void CTesvaneDlg::OnSysCommand(int commandId) {
  if ((commandId & 0xFFF0) == kHelpCommand) {
    CAboutDlg about(this);
    // It disables the main window, its owner, and leaves the others usable.
    about.setWindowModality(Qt::WindowModal);
    about.exec();
  }
}

void CTesvaneDlg::contextMenuEvent(QContextMenuEvent* event) {
  const QString text = resources::LoadString(resources::kHelpMenuString);
  if (text.isEmpty()) return;
  QMenu menu(this);
  menu.addAction(text, this, [this] { OnSysCommand(kHelpCommand); });
  if (windows_.sessionObserver() != nullptr) {
    menu.addAction("Test record\tF2", this, [this] { windows_.showRecordWindow(); });
  }
  menu.exec(event->globalPos());
}

void CTesvaneDlg::OnTouchAreaDoubleClicked() {
  if (link_.family.load() != PadFamily::Ps4Style ||
      !HasCapability(link_.capabilities.load(), CapabilityFlags::Touchpad)) {
    return;
  }
  if (touchWindow_ == nullptr) {
    touchWindow_ = windows_.createTouchWindow();
    if (touchWindow_ == nullptr) return;
    touchWindow_->initTouchView();
    touchWindow_->setTouchActive(false);
    display_->attachTouchView(*touchWindow_);
    display_->setText(Window::Touchpad, ids::kTouchWindowStatus, "The device is connected");
    display_->setLamp(Window::Touchpad, ids::kTouchWindowLamp, 0, 255, 255, kLampPushed);
    display_->setText(Window::Touchpad, ids::kTouchWindowLamp, "P4");
    display_->applyPending();
  } else {
    touchWindow_->clearCanvas();
  }
  touchWindow_->setTouchActive(true);
  touchWindow_->showNormal();
}

void CTesvaneDlg::OnXInputClicked() {
  if (xinputWindow_ == nullptr) OpenXInputWindow();
}

void CTesvaneDlg::OnSleepClicked() {
  SendSleepRequest(link_);
}

void CTesvaneDlg::OnXInputWindowEnded() {
  xinputWindow_ = nullptr;
}

bool CTesvaneDlg::OnDeviceChange() {
  gamepad::State state;
  if (slots_.getState(0, state) == gamepad::kDeviceNotConnected) return false;
  if (xinputWindow_ == nullptr) OpenXInputWindow();
  if (xinputWindow_ != nullptr) xinputWindow_->requestReset();
  return true;
}

void CTesvaneDlg::StopWorker() {
  link_.running.store(false);
  if (workerStarted_) {
    StopPollWorker(link_);
    workerStarted_ = false;
  }
}

void CTesvaneDlg::closeEvent(QCloseEvent* event) {
  StopWorker();
  QDialog::closeEvent(event);
}

void CTesvaneDlg::done(int result) {
  // Every way out of the modal run (Escape, the close button, accept) stops
  // the worker first.
  StopWorker();
  QDialog::done(result);
}

void CTesvaneDlg::RefreshTextColours() {
  const bool touch1 = link_.touch1Down.load(std::memory_order_relaxed);
  const bool touch2 = link_.touch2Down.load(std::memory_order_relaxed);
  if (touch1 != touch1Red_) {
    touch1Red_ = touch1;
    const QColor colour = touch1 ? QColor(Qt::red) : palette().color(QPalette::Text);
    SetTextColour(dialog::control(*this, ids::kTouchId1), colour);
    SetTextColour(dialog::control(*this, ids::kTouchPos1), colour);
  }
  if (touch2 != touch2Red_) {
    touch2Red_ = touch2;
    const QColor colour = touch2 ? QColor(Qt::red) : palette().color(QPalette::Text);
    SetTextColour(dialog::control(*this, ids::kTouchId2), colour);
    SetTextColour(dialog::control(*this, ids::kTouchPos2), colour);
  }
}

}  // namespace tester
