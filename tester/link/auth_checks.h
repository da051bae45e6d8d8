#pragma once

// The authentication chip check (feature reports 0xF3, 0xF0, 0xF2) and the TPV
// query (frames on output report 5, answers on input report 1) of a freshly
// connected, probed Ps4Style pad.

#include <array>
#include <cstdint>

#include "tester/link/controller_link.h"
#include "tester/link/display.h"

namespace tester {

// Bytes 5..32 of the TPV start frame (command 0xE1), sent unchanged.
extern const std::array<std::uint8_t, 28> kTpvStartPattern;

// Status polls of stage 2 before "NG": n = 0..kAuthStatusPollLimit.
inline constexpr std::uint32_t kAuthStatusPollLimit = 350;
// Failed 0xF3 fetches of stage 0 before the check ends with "NG".
inline constexpr std::uint32_t kAuthPageSizeFetchLimit = 350;
// Attempts of one TPV transaction.
inline constexpr int kTpvAttempts = 201;
// Failed TPV queries in a row before "Err" is shown and the pad is kept.
inline constexpr std::uint8_t kTpvRetryLimit = 5;

// Called in the cycle that accepted a Ps4Style pad, after ShowConnected.
void StartChecks(ControllerLink& link, Display& display);

// One step of the authentication check; nothing when authStage is 3.
void AuthStep(ControllerLink& link, Display& display);

// Start frame, one poll transaction, end frame. True with tpvCode set when the
// pad answered "ready".
bool QueryTpvCode(ControllerLink& link);

// Sends `command` until the pad answers ready (0x80) or error (0x40), at most
// kTpvAttempts times. Returns the status byte, or 0 on failure.
std::uint8_t TpvTransaction(ControllerLink& link, std::uint8_t command);

}  // namespace tester
