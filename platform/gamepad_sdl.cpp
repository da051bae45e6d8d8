/*
 * Maps SDL2 game controllers onto four player slots. Each getState or setVibration call takes the
 * lock and pumps SDL, which drops slots whose controller detached and fills free slots with newly
 * seen controllers, then reads or drives the one slot asked for. readState turns SDL's button and
 * axis readings into a State and bumps packetNumber only when a reading changed. issueRumble sends
 * the slot's stored speeds with a finite duration, and getState sends them again while they are
 * non-zero.
 */
#include "platform/gamepad_sdl.h"

#include <SDL.h>

#include <algorithm>

namespace gamepad {

namespace {

struct ButtonMapping {
  SDL_GameControllerButton button;
  std::uint16_t mask;
};

// Each SDL button read in readState ORs its mask into the button word; mask 0x0800 is in no entry,
// so that bit always stays clear.
constexpr ButtonMapping kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, DpadRight},
    {SDL_CONTROLLER_BUTTON_START, Start},
    {SDL_CONTROLLER_BUTTON_BACK, Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, RightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, RightShoulder},
    {SDL_CONTROLLER_BUTTON_GUIDE, Guide},
    {SDL_CONTROLLER_BUTTON_A, A},
    {SDL_CONTROLLER_BUTTON_B, B},
    {SDL_CONTROLLER_BUTTON_X, X},
    {SDL_CONTROLLER_BUTTON_Y, Y},
};

// SDL triggers run 0..32767; the slots' triggers 0..255.
std::uint8_t triggerValue(Sint16 axis) {
  // 0 and anything below it map to 0.
  if (axis <= 0) return 0;
  // Scales with rounding to nearest: 32767 gives 255, 16384 gives (4177920 + 16383) / 32767 = 128,
  // and 64 still gives 0.
  return static_cast<std::uint8_t>((static_cast<int>(axis) * 255 + 16383) / 32767);
}

// SDL's stick y grows downwards; the slots' grows upwards.
std::int16_t upPositive(Sint16 axis) {
  // Negation is done in int, so -32768 becomes 32768, which the clamp turns into 32767; 32767
  // becomes -32767.
  return static_cast<std::int16_t>(std::clamp(-static_cast<int>(axis), -32768, 32767));
}

// Every field but packetNumber is compared, so the counter's own change never counts as a new
// reading.
bool sameReadings(const State& a, const State& b) {
  return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger &&
         a.rightTrigger == b.rightTrigger && a.thumbLX == b.thumbLX && a.thumbLY == b.thumbLY &&
         a.thumbRX == b.thumbRX && a.thumbRY == b.thumbRY;
}

}  // namespace

// The hints are set before the subsystem starts so that its start sees them; started_ stays false
// when SDL_InitSubSystem fails, pump then returns at once, and every slot stays empty.
SdlSlots::SdlSlots(std::uint32_t rumbleDurationMs) : rumbleDurationMs_(rumbleDurationMs) {
  // SDL's HID drivers would open pads through hidraw themselves.
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
  // The programs are Qt programs: Ctrl+C and SIGTERM stay theirs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Pads answer whether or not an SDL window has the focus (there is none).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlSlots::~SdlSlots() {
  std::lock_guard lock(mutex_);
  // Each open pad's motors are stopped before it is closed, so a rumble still inside its duration
  // does not outlive the object; the subsystem is quit only when it was started.
  for (Slot& slot : slots_) {
    if (slot.controller == nullptr) continue;
    SDL_GameControllerRumble(slot.controller, 0, 0, 0);
    SDL_GameControllerClose(slot.controller);
    slot.controller = nullptr;
  }
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlSlots::pump() {
  if (!started_) return;
  SDL_GameControllerUpdate();
  // This class reads state directly; the queued events are of no use and
  // would only pile up.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1);

  // A detached controller is closed and its slot reset to defaults, clearing state, packet number
  // and speeds, so the next pad there starts fresh.
  for (Slot& slot : slots_) {
    if (slot.controller != nullptr && !SDL_GameControllerGetAttached(slot.controller)) {
      SDL_GameControllerClose(slot.controller);
      slot = Slot{};
    }
  }

  // Device indices are walked in order; a device already held under its instance id is skipped,
  // and each new one takes the lowest free slot, so two pads connected in turn get slots 0 and 1.
  // The walk stops once all four slots are full, and a device SDL fails to open is skipped until a
  // later pump.
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    if (!SDL_IsGameController(index)) continue;
    const SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(index);
    const bool held = std::any_of(slots_.begin(), slots_.end(), [&](const Slot& slot) {
      return slot.controller != nullptr && slot.instanceId == instanceId;
    });
    if (held) continue;
    auto free = std::find_if(slots_.begin(), slots_.end(),
                             [](const Slot& slot) { return slot.controller == nullptr; });
    if (free == slots_.end()) break;
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (controller == nullptr) continue;
    *free = Slot{};
    free->controller = controller;
    free->instanceId = instanceId;
    // SDL is told that the pad's player number is its slot index.
    SDL_GameControllerSetPlayerIndex(controller, static_cast<int>(free - slots_.begin()));
  }
}

