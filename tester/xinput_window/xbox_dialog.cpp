/*
 * Builds the Qt dialog of the XInput tester and carries the behaviour's view calls out on real
 * widgets. Each control from kControlLayout is created with its id as object name, and the dialog
 * paints the connected or disconnected pad picture and the stick frames. XInputWindowBehaviour
 * writes to a CoalescingView, whose wake asks the FramePacer for a frame. applyPendingChanges then
 * replays the batch on the window thread through WidgetView, which finds widgets by id.
 * OpenXInputWindow is the usual way in: construct, set the closed notice, run OnInitDialog, show
 * and centre, then select player1.
 */
#include "tester/xinput_window/xbox_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

#include "tester/widgets/screen_rate_painting.h"

namespace xinput {

namespace {

const QColor kTextColour(32, 255, 140);
const QColor kFrameColour(34, 255, 140);

// Control ids double as object names, so findChild here and in the tests looks a control up by its
// number as text.
QString Id(int controlId) {
  return QString::number(controlId);
}

// A picture control: shows its picture whole, fitted into the control and
// centred when the sizes differ (the stick-click pictures).
class PictureControl final : public QWidget {
 public:
  explicit PictureControl(QWidget* parent) : QWidget(parent) {
    // Pictures sit under other controls; letting mouse events pass through keeps them from
    // catching clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setPicture(const QPixmap* picture) {
    // Polls set the same picture again and again; comparing pointers skips the repaint when
    // nothing changed.
    if (picture_ == picture) return;
    picture_ = picture;
    update();
  }
  const QPixmap* picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (picture_ == nullptr || picture_->isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = picture_->size();
    // The picture is scaled only when the sizes differ, keeping its aspect ratio, then centred.
    // For example, a 64x64 picture in a 50x40 control becomes 40x40 drawn at (5, 0).
    if (fitted != size()) fitted.scale(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    painter.drawPixmap(target, *picture_);
  }

 private:
  // Not owned; it points into the dialog's pictures_ store, which lives as long as the dialog.
  const QPixmap* picture_ = nullptr;
};

}  // namespace

// Carries out view calls on the real controls; used on the window thread only.
class CXBoxDlg::WidgetView final : public XInputWindowView {
 public:
  explicit WidgetView(CXBoxDlg& window) : window_(window) {}

  void setText(int controlId, const std::string& text) override {
    const QString value = QString::fromStdString(text);
    QWidget* widget = find(controlId);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      // Comparing first avoids a relayout and repaint for texts that did not change between polls.
      if (label->text() != value) label->setText(value);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      button->setText(value);
    }
  }
  void setVisible(int controlId, bool visible) override {
    if (QWidget* widget = find(controlId);
        widget != nullptr && widget->isVisibleTo(&window_) != visible) {
      widget->setVisible(visible);
    }
  }
  void setEnabled(int controlId, bool enabled) override {
    if (QWidget* widget = find(controlId)) widget->setEnabled(enabled);
  }
  void setGeometry(int controlId, const Rect& rect) override {
    if (QWidget* widget = find(controlId)) {
      const QRect target(rect.x, rect.y, rect.width, rect.height);
      if (widget->geometry() != target) widget->setGeometry(target);
    }
  }
  void setPicture(int controlId, PictureId picture) override {
    // PictureControl declares no Q_OBJECT, so qobject_cast cannot identify it; dynamic_cast is
    // used instead.
    if (auto* control = dynamic_cast<PictureControl*>(find(controlId))) {
      control->setPicture(&window_.pictures_.pixmap(picture));
    }
  }
  void setBarValue(int controlId, int value) override {
    if (auto* bar = qobject_cast<QProgressBar*>(find(controlId))) bar->setValue(value);
  }
  void drawStickFrame(const Rect& frame) override {
    const QRect rect(frame.x, frame.y, frame.width, frame.height);
    auto& frames = window_.stickFrames_;
    // A frame is kept once. Repeated requests for the same rectangle neither grow the list nor
    // repaint. The repainted area is slightly larger than the frame so its outline is covered.
    if (std::find(frames.begin(), frames.end(), rect) == frames.end()) {
      frames.push_back(rect);
      window_.update(rect.adjusted(-1, -1, 2, 2));
    }
  }
  void invalidateWindow() override {
    // A full repaint drops every frame until it is asked for again and re-applies the marker and
    // text visibility for the new connection state.
    window_.stickFrames_.clear();
    window_.applyConnectedControls();
    window_.update();
  }
  void messageBox(const std::string& text, const std::string& caption) override {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, &window_);
    // exec runs a nested modal loop and returns only after the box is dismissed.
    box.exec();
  }
  void quitApplication(int exitCode) override {
    window_.quitRequested_ = true;
    // Ends a running event loop now, and one that has not started yet (the
    // main window's, during its own start-up) as soon as it does.
    QCoreApplication::exit(exitCode);
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
  }

