#pragma once

// Decoding of input reports from `inReport` into a PadState. Pure functions
// over the link: no I/O, no window calls. They also keep the link's seenMask,
// shownValue, analogLatch and touch fields.

#include <optional>

#include "tester/link/controller_link.h"
#include "tester/link/pad_state.h"

namespace tester {

// Ps4Style input report 1. nullopt (and nothing changed) when inReport[0] is not 1.
std::optional<PadState> DecodePs4Report(ControllerLink& link);

// Ps3Style input report (the id byte is not examined).
PadState DecodePs3Report(ControllerLink& link);

// Applies a trigger/pressure candidate to shownValue with the analog latch.
// True when the candidate differed from shownValue (the value is then shown
// again, even when the latch made it equal to the old one).
bool UpdateShownValue(ControllerLink& link, std::uint8_t candidate);

// Moves the touch contacts of `state` into the link's current/previous
// positions; a contact whose id has bit 7 set becomes (2000, 2000).
void UpdateTouchContacts(ControllerLink& link, const PadState& state);

}  // namespace tester
