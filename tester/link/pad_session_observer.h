#pragma once

// Something that follows the life of each connected pad through the poll
// worker's own results, for the test record: the connection, every decoded
// report and the end of the connection. It is called on the poll worker for
// every report, so an implementation must return quickly and never wait for
// the window thread, a disk or a network.

#include <cstdint>

#include "tester/link/controller_link.h"
#include "tester/link/pad_state.h"

namespace tester {

class PadSessionObserver {
 public:
  virtual ~PadSessionObserver() = default;

  // A pad was accepted (family, ids and capabilities are set on `link`). Also
  // called when the same pad is connected again without a disconnection
  // reset in between (a failed read or a TPV retry).
  virtual void padConnected(const ControllerLink& link) = 0;

  // One decoded report, after the cycle's outputs. `link` carries the check
  // outcomes and the output state of this connection.
  virtual void padReport(const ControllerLink& link, const PadState& state) = 0;

  // The pad is gone: the disconnection reset ran.
  virtual void padGone() = 0;
};

}  // namespace tester
