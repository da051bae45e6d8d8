#pragma once

// The pad half of the XInput test window: one poll cycle reads the chosen
// player slot, shows held and seen buttons, triggers and sticks, and drives
// the rumble motors from the triggers. Runs on the poller thread and talks to
// the window only through XInputWindowView.

#include <atomic>
#include <cstdint>

#include "platform/gamepad.h"
#include "tester/xinput_window/button_pictures.h"
#include "tester/xinput_window/stop_signal.h"
#include "tester/xinput_window/xinput_window_view.h"

namespace xinput {

// Motor speed for a trigger value: 0..255 maps onto 0..65535 (value x 257).
std::uint16_t RumbleSpeed(std::uint8_t trigger);

struct StickPos {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// Pause of a connected cycle; a disconnected cycle pauses kDisconnectedPauseMs
// so the poller does not spin while the slot is empty.
inline constexpr std::uint32_t kConnectedPauseMs = 20;
inline constexpr std::uint32_t kDisconnectedPauseMs = 10;

class XInputPadDisplay {
 public:
  XInputPadDisplay(gamepad::Slots& slots, XInputWindowView& view);

  // Fields as the window's initialisation sets them: player 0, disconnected
  // picture, no button seen.
  void InitialiseFields();

  // One cycle. Returns true when the slot answered (a connected cycle, which
  // ends with its 20 ms pause), false for a disconnected cycle (no pause).
  bool PollXInputOnce();

  // Runs PollXInputOnce until a stop is requested, checking before every
  // cycle; disconnected cycles are followed by a short pause. On the way out
  // the motors are stopped, so a closed window leaves no pad rumbling.
  void XInputPoller();

  void ResetPadDisplay();
  void ShowTriggersAndRumble();

  // Player list selection 0..3: that slot from now on, and a display reset.
  // Other values change nothing.
  void SelectPlayer(int selection);

  // Asks for one display reset at the end of the next connected cycle.
  void RequestReset() { resetRequested.store(1, std::memory_order_relaxed); }

  StopSignal& stop() { return stop_; }
  bool stopRequested() const { return stop_.stopRequested(); }
  bool isConnectedShown() const { return connectedShown.load(std::memory_order_relaxed) != 0; }
  int player() const { return playerIndex.load(std::memory_order_relaxed); }
  const ButtonSeenFlags& seenFlags() const { return buttonSeen; }

 private:
  void ReadPadSnapshot();
  void PlaceMarkers();
  // Sets the motors of the slot last driven to 0, if any.
  void StopRumble();

  gamepad::Slots& slots_;
  XInputWindowView& view_;
  StopSignal stop_;

  // Written by the window thread, read by the poller (one cycle late at worst).
  std::atomic<std::uint8_t> resetRequested{0};
  std::atomic<std::uint8_t> connectedShown{0};
  std::atomic<int> playerIndex{0};

  // Poller-only state.
  ButtonSeenFlags buttonSeen{};
  ButtonNibbles buttonNibbles{};
  StickPos leftStickPos;
  StickPos rightStickPos;
  int rumbleSlot_ = -1;  // slot whose motors were last set
};

}  // namespace xinput
