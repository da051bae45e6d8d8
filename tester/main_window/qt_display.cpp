/*
 * Carries each Display call made by the poll worker or the window thread to the widgets of the
 * main and touchpad windows. The setters turn a call into a DisplayChange, keyed by window,
 * control id and kind, and post it to the DisplayModel. The model's wake callback prods the
 * FramePacer, which runs applyPending on the window thread, where the batch taken from the model
 * is applied in order. The read-backs (lampPoints, sliderPosition) are answered by the model, not
 * by the widgets. Touch activity, canvas clearing and touch samples bypass the model and go
 * straight to the attached TouchView.
 */
#include "tester/main_window/qt_display.h"

#include <QAbstractButton>
#include <QValidator>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <algorithm>

#include "platform/dialog/dialog_template.h"
#include "tester/widgets/my_button.h"

namespace tester {

// Members are built in declaration order (receiver_, pacer_, model_), so pacer_ already exists
// when the model is given the wake callback that uses it.
QtDisplay::QtDisplay(QWidget& mainWindow, std::uint32_t frameMs)
    : mainWindow_(mainWindow),
      pacer_(
          receiver_, [this] { applyPending(); }, frameMs),
      model_([this] { pacer_.wake(); }) {
  // The operator's slider moves feed the worker's read-back.
  for (QSlider* slider : mainWindow_.findChildren<QSlider*>()) {
    // Only sliders whose object name parses as an integer are wired; that integer is taken as
    // their control id.
    bool numeric = false;
    const int id = slider->objectName().toInt(&numeric);
    if (!numeric) continue;
    // receiver_ is the connection's context object, so Qt drops the connection when this display
    // is destroyed.
    QObject::connect(slider, &QSlider::valueChanged, &receiver_,
                     [this, id](int value) { model_.noteSliderMoved(id, value); });
  }
}

QtDisplay::~QtDisplay() = default;

void QtDisplay::attachTouchView(TouchView& view) {
  // Atomic, because the touch calls below load the pointer from whichever thread calls them.
  touchView_.store(&view);
}

// The pacer is told of each call, even one that found nothing to apply.
void QtDisplay::applyPending() {
  const std::vector<DisplayChange> batch = model_.take();
  for (const DisplayChange& change : batch) apply(change);
  pacer_.noteApplied();
  if (!batch.empty()) {
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration oldest{};
    // Example: a batch posted 2, 5 and 1 ms ago gives oldest = 5 ms, so batches rises by 1,
    // changes by 3, totalOldestAgeUs by 5000, and maximumAgeUs becomes at least 5000.
    for (const DisplayChange& change : batch) oldest = std::max(oldest, now - change.posted);
    stats_.batches += 1;
    stats_.changes += batch.size();
    stats_.maximumAgeUs = std::max<std::uint64_t>(
        stats_.maximumAgeUs, std::chrono::duration_cast<std::chrono::microseconds>(oldest).count());
    stats_.totalOldestAgeUs +=
        std::chrono::duration_cast<std::chrono::microseconds>(oldest).count();
  }
  if (afterApply_) afterApply_();
}

// Touchpad controls are looked up under the view's widget on every call and yield nullptr with no
// view attached.
QWidget* QtDisplay::find(Window window, int controlId) {
  if (window == Window::Touchpad) {
    TouchView* view = touchView_.load();
    return view == nullptr ? nullptr : dialog::control(view->widget(), controlId);
  }
  auto cached = mainControls_.find(controlId);
  if (cached != mainControls_.end()) return cached->second;
  QWidget* widget = dialog::control(mainWindow_, controlId);
  // A failed lookup is cached as nullptr too, so a missing id is not searched for again.
  mainControls_.emplace(controlId, widget);
  return widget;
}

void QtDisplay::apply(const DisplayChange& change) {
  const ChangeKey& key = change.key;
  TouchView* view = touchView_.load();
  // These two kinds act on the touch view itself and carry control id 0, so they run before any
  // control lookup.
  switch (key.kind) {
    case ChangeKind::HideWindow:
      if (view != nullptr) view->widget().hide();
      return;
    case ChangeKind::ContactsDown:
      if (view != nullptr) {
        const auto flags = std::get<ContactFlags>(change.value);
        view->setContactsDown(flags.contact1Down, flags.contact2Down);
      }
      return;
    default:
      break;
  }

  // A change whose control is not found is dropped.
  QWidget* widget = find(key.window, key.controlId);
  if (widget == nullptr) return;
  // Each setter posts its kind with one value type, and the std::get calls below rely on that
  // pairing.
  switch (key.kind) {
    case ChangeKind::Text: {
      const QString text = QString::fromStdString(std::get<std::string>(change.value));
      // Widget types are tried in this order; a widget of any other type ignores the text.
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Upper-case edits turn letters into capitals as they are written.
        if (edit->validator() != nullptr) {
          QString checked = text;
          int position = 0;
          // The validator's verdict is ignored: the text as validate left it is shown either way.
          edit->validator()->validate(checked, position);
          edit->setText(checked);
        } else {
          edit->setText(text);
        }
      } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
      } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
        button->update();
      }
      return;
    }
    case ChangeKind::Lamp:
      if (auto* lamp = qobject_cast<CMyButton*>(widget)) {
        const auto value = std::get<LampValue>(change.value);
        lamp->SetLamp(value.red, value.green, value.blue, value.mode);
      }
      return;
    case ChangeKind::LampPoints:
      if (auto* lamp = qobject_cast<CMyButton*>(widget)) {
        const auto points = std::get<LampPoints>(change.value);
        lamp->point1 = points.point1;
        lamp->point2 = points.point2;
      }
      return;
    case ChangeKind::ClearCornerSeen:
      if (auto* lamp = qobject_cast<CMyButton*>(widget)) lamp->cornerSeen = {};
      return;
    case ChangeKind::SliderRange:
      if (auto* slider = qobject_cast<QSlider*>(widget)) {
        const auto range = std::get<ValueRange>(change.value);
        slider->setRange(range.minimum, range.maximum);
      }
      return;
    case ChangeKind::SliderPosition:
      if (auto* slider = qobject_cast<QSlider*>(widget)) {
        slider->setValue(std::get<int>(change.value));
      }
      return;
    case ChangeKind::Enabled:
      widget->setEnabled(std::get<bool>(change.value));
      return;
    case ChangeKind::Progress:
      if (auto* bar = qobject_cast<QProgressBar*>(widget))
        bar->setValue(std::get<int>(change.value));
      return;
    case ChangeKind::Visible:
      widget->setVisible(std::get<bool>(change.value));
      return;
    case ChangeKind::Place: {
      const auto place = std::get<Placement>(change.value);
      QWidget* anchor = find(Window::Main, place.anchorId);
      if (anchor == nullptr) return;
      // Example: an anchor at (10, 20) sized 100 x 30, with dx 5 and dy 2, puts the control at
      // (15, 52).
      const QRect rect = anchor->geometry();
      // Bottom as an exclusive edge: the first row below the anchor.
      widget->setGeometry(rect.x() + place.dx, rect.y() + rect.height() + place.dy, place.width,
                          place.height);
      widget->update();
      return;
    }
    default:
      return;
  }
}

