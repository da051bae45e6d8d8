#pragma once

// What the XInput window's behaviour may do to its window. Every call names a
// control by its numeric id, so a recording fake stands in for the window in
// tests. Texts are UTF-8. Calls may come from the poller and the calibration
// thread; the real window hands them to its own thread without waiting.

#include <string>

#include "tester/xinput_window/xinput_controls.h"

namespace xinput {

class XInputWindowView {
 public:
  virtual ~XInputWindowView() = default;

  virtual void setText(int controlId, const std::string& text) = 0;
  virtual void setVisible(int controlId, bool visible) = 0;
  virtual void setEnabled(int controlId, bool enabled) = 0;
  // Moves and sizes a control to `rect` in client pixels and repaints it.
  virtual void setGeometry(int controlId, const Rect& rect) = 0;
  // The picture a picture control shows from now on (it keeps it until changed).
  virtual void setPicture(int controlId, PictureId picture) = 0;
  // Position of a trigger bar, 0..255.
  virtual void setBarValue(int controlId, int value) = 0;
  // Outlines `frame` (1 pixel, the stick-frame colour) on the client area; the
  // next full repaint wipes it.
  virtual void drawStickFrame(const Rect& frame) = 0;
  // Repaints the whole window with erase; the background follows connectedShown.
  virtual void invalidateWindow() = 0;
  // Modal message box with an OK button only, owned by the window.
  virtual void messageBox(const std::string& text, const std::string& caption) = 0;
  // Tells the program's event loop to end with `exitCode`.
  virtual void quitApplication(int exitCode) = 0;
};

}  // namespace xinput
