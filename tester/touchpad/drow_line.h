#pragma once

// CDrowLine: the touchpad window's drawing page, built from dialog 131. It
// holds the static 1091 that shows the window's TouchCanvas and swallows the
// keys that reach it.

#include <QFrame>
#include <QWidget>

namespace tester {

class TouchCanvas;

// The static 1091: paints the canvas at its top-left corner over a black frame.
class CanvasView : public QFrame {
  Q_OBJECT

 public:
  CanvasView(const TouchCanvas& canvas, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TouchCanvas& canvas_;
};

class CDrowLine : public QWidget {
  Q_OBJECT

 public:
  CDrowLine(const TouchCanvas& canvas, QWidget* parent);

  // The static 1091 the canvas is shown in.
  CanvasView* surface() const { return surface_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CanvasView* surface_ = nullptr;
};

}  // namespace tester
