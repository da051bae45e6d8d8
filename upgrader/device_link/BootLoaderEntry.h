#pragma once

// The signals that restart a controller in normal mode into its boot loader,
// tried in order until one is delivered completely: a string knock on index
// 0xFE, the same on 0xFF, the boot command report five times, and as a last
// resort a rumble ramp on the first player slot that answers.

#include "platform/gamepad.h"
#include "platform/hid.h"

namespace upgrader {

// True when one of the signals was delivered completely. Nothing is logged;
// the caller logs a failure.
bool EnterBootLoader(hid::Device& device, gamepad::Slots& slots);

// Five requests for string `stringIndex` with buffer lengths 14..18, 2 ms
// apart; false at the first refused request.
bool StringKnock(hid::Device& device, int stringIndex);

// With `device` alive (its attributes readable): ramps the motors of the
// first player slot that answers through 100 steps of 10 ms (left k * 256,
// right (255 - k) * 256), then stops them. True when every step was accepted.
bool RumbleKnock(hid::Device* device, gamepad::Slots& slots);

}  // namespace upgrader
