/*
 * Builds Qt widgets from DialogSpec tables laid out in dialog units. dialogFont picks the font,
 * DialogUnits derives base units from that font's metrics, and buildDialog sets the font on the
 * window before computing those units, so the conversion matches the text the children show. Each
 * control comes from the caller's factory or, failing that, from makeDefaultControl. It is named
 * after its id and placed at its converted rectangle, and the window finally gets a fixed size.
 */
#include "platform/dialog/dialog_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QValidator>

namespace dialog {

namespace {

// Turns every letter typed or set into a capital, like an upper-case edit.
class UpperCaseValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // Never rejects anything; it only changes case.
    input = input.toUpper();
    return Acceptable;
  }
};

int mulDiv(int value, int numerator, int denominator) {
  // Rounds half away from zero, as the classic conversion does.
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

Qt::Alignment labelAlignment(unsigned style) {
  // Centre wins over right when both bits are set; labels always align to the top.
  if (style & AlignCenter) return Qt::AlignHCenter | Qt::AlignTop;
  if (style & AlignRight) return Qt::AlignRight | Qt::AlignTop;
  return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* makeDefaultControl(const ControlSpec& control, QWidget* parent) {
  switch (control.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(control.text, parent);
      label->setAlignment(labelAlignment(control.style));
      // Wraps only when the label is taller than 12 dialog units.
      label->setWordWrap(control.height > 12);
      if (control.style & Sunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return label;
    }
    case ControlKind::Picture: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignCenter);
      if (control.style & Border) picture->setFrameStyle(QFrame::Box | QFrame::Plain);
      return picture;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(control.text, parent);
      edit->setReadOnly(control.style & ReadOnly);
      // A read-only edit takes focus only by click, so Tab skips it.
      edit->setFocusPolicy((control.style & ReadOnly) ? Qt::ClickFocus : Qt::StrongFocus);
      if (control.style & AlignCenter) edit->setAlignment(Qt::AlignCenter);
      // Tested after centre, so right wins here when both bits are set, the opposite of labels.
      if (control.style & AlignRight) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (control.style & UpperCase) edit->setValidator(new UpperCaseValidator(edit));
      edit->setTextMargins(1, 0, 1, 0);
      return edit;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    // An owner-drawn control whose factory returned nullptr falls back to a plain push button.
    case ControlKind::OwnerDrawn: {
      auto* button = new QPushButton(control.text, parent);
      button->setDefault(control.kind == ControlKind::DefaultButton);
      // With auto-default off, focus never makes another button the default; only DefaultButton
      // is.
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(control.text, parent);
    case ControlKind::Slider: {
      auto* slider =
          new QSlider((control.style & Vertical) ? Qt::Vertical : Qt::Horizontal, parent);
      slider->setTickPosition((control.style & NoTicks) ? QSlider::NoTicks : QSlider::TicksBelow);
      return slider;
    }
    case ControlKind::Progress: {
      auto* progress = new QProgressBar(parent);
      progress->setOrientation((control.style & Vertical) ? Qt::Vertical : Qt::Horizontal);
      progress->setTextVisible(false);
      progress->setRange(0, 100);
      progress->setValue(0);
      return progress;
    }
    case ControlKind::Tab:
      return new QTabBar(parent);
    case ControlKind::ComboBox:
      return new QComboBox(parent);
    case ControlKind::ListBox:
      return new QListWidget(parent);
    case ControlKind::CheckBox:
      return new QCheckBox(control.text, parent);
  }
  // Reached only for a kind value outside the enumerators above.
  return new QWidget(parent);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  // Average width of the 52 Latin letters, rounded as the classic rule does.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width; adding 1 and halving rounds it: 312 px gives 12, then
  // (12 + 1) / 2 = 6.
  baseX_ = (letters / 26 + 1) / 2;
  baseY_ = metrics.height();
  // Kept at 1 or more so a degenerate font never collapses every control to zero size.
  if (baseX_ < 1) baseX_ = 1;
  if (baseY_ < 1) baseY_ = 1;
}

int DialogUnits::toPixelsX(int units) const {
  return mulDiv(units, baseX_, 4);
}
int DialogUnits::toPixelsY(int units) const {
  return mulDiv(units, baseY_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
  const int left = toPixelsX(x);
  const int top = toPixelsY(y);
  // Convert both corners so neighbouring controls never overlap by rounding.
  return QRect(left, top, toPixelsX(x + width) - left, toPixelsY(y + height) - top);
}

QFont dialogFont(const DialogSpec& spec) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const QString family = spec.fontFamily;
  // The classic family names and an empty name keep the system's general font; the point size
  // always comes from the spec.
  const bool classic = family == QLatin1String("MS Sans Serif") ||
                       family == QLatin1String("MS Shell Dlg") ||
                       family == QLatin1String("MS Shell Dlg 2") || family.isEmpty();
  if (!classic) font.setFamily(family);
  font.setPointSize(spec.fontPointSize);
  return font;
}

DialogUnits buildDialog(QWidget& window, const DialogSpec& spec, const ControlFactory& factory) {
  const QFont font = dialogFont(spec);
  window.setFont(font);
  // A default-constructed caption is null and leaves the title alone; an empty but non-null
  // caption clears it.
  if (!spec.caption.isNull()) window.setWindowTitle(spec.caption);
  DialogUnits units(font);

  int unnamed = 0;
  for (const ControlSpec& control : spec.controls) {
    // The factory is asked first for every control; no factory or a nullptr return gives the
    // default widget.
    QWidget* widget = factory ? factory(control, &window) : nullptr;
    if (widget == nullptr) widget = makeDefaultControl(control, &window);
    // Unnamed controls are numbered in table order, counting only those without an id, so the
    // first becomes "static_0".
    widget->setObjectName(control.id == kNoId ? QStringLiteral("static_%1").arg(unnamed++)
                                              : QString::number(control.id));
    widget->setGeometry(units.toPixels(control.x, control.y, control.width, control.height));
    if (control.style & Disabled) widget->setEnabled(false);
    if (control.style & Hidden) widget->hide();
  }
  // The window cannot be resized, so layout in dialog units stays exact.
  window.setFixedSize(units.toPixelsX(spec.width), units.toPixelsY(spec.height));
  return units;
}

}  // namespace dialog
