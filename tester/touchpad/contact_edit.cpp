/*
 * Shows a read-only edit whose text is red while the shared flag reads 1, and otherwise the text
 * colour its palette had at construction; the colour is chosen at each paint.
 */
#include "tester/touchpad/contact_edit.h"

namespace tester {

ContactEdit::ContactEdit(const std::atomic<std::uint8_t>& down, QWidget* parent)
    : QLineEdit(parent), down_(down), normalText_(palette().color(QPalette::Text)) {
  setReadOnly(true);
  setFocusPolicy(Qt::ClickFocus);
  setTextMargins(1, 0, 1, 0);
}

void ContactEdit::paintEvent(QPaintEvent* event) {
  const QColor wanted =
      down_.load(std::memory_order_relaxed) == 1 ? QColor(255, 0, 0) : normalText_;
  // Sets the palette only when the colour must change.
  if (palette().color(QPalette::Text) != wanted) {
    QPalette recoloured = palette();
    recoloured.setColor(QPalette::Text, wanted);
    setPalette(recoloured);
  }
  QLineEdit::paintEvent(event);
}

}  // namespace tester