void SdlSlots::readState(Slot& slot) {
  // Starts from the last state so packetNumber carries over; buttons are cleared and rebuilt from
  // the table.
  State now = slot.state;
  now.buttons = 0;
  for (const ButtonMapping& mapping : kButtons) {
    if (SDL_GameControllerGetButton(slot.controller, mapping.button) != 0) {
      now.buttons = static_cast<std::uint16_t>(now.buttons | mapping.mask);
    }
  }
  now.leftTrigger =
      triggerValue(SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  now.rightTrigger =
      triggerValue(SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  now.thumbLX = SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_LEFTX);
  now.thumbLY = upPositive(SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_LEFTY));
  now.thumbRX = SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_RIGHTX);
  now.thumbRY = upPositive(SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_RIGHTY));
  if (!sameReadings(now, slot.state)) ++now.packetNumber;
  slot.state = now;
}

int SdlSlots::issueRumble(Slot& slot) {
  // Speeds 0/0 go out with duration 0, stopping the motors at once; other speeds last
  // rumbleDurationMs_ unless sent again.
  if (slot.leftSpeed == 0 && slot.rightSpeed == 0) {
    return SDL_GameControllerRumble(slot.controller, 0, 0, 0);
  }
  return SDL_GameControllerRumble(slot.controller, slot.leftSpeed, slot.rightSpeed,
                                  rumbleDurationMs_);
}

std::uint32_t SdlSlots::getState(int slotIndex, State& state) {
  // Out-of-range indices are refused before locking, and an empty slot returns without writing
  // `state`.
  if (slotIndex < 0 || slotIndex >= kSlotCount) return kDeviceNotConnected;
  std::lock_guard lock(mutex_);
  pump();
  Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
  if (slot.controller == nullptr) return kDeviceNotConnected;
  readState(slot);
  // Non-zero speeds are sent again on each read so their duration restarts; the result is ignored
  // here.
  if (slot.leftSpeed != 0 || slot.rightSpeed != 0) issueRumble(slot);
  state = slot.state;
  return kSuccess;
}

std::uint32_t SdlSlots::setVibration(int slotIndex, std::uint16_t leftSpeed,
                                     std::uint16_t rightSpeed) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return kDeviceNotConnected;
  std::lock_guard lock(mutex_);
  pump();
  Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
  if (slot.controller == nullptr) return kDeviceNotConnected;
  slot.leftSpeed = leftSpeed;
  slot.rightSpeed = rightSpeed;
  if (issueRumble(slot) != 0) {
    // What the pad refused is not in force.
    slot.leftSpeed = 0;
    slot.rightSpeed = 0;
    // kRumbleRefused, not kDeviceNotConnected, lets a caller tell a refusing pad from an empty
    // slot.
    return kRumbleRefused;
  }
  return kSuccess;
}

}  // namespace gamepad
