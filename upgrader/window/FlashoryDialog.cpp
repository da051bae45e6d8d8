/*
 * Puts the main window on screen with Qt and carries out the requests of its CFlashoryDlg
 * behaviour. The constructor builds the widgets from the dialog template, adjusts the labels,
 * connects the Update button, and then creates the behaviour and runs its OnInitDialog. The view
 * methods look controls up by id and do nothing when the id names no widget of the expected type.
 * Timers are created per id on first use and then reused, and Post queues work onto the window's
 * thread. Both closing and destruction end the behaviour through OnDestroy.
 */
#include "upgrader/window/FlashoryDialog.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "platform/dialog/dialog_template.h"
#include "upgrader/resources/window/FlashoryDialogTemplate.h"

// The icon lives in a static library; its resource must be registered by hand.
static void registerWindowResources() {
  Q_INIT_RESOURCE(flashory_window);
}

namespace upgrader {

FlashoryDialog::FlashoryDialog(FlashoryServices services, QWidget* parent) : QDialog(parent) {
  // Caption, system menu and minimise box; no resizing frame, no maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Must run before the icon is loaded; otherwise the resource path below finds nothing.
  registerWindowResources();
  setWindowIcon(QIcon(QStringLiteral(":/flashory/flashory_icon.png")));
  dialog::buildDialog(*this, FlashoryDialogTemplate());
  fitLabelsToThisDesktop();
  if (auto* button = dialog::control<QPushButton>(*this, kUpdateButtonId)) {
    // The lambda reads behaviour_ at click time. By then the constructor has set it two lines
    // below, since no click can be delivered while the constructor is still running.
    connect(button, &QPushButton::clicked, this, [this] { behaviour_->OnBnClickedUpdateButton(); });
  }
  behaviour_ = std::make_unique<CFlashoryDlg>(*this, std::move(services));
  // OnInitDialog calls back into this view (texts, timers, message boxes), so every widget has to
  // exist before it runs.
  behaviour_->OnInitDialog();
}

void FlashoryDialog::fitLabelsToThisDesktop() {
  // The value texts sit in taller boxes than their captions; centring them
  // vertically puts both on one line, as the template means.
  for (int id : {kDeviceNameId, kDeviceVersionId, kPackageVersionId}) {
    if (auto* label = dialog::control<QLabel>(*this, id)) {
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->setWordWrap(false);
    }
  }
  // Right-aligned captions keep their right edge and grow to the left when
  // this desktop's font is wider than the one the template was laid out for.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (!(label->alignment() & Qt::AlignRight)) continue;
    const int needed = label->sizeHint().width();
    if (needed <= label->width()) continue;
    QRect geometry = label->geometry();
    // Example: with the right edge at x = 90 and a needed width of 70, the new left edge is 91 -
    // 70 = 21. A label that would pass x = 0 is clamped there and stays narrower than it needs to
    // be.
    geometry.setLeft(std::max(0, geometry.right() + 1 - needed));
    label->setGeometry(geometry);
  }
}

FlashoryDialog::~FlashoryDialog() {
  // OnDestroy returns at once when done() has already run it, so only a window destroyed without
  // being closed is ended here.
  if (behaviour_) behaviour_->OnDestroy();
}

void FlashoryDialog::done(int result) {
  // Runs before the base class ends exec(), so that CFlashoryApp can afterwards ask OnDestroy
  // whether the work thread is still inside a job.
  behaviour_->OnDestroy();
  QDialog::done(result);
}

void FlashoryDialog::SetCaption(const std::string& text) {
  setWindowTitle(QString::fromStdString(text));
}

void FlashoryDialog::SetControlText(int id, const std::string& text) {
  // An id is tried as a label first and then as a button; an id that names neither is ignored.
  if (auto* label = dialog::control<QLabel>(*this, id)) {
    label->setText(QString::fromStdString(text));
  } else if (auto* button = dialog::control<QPushButton>(*this, id)) {
    button->setText(QString::fromStdString(text));
  }
}

void FlashoryDialog::EnableControl(int id, bool enabled) {
  if (QWidget* widget = dialog::control(*this, id)) widget->setEnabled(enabled);
}

void FlashoryDialog::SetProgressRange(int lower, int upper) {
  if (auto* progress = dialog::control<QProgressBar>(*this, kProgressBarId)) {
    progress->setRange(lower, upper);
  }
}

void FlashoryDialog::SetProgressPos(int position) {
  if (auto* progress = dialog::control<QProgressBar>(*this, kProgressBarId)) {
    progress->setValue(position);
  }
}

void FlashoryDialog::MessageBox(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  box.exec();
}

bool FlashoryDialog::IsShiftKeyHeld() {
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

void FlashoryDialog::SetTimer(int id, unsigned periodMs) {
  // operator[] inserts a null entry on first use, so each id gets exactly one timer, owned by the
  // dialog. A later SetTimer with the same id restarts that timer with the new period.
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { behaviour_->OnTimer(id); });
  }
  timer->start(static_cast<int>(periodMs));
}

void FlashoryDialog::KillTimer(int id) {
  auto found = timers_.find(id);
  // An unknown id is ignored. A stopped timer stays in the map and is started again by the next
  // SetTimer.
  if (found != timers_.end()) found->second->stop();
}

void FlashoryDialog::Post(std::function<void()> action) {
  // The call is queued even when made on the window thread, so the action always runs later from
  // the event loop. With the dialog as its context, Qt drops the action if the dialog is destroyed
  // first.
  QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

}  // namespace upgrader
