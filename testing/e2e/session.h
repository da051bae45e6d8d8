#pragma once

// The surroundings of an end-to-end test process: a display of its own and a
// network namespace of its own.
//
// The display is a private Xvfb server (it picks a free display number
// itself), and the programs use Qt's X11 platform on it, so close requests
// travel as the window manager's messages do. The network namespace gives
// the process its own abstract socket names: the upgrader's machine-wide
// single-instance lock then sees only the copies this test starts, never a
// copy run by another test at the same time.

#include <sys/types.h>

namespace e2e {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // True when the display runs (DISPLAY and QT_QPA_PLATFORM point at it).
  bool ready() const { return server_ > 0; }

 private:
  pid_t server_ = -1;
};

}  // namespace e2e