void QtDisplay::setText(Window window, int controlId, std::string_view text) {
  // The text is copied, since the view may not live until the change is applied.
  model_.post({window, controlId, ChangeKind::Text}, std::string(text));
}

void QtDisplay::setLamp(Window window, int controlId, std::uint8_t red, std::uint8_t green,
                        std::uint8_t blue, std::uint8_t mode) {
  model_.post({window, controlId, ChangeKind::Lamp}, LampValue{red, green, blue, mode});
}

void QtDisplay::setLampPoints(int controlId, LampPoints points) {
  model_.post({Window::Main, controlId, ChangeKind::LampPoints}, points);
}

LampPoints QtDisplay::lampPoints(int controlId) {
  // Answered from the model, which also takes in the operator's slider moves, not from the widget.
  return model_.lampPoints(controlId);
}

void QtDisplay::clearCornerSeen(int controlId) {
  model_.post({Window::Main, controlId, ChangeKind::ClearCornerSeen}, std::monostate{});
}

void QtDisplay::setSliderRange(int controlId, int minimum, int maximum) {
  model_.post({Window::Main, controlId, ChangeKind::SliderRange}, ValueRange{minimum, maximum});
}

void QtDisplay::setSliderPosition(int controlId, int position) {
  model_.post({Window::Main, controlId, ChangeKind::SliderPosition}, position);
}

int QtDisplay::sliderPosition(int controlId) {
  return model_.sliderPosition(controlId);
}

void QtDisplay::setEnabled(int controlId, bool enabled) {
  model_.post({Window::Main, controlId, ChangeKind::Enabled}, enabled);
}

void QtDisplay::setProgress(int controlId, int value) {
  model_.post({Window::Main, controlId, ChangeKind::Progress}, value);
}

void QtDisplay::setVisible(int controlId, bool visible) {
  model_.post({Window::Main, controlId, ChangeKind::Visible}, visible);
}

void QtDisplay::placeBelow(int controlId, int anchorId, int dx, int dy, int width, int height) {
  model_.post({Window::Main, controlId, ChangeKind::Place},
              Placement{anchorId, dx, dy, width, height});
}

bool QtDisplay::touchWindowExists() {
  return touchView_.load() != nullptr;
}

bool QtDisplay::touchActive() {
  TouchView* view = touchView_.load();
  return view != nullptr && view->touchActive();
}

void QtDisplay::setTouchActive(bool active) {
  // Goes to the view at once; it does nothing while no view is attached.
  if (TouchView* view = touchView_.load()) view->setTouchActive(active);
}

void QtDisplay::setContactsDown(bool contact1Down, bool contact2Down) {
  model_.post({Window::Touchpad, 0, ChangeKind::ContactsDown},
              ContactFlags{contact1Down, contact2Down});
}

void QtDisplay::hideTouchWindow() {
  model_.post({Window::Touchpad, 0, ChangeKind::HideWindow}, std::monostate{});
}

void QtDisplay::clearCanvas() {
  // The canvas serialises its own operations, so the caller's order with
  // addTouchSamples holds without the window thread.
  if (TouchView* view = touchView_.load()) view->clearCanvas();
}

void QtDisplay::addTouchSamples(const TouchSamples& samples) {
  if (TouchView* view = touchView_.load()) view->addTouchSamples(samples);
}

}  // namespace tester
