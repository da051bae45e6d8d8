#pragma once

// Windows built from template tables: each control has an id, a kind, a
// position and size in dialog units, a text and style flags. Dialog units are
// turned into pixels with the dialog font's own metrics (a quarter of the
// average character width horizontally, an eighth of the character height
// vertically), so the layout keeps its proportions whatever font the desktop
// substitutes. Every control's objectName is its numeric id.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QDialog;

namespace dialog {

enum class ControlKind {
  Label,          // static text
  Picture,        // static picture frame
  Edit,           // single-line edit
  Button,         // push button
  DefaultButton,  // default push button
  OwnerDrawn,     // custom widget from the factory
  GroupBox,
  Slider,
  Progress,
  Tab,
  ComboBox,
  ListBox,
  CheckBox,
};

enum Style : unsigned {
  None = 0,
  ReadOnly = 1u << 0,
  Disabled = 1u << 1,
  Hidden = 1u << 2,
  AlignCenter = 1u << 3,
  AlignRight = 1u << 4,
  Vertical = 1u << 5,   // sliders and progress bars
  UpperCase = 1u << 6,  // edits turn every letter into a capital
  Border = 1u << 7,
  Sunken = 1u << 8,
  MultiLine = 1u << 9,
  NoTicks = 1u << 10,
  Smooth = 1u << 11,
};

// Id of a control that has none of its own; such controls get an objectName
// "static_<n>" in table order.
inline constexpr int kNoId = -1;

struct ControlSpec {
  int id = kNoId;
  ControlKind kind = ControlKind::Label;
  int x = 0;  // dialog units
  int y = 0;
  int width = 0;
  int height = 0;
  QString text;
  unsigned style = None;
};

struct DialogSpec {
  int id = 0;
  QString caption;
  int width = 0;  // client area in dialog units
  int height = 0;
  QString fontFamily = QStringLiteral("MS Sans Serif");
  int fontPointSize = 8;
  std::vector<ControlSpec> controls;
};

// Dialog base units of a font and their conversion to pixels.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseUnitX, int baseUnitY) : baseX_(baseUnitX), baseY_(baseUnitY) {}

  int toPixelsX(int units) const;
  int toPixelsY(int units) const;
  QRect toPixels(int x, int y, int width, int height) const;
  int baseUnitX() const { return baseX_; }
  int baseUnitY() const { return baseY_; }

 private:
  int baseX_;
  int baseY_;
};

// The font a template names, mapped to what this desktop has: the classic
// dialog fonts become the system's sans-serif face at the same point size.
QFont dialogFont(const DialogSpec& spec);

// Creates a custom widget for an OwnerDrawn control (or any control the
// factory wants to replace); return nullptr to get the default widget.
using ControlFactory = std::function<QWidget*(const ControlSpec& control, QWidget* parent)>;

// Builds every control of `spec` as a child of `window` at its converted
// position, sets the window's caption, font and fixed client size. Returns
// the conversion used, so callers can place further things the same way.
DialogUnits buildDialog(QWidget& window, const DialogSpec& spec,
                        const ControlFactory& factory = nullptr);

// The control with numeric id `id` under `root`, or nullptr.
template <typename Widget = QWidget>
Widget* control(const QWidget& root, int id) {
  return root.findChild<Widget*>(QString::number(id));
}

}  // namespace dialog
