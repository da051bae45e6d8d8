#pragma once

// The main window's view of its two secondary windows, so it can open, feed
// and forget them without knowing how they are built.

#include <functional>

#include "tester/main_window/touch_view.h"

class QWidget;

namespace tester {

class PadSessionObserver;

// The XInput test window as the main window drives it.
class XInputWindowPort {
 public:
  virtual ~XInputWindowPort() = default;
  // Sets the window's resetRequested: its pad display is reset at the end of
  // its next connected cycle.
  virtual void requestReset() = 0;
};

// The touchpad window: a TouchView that the main window also initialises
// and shows.
class TouchWindowPort : public TouchView {
 public:
  // InitTouchView: tabs, drawing page, canvas set-up.
  virtual void initTouchView() = 0;
  // Shows the window in its normal state.
  virtual void showNormal() = 0;
};

class SecondaryWindows {
 public:
  virtual ~SecondaryWindows() = default;

  // Creates the XInput window, sized 815 x 545 at (0, 0), shown, centred on
  // the screen, with player 1 selected. `onEnded` is called on the window
  // thread when that window closes (after which the main window forgets it).
  // Returns nullptr when the window's own start-up failed; it has then told
  // the operator and the program is to end.
  virtual XInputWindowPort* openXInputWindow(std::function<void()> onEnded) = 0;

  // Creates the touchpad window (hidden, not initialised). Never destroyed
  // while the program runs.
  virtual TouchWindowPort* createTouchWindow() = 0;

  // The "Test record" window's follower of each pad, given to the poll
  // worker before it starts; null when the program keeps no records.
  virtual PadSessionObserver* sessionObserver() { return nullptr; }

  // Shows the "Test record" window in front, if the program has one.
  virtual void showRecordWindow() {}
};

}  // namespace tester
