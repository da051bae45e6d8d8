/*
 * Runs the touchpad window. The constructor builds the controls from the dialog description, and
 * InitTouchView then adds the tabs, the drawing page and the canvas size. From then on, worker
 * samples are drawn into the TouchCanvas in the mode held in tabIndex_. Worker calls touch only
 * atomics and the canvas, and whatever must reach a widget is queued to the window thread. An
 * event filter on the dialog and its children turns keys and double-clicks into clears and tab
 * switches.
 */
#include "tester/touchpad/new_dlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QSignalBlocker>
#include <QTabBar>

#include "platform/dialog/dialog_template.h"
#include "tester/link/control_ids.h"
#include "tester/resources/touchpad/touchpad_dialog.h"
#include "tester/touchpad/contact_edit.h"
#include "tester/touchpad/drow_line.h"
#include "tester/widgets/my_button.h"

namespace tester {

namespace {

// The page and, within it, the drawing static each sit this far below the
// top of the area they are placed in.
constexpr int kPageOffset = 20;
// The canvas is this much less high than the drawing static.
constexpr int kCanvasShortfall = 20;

}  // namespace

CNewDlg::CNewDlg(QWidget* parent) : QDialog(parent) {
  dialog::buildDialog(*this, resources::TouchpadDialog(),
                      [this](const dialog::ControlSpec& control, QWidget* window) -> QWidget* {
                        switch (control.id) {
                          case ids::kTouchWindowLamp:
                          case ids::kTouchWindowClickLamp:
                            return new CMyButton(control.id, control.text, window);
                          case ids::kTouchWindowId1:
                          case ids::kTouchWindowPos1:
                            // Both edits of a contact read the same flag, so its id and position
                            // turn red together.
                            return new ContactEdit(contact1Down, window);
                          case ids::kTouchWindowId2:
                          case ids::kTouchWindowPos2:
                            return new ContactEdit(contact2Down, window);
                          case resources::kPointDataButton: {
                            // A lone radio button that the click handler checks and unchecks.
                            auto* radio = new QRadioButton(control.text, window);
                            radio->setAutoExclusive(false);
                            return radio;
                          }
                          default:
                            return nullptr;
                        }
                      });
  tabs_ = dialog::control<QTabBar>(*this, resources::kTouchTabControl);
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::TabFocus);
  pointData_ = dialog::control<QRadioButton>(*this, resources::kPointDataButton);
  canvas_.setLabelFont(font());
  // The canvas calls this hook when it presents, which may be on the worker thread; RequestRepaint
  // queues the actual update.
  canvas_.setPresentHook([this] { RequestRepaint(); });

  connect(tabs_, &QTabBar::currentChanged, this, &CNewDlg::OnTabSelChange);
  connect(dialog::control<QPushButton>(*this, resources::kTouchClearButton), &QPushButton::clicked,
          this, &CNewDlg::OnClearClicked);
  connect(pointData_, &QRadioButton::clicked, this, &CNewDlg::OnPointDataClicked);
  // Only the widgets that exist now get the filter; InitTouchView repeats this for the page and
  // surface it creates.
  WatchChildren();
}

CMyButton* CNewDlg::connectionLamp() const {
  return dialog::control<CMyButton>(*this, ids::kTouchWindowLamp);
}

CMyButton* CNewDlg::clickLamp() const {
  return dialog::control<CMyButton>(*this, ids::kTouchWindowClickLamp);
}

void CNewDlg::InitTouchView() {
  {
    // Blocked so adding the tabs does not run OnTabSelChange, which would clear a canvas not yet
    // set up.
    const QSignalBlocker blocker(tabs_);
    tabs_->addTab(QStringLiteral("Draw Line"));
    tabs_->addTab(QStringLiteral("Draw Point"));
  }

  page_ = new CDrowLine(canvas_, tabs_);
  const QRect client = tabs_->rect();
  const QRect placed(client.left(), client.top() + kPageOffset, client.width(),
                     client.height() - kPageOffset);
  page_->setFixedSize(placed.size());
  page_->move(placed.topLeft());
  // For a tab bar of height H, the page sits at y 20 with height H - 20 and the surface at y 20
  // inside it, so 40 below the tab bar's top. The surface's last 20 rows pass the page's bottom
  // and are cut off, and SetUpCanvas makes the canvas H - 40 high, so it ends exactly at the
  // page's bottom.
  page_->surface()->setFixedSize(placed.size());
  page_->surface()->move(placed.topLeft());
  // The page's own top strip is empty and lies over the lower edge of the
  // tab headers: leave it out so clicks there reach the tabs.
  page_->setMask(QRegion(0, kPageOffset, placed.width(), placed.height() - kPageOffset));
  page_->show();

  {
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(0);
  }
  tabIndex_ = tabs_->currentIndex();
  // Ids with bit 7 set mean no contact, so the first sample of any real id starts a new trace
  // instead of joining an old one.
  canvas_.SetLastIds(0x80, 0x80);
  SetUpCanvas();
  WatchChildren();
}

