#pragma once

// What the live display needs of the touchpad window once it exists: its
// controls (by id, on the window thread), its flags and its canvas. The
// canvas calls are serialised by the window itself, so the worker may call
// them directly.

#include "tester/link/display.h"

class QWidget;

namespace tester {

class TouchView {
 public:
  virtual ~TouchView() = default;

  // The window whose children carry the control ids (window thread only).
  virtual QWidget& widget() = 0;

  // Any thread.
  virtual bool touchActive() = 0;
  virtual void setTouchActive(bool active) = 0;
  virtual void clearCanvas() = 0;
  virtual void addTouchSamples(const TouchSamples& samples) = 0;

  // Window thread: contact flags that colour the id and position texts red.
  virtual void setContactsDown(bool contact1Down, bool contact2Down) = 0;
};

}  // namespace tester