 private:
  // The controls live as long as the window, so each is looked up once.
  QWidget* find(int controlId) {
    // Found widgets are cached. A missing id is not cached, so it is searched again on every call.
    auto found = controls_.find(controlId);
    if (found != controls_.end()) return found->second;
    QWidget* widget = window_.findChild<QWidget*>(Id(controlId));
    if (widget != nullptr) controls_.emplace(controlId, widget);
    return widget;
  }

  CXBoxDlg& window_;
  std::unordered_map<int, QWidget*> controls_;
};

CXBoxDlg::CXBoxDlg(hid::Bus& bus, gamepad::Slots& playerSlots, std::uint32_t frameMs,
                   QWidget* parent)
    : QDialog(parent),
      widgetView_(std::make_unique<WidgetView>(*this)),
      pacer_(std::make_unique<tester::FramePacer>(
          *this, [this] { applyPendingChanges(); }, frameMs)),
      queue_(std::make_unique<CoalescingView>(*widgetView_, [this] { pacer_->wake(); })),
      behaviour_(std::make_unique<XInputWindowBehaviour>(bus, playerSlots, *queue_)) {
  setObjectName(Id(kXBoxDialogId));
  setWindowTitle(QStringLiteral("Tarka Test V1.0.4"));
  QFont font;
  // Families are tried in order, so a narrow face is used where one is installed.
  font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                    QStringLiteral("DejaVu Sans Condensed"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSize(8);
  setFont(font);
  setFixedSize(kXBoxWindowWidth, kXBoxWindowHeight);
  buildControls();
}

CXBoxDlg::~CXBoxDlg() {
  // Workers first: they write to the queue and through it to the controls.
  behaviour_.reset();
}

void CXBoxDlg::buildControls() {
  QPalette textPalette = palette();
  textPalette.setColor(QPalette::WindowText, kTextColour);
  for (const ControlLayout& entry : kControlLayout) {
    QWidget* widget = nullptr;
    const QString text = QString::fromUtf8(entry.text);
    switch (entry.kind) {
      case ControlKind::Picture: {
        auto* picture = new PictureControl(this);
        if (entry.id == control::kLeftStickArea || entry.id == control::kRightStickArea) {
          // Only the two stick areas get a picture at creation; the others get theirs from the
          // view. Every picture starts hidden until the view shows it.
          picture->setPicture(&pictures_.pixmap(PictureId::StickArea));
        }
        picture->hide();
        widget = picture;
        break;
      }
      case ControlKind::CentredText:
      case ControlKind::RightText:
      case ControlKind::LeftText:
      case ControlKind::HiddenText: {
        auto* label = new QLabel(text, this);
        label->setPalette(textPalette);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // CentredText and HiddenText fall to the last branch and are centred horizontally.
        Qt::Alignment alignment = Qt::AlignVCenter;
        if (entry.kind == ControlKind::RightText) {
          alignment |= Qt::AlignRight;
        } else if (entry.kind == ControlKind::LeftText) {
          alignment |= Qt::AlignLeft;
        } else {
          alignment |= Qt::AlignHCenter;
        }
        label->setAlignment(alignment);
        if (entry.kind == ControlKind::HiddenText) label->hide();
        widget = label;
        break;
      }
      case ControlKind::VerticalBar: {
        auto* bar = new QProgressBar(this);
        bar->setOrientation(Qt::Vertical);
        // 0..255 is the range of a trigger value, so a full trigger fills the bar.
        bar->setRange(0, 255);
        bar->setTextVisible(false);
        bar->setStyleSheet(
            QStringLiteral("QProgressBar { border: 1px solid rgb(20, 120, 70); border-radius: 3px;"
                           " background: rgb(8, 16, 12); }"
                           "QProgressBar::chunk { background: rgb(0, 255, 0); }"));
        widget = bar;
        break;
      }
      case ControlKind::PushButton:
      case ControlKind::HiddenButton: {
        auto* button = new QPushButton(text, this);
        if (entry.kind == ControlKind::HiddenButton) button->hide();
        if (entry.id == control::kCalibrateButton) {
          connect(button, &QPushButton::clicked, this, [this] {
            behaviour_->OnCalibrateClicked();
            // Applies at once, so the click's effects appear without waiting for the next paced
            // frame.
            applyPendingChanges();
          });
        }
        widget = button;
        break;
      }
      case ControlKind::DropDownList: {
        playerList_ = new QComboBox(this);
        playerList_->addItems({QStringLiteral("player1"), QStringLiteral("player2"),
                               QStringLiteral("player3"), QStringLiteral("player4")});
        // No entry is shown until selectPlayer picks one when the window opens.
        playerList_->setCurrentIndex(-1);
        // The operator's choice only: the creator's own selection of
        // "player1" asks for no reset.
        connect(playerList_, &QComboBox::activated, this,
                [this](int index) { behaviour_->OnPlayerSelected(index); });
        widget = playerList_;
        break;
      }
    }
    widget->setObjectName(Id(entry.id));
    // The template's own place; LayOutControls moves everything but the list.
    widget->setGeometry(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
  }
  // Sets the initial marker and stick text visibility from the connection state.
  applyConnectedControls();
}

bool CXBoxDlg::OnInitDialog() {
  const bool found = behaviour_->OnInitDialog();
  // Applied at once, so the start-up texts and layout are on the controls before the window is
  // shown.
  applyPendingChanges();
  return found;
}

void CXBoxDlg::setClosedNotice(std::function<void()> notice) {
  behaviour_->setClosedNotice(std::move(notice));
}

void CXBoxDlg::selectPlayer(int index) {
  playerList_->setCurrentIndex(index);
  // The list and the polled slot never disagree; selecting the slot already
  // polled (player1 at creation) asks for no reset.
  if (index != behaviour_->display().player()) behaviour_->OnPlayerSelected(index);
}

void CXBoxDlg::requestReset() {
  behaviour_->RequestReset();
}

void CXBoxDlg::applyPendingChanges() {
  // Lets the pacer know the batch is done, so a later wake asks for a new frame.
  queue_->ApplyPending(*widgetView_);
  pacer_->noteApplied();
}

// The stick markers and value texts show only over the connected picture.
void CXBoxDlg::applyConnectedControls() {
  const bool connected = behaviour_->isConnectedShown();
  for (int id : {control::kLeftStickMarker, control::kLeftStickText, control::kRightStickMarker,
                 control::kRightStickText}) {
    // Goes straight to the widgets, not through the queue, since this runs on the window thread
    // while building or repainting.
    widgetView_->setVisible(id, connected);
  }
}

void CXBoxDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Erase with the connected picture, as the dialog's own brush, then the
  // picture of the current state over the pad area; only the parts that need
  // painting, since the texts over the pictures change many times a second.
  const QBrush erase(pictures_.pixmap(PictureId::Connected));
  const PictureId pictureId =
      behaviour_->isConnectedShown() ? PictureId::Connected : PictureId::Disconnected;
  const QPixmap& picture = pictures_.pixmap(pictureId);
  // Sizes are in device-independent pixels and the source rectangle is scaled by the pixel ratio.
  // With ratio 2, an area of 10x10 at (5, 5) reads the picture's 20x20 at (10, 10).
  const QRect pictureRect(QPoint(0, 0), picture.deviceIndependentSize().toSize());
  for (const QRect& area : event->region()) {
    painter.fillRect(area, erase);
    const QRect covered = area & pictureRect;
    if (!covered.isEmpty()) {
      const qreal ratio = picture.devicePixelRatio();
      painter.drawPixmap(
          covered, picture,
          QRectF(QPointF(covered.topLeft()) * ratio, QSizeF(covered.size()) * ratio));
    }
  }
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, 810, 540);
  painter.setPen(QPen(kFrameColour, 1));
  for (const QRect& frame : stickFrames_) {
    // A QRect drawn with a 1-pixel pen covers one pixel more in each direction, so the size is cut
    // by one to keep the outline within the frame.
    painter.drawRect(QRect(frame.topLeft(), frame.size() - QSize(1, 1)));
  }
}

