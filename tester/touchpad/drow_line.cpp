/*
 * Builds the drawing page from its dialog description and puts a CanvasView where the drawing
 * static would be. The view paints the shared TouchCanvas over black each time it paints, and the
 * page consumes its key presses.
 */
#include "tester/touchpad/drow_line.h"

#include <QKeyEvent>
#include <QPainter>

#include "tester/resources/touchpad/touchpad_dialog.h"
#include "tester/touchpad/touch_canvas.h"

namespace tester {

CanvasView::CanvasView(const TouchCanvas& canvas, QWidget* parent)
    : QFrame(parent), canvas_(canvas) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setFocusPolicy(Qt::NoFocus);
  // The paint fills every pixel black before the canvas draws, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  canvas_.PaintTo(painter);
}

CDrowLine::CDrowLine(const TouchCanvas& canvas, QWidget* parent) : QWidget(parent) {
  dialog::buildDialog(*this, resources::DrawingPageDialog(),
                      [&](const dialog::ControlSpec& control, QWidget* page) -> QWidget* {
                        if (control.id != resources::kDrawingStatic) return nullptr;
                        surface_ = new CanvasView(canvas, page);
                        return surface_;
                      });
  setFocusPolicy(Qt::NoFocus);
}

void CDrowLine::keyPressEvent(QKeyEvent* event) {
  event->accept();
}

}  // namespace tester