void CNewDlg::SetUpCanvas() {
  const QRect client = page_->surface()->rect();
  canvas_.SetUpCanvas(client.width(), client.height() - kCanvasShortfall);
  pointData_->setChecked(true);
  showPointData_ = pointData_->isChecked() ? 1 : 0;
  // Point data starts checked but disabled because "Draw Line" is selected; a switch to "Draw
  // Point" enables it.
  pointData_->setEnabled(false);
  tabs_->setFocus();
}

void CNewDlg::ClearCanvas() {
  canvas_.ClearCanvas();
}

void CNewDlg::AddTouchSamples(int previous1X, int previous1Y, int current1X, int current1Y,
                              int previous2X, int previous2Y, int current2X, int current2Y,
                              std::uint8_t id1, std::uint8_t id2) {
  AddTouchSamples(TouchSamples{previous1X, previous1Y, current1X, current1Y, previous2X, previous2Y,
                               current2X, current2Y, id1, id2});
}

void CNewDlg::AddTouchSamples(const TouchSamples& samples) {
  // The mode comes from the atomic tabIndex_, so a worker call never reads the tab bar.
  if (tabIndex() == 0) {
    canvas_.DrawLineTrace(samples);
  } else {
    canvas_.DrawPointView(samples, showPointData() != 0);
  }
}

void CNewDlg::SetContactsDown(bool contact1, bool contact2) {
  // exchange returns the old flag, so a contact counts as changed only when its value flips;
  // repeating the same state queues nothing.
  const bool changed1 = contact1Down.exchange(contact1 ? 1 : 0) != (contact1 ? 1 : 0);
  const bool changed2 = contact2Down.exchange(contact2 ? 1 : 0) != (contact2 ? 1 : 0);
  if (!changed1 && !changed2) return;
  // Queued to the window thread because this may run on the worker; each repaint makes a
  // ContactEdit reread its flag.
  QMetaObject::invokeMethod(
      this,
      [this, changed1, changed2] {
        // Only the changed contacts are covered: contact 1 alone gives Id1..Pos1, contact 2 alone
        // Id2..Pos2, and both give Id1..Pos2. Ids in the span without a control are skipped.
        const int first = changed1 ? ids::kTouchWindowId1 : ids::kTouchWindowId2;
        const int last = changed2 ? ids::kTouchWindowPos2 : ids::kTouchWindowPos1;
        for (int id = first; id <= last; ++id) {
          if (QWidget* edit = dialog::control(*this, id)) edit->update();
        }
      },
      Qt::QueuedConnection);
}

// QDialog::accept is not called, so OK clears without hiding the window.
void CNewDlg::accept() {
  ClearCanvas();
}

void CNewDlg::reject() {
  // Unlike closeEvent, cancelling leaves the drawing in place.
  touchActive = 0;
  QDialog::reject();
}

void CNewDlg::closeEvent(QCloseEvent* event) {
  touchActive = 0;
  ClearCanvas();
  QDialog::closeEvent(event);
}

void CNewDlg::OnTabSelChange(int index) {
  // Stored before the clear, so worker samples after it use the new mode.
  tabIndex_ = index;
  ClearCanvas();
  pointData_->setEnabled(tabIndex() != 0);
}

void CNewDlg::OnClearClicked() {
  ClearCanvas();
}

void CNewDlg::OnPointDataClicked() {
  // The new state is taken from showPointData_, not from what the click did to the button, so the
  // two agree afterwards: a stored 1 gives unchecked and 0.
  pointData_->setChecked(showPointData() != 1);
  showPointData_ = pointData_->isChecked() ? 1 : 0;
}

void CNewDlg::SelectTab(int index) {
  tabIndex_ = index;
  ClearCanvas();
  {
    // Blocked because this already does what OnTabSelChange would do.
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(index);
  }
  pointData_->setEnabled(index != 0);
}

void CNewDlg::PreTranslateKey(int key) {
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ClearCanvas();
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Both keys flip between the two tabs: 1 goes to 0, and 0 goes to 1.
      SelectTab(tabIndex() != 0 ? 0 : 1);
      break;
    default:
      break;
  }
}

bool CNewDlg::eventFilter(QObject* watched, QEvent* event) {
  // A key or mouse event that a child leaves unhandled travels on to its
  // parents; only its first receiver counts, so each event is seen once.
  if (event->type() == QEvent::KeyPress) {
    // A key reaches the focus widget first, or the dialog when nothing has focus.
    QWidget* origin = focusWidget() != nullptr ? focusWidget() : this;
    if (watched == origin) PreTranslateKey(static_cast<QKeyEvent*>(event)->key());
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The double-click's first receiver is taken to be the child under the pointer, found from the
    // global position.
    QWidget* under = childAt(mapFromGlobal(mouse->globalPosition().toPoint()));
    QWidget* origin = under != nullptr ? under : this;
    if (watched == origin && mouse->button() == Qt::LeftButton) ClearCanvas();
  }
  return false;
}

void CNewDlg::WatchChildren() {
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void CNewDlg::RequestRepaint() {
  // One queued repaint at a time, however fast the worker draws.
  if (repaintPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before updating, so a present during the update queues a new repaint; page_
        // stays null until InitTouchView.
        repaintPending_ = false;
        if (page_ != nullptr) page_->surface()->update();
      },
      Qt::QueuedConnection);
}

}  // namespace tester