void CXBoxDlg::closeEvent(QCloseEvent* event) {
  // Both closing paths share closing_, so OnClose and the closed notice run once whether the
  // window is closed or dismissed.
  if (!closing_) {
    closing_ = true;
    behaviour_->OnClose();
  }
  QDialog::closeEvent(event);
}

void CXBoxDlg::reject() {
  if (!closing_) {
    closing_ = true;
    behaviour_->OnClose();
  }
  QDialog::reject();
}

std::unique_ptr<CXBoxDlg> OpenXInputWindow(hid::Bus& bus, gamepad::Slots& playerSlots,
                                           std::function<void()> onEnded) {
  auto window = std::make_unique<CXBoxDlg>(bus, playerSlots, tester::ScreenFrameMs());
  window->setClosedNotice(std::move(onEnded));
  // On failure the dialog is destroyed here and the caller gets null.
  if (!window->OnInitDialog()) return nullptr;
  // Shown first at (0, 0) so that screen() reports the screen it is on, then centred in that
  // screen's available area.
  window->move(0, 0);
  window->show();
  if (QScreen* screen = window->screen()) {
    const QRect available = screen->availableGeometry();
    window->move(available.center() - window->rect().center());
  }
  // Done after showing. The display already polls slot 0, so selectPlayer only sets the list's
  // entry and asks for no reset.
  window->selectPlayer(0);
  return window;
}

}  // namespace xinput
