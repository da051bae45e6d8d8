#pragma once

// Recorded state sequences for the session tests: what the poll worker hands
// over for a pad that an operator exercises completely, and ways to spoil it.

#include <cstdint>
#include <functional>
#include <vector>

#include "tester/link/pad_state.h"
#include "tester/records/test_session.h"

namespace tester::records::testing {

struct Sample {
  PadState state;
  LinkFacts facts;
  std::uint64_t ms = 0;
};

struct ScriptOptions {
  PadFamily family = PadFamily::Ps4Style;
  std::uint32_t deadButtons = 0;  // buttons that never register
  int leftStickReach = 127;       // radius the left stick reaches
  int restX = 128;                // where the sticks rest
  CheckOutcome auth = CheckOutcome::Passed;
  std::uint32_t intervalMs = 4;
};

// Rest, every button pressed and released, both sticks circled, both
// triggers pulled to full, a lap of contact 1 along the touchpad's edges
// with contact 2 down for a while, headset plugged, outputs driven.
std::vector<Sample> OperatorRun(const ScriptOptions& options = {});

}  // namespace tester::records::testing
