/*
 * Turns the bytes in link.inReport into a PadState for either family and keeps per-link
 * accumulators: every decoded press is ORed into seenMask, UpdateShownValue filters the trigger
 * candidate through the analog latch, and UpdateTouchContacts shifts touch positions into
 * current/previous pairs. Ps4Style takes its buttons from bytes 5 to 7, with the hat in the low
 * nibble of byte 5. Ps3Style takes its buttons from bytes 1 to 3 and gates twelve of them by the
 * pressure bytes 8 to 19.
 */
#include "tester/link/report_decoding.h"

#include <algorithm>

namespace tester {

namespace {

// Written to both axes of a contact that is not touching.
constexpr std::int32_t kNotTouching = 2000;

// Directions of the hat switch value 0..7 (8 and above: centred).
std::uint32_t hatButtons(std::uint8_t hat) {
  // Values step clockwise from Up at 0; odd values are diagonals that set two bits, e.g. 1 gives
  // Right and Up, and 5 gives Down and Left.
  std::uint32_t pressed = 0;
  if (hat == 1 || hat == 2 || hat == 3) pressed |= ButtonBit(PadButton::Right);
  if (hat == 5 || hat == 6 || hat == 7) pressed |= ButtonBit(PadButton::Left);
  if (hat == 0 || hat == 1 || hat == 7) pressed |= ButtonBit(PadButton::Up);
  if (hat == 3 || hat == 4 || hat == 5) pressed |= ButtonBit(PadButton::Down);
  return pressed;
}

TouchRaw touchPosition(const std::uint8_t* bytes) {
  TouchRaw raw;
  // x is 12 bits from byte 0 and the low nibble of byte 1; y is byte 2 shifted left by four plus
  // the high nibble of byte 1. For example, bytes 0x34, 0x12, 0x56 give x = 0x234 and y = 0x561.
  raw.x = static_cast<std::uint16_t>((bytes[1] & 0x0F) * 256 + bytes[0]);
  raw.y = static_cast<std::uint16_t>(bytes[2] * 16 + (bytes[1] >> 4));
  return raw;
}

std::uint16_t littleEndian(const std::uint8_t* bytes) {
  // Low byte first, e.g. bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void moveContact(TouchPosition& current, TouchPosition& previous, std::atomic<bool>& down,
                 TouchRaw raw, std::uint8_t id) {
  // previous always takes the old current first. For a contact whose id has bit 7 set, the
  // position just read becomes previous instead, and current becomes the sentinel.
  previous = current;
  current = TouchPosition{raw.x, raw.y};
  if ((id & 0x80) != 0) {
    previous = current;
    current = TouchPosition{kNotTouching, kNotTouching};
    down = false;
  } else {
    down = true;
  }
}

}  // namespace

std::optional<PadState> DecodePs4Report(ControllerLink& link) {
  const auto& report = link.inReport;
  // Returns before seenMask or anything else in the link is touched.
  if (report[0] != 0x01) return std::nullopt;
  PadState state;
  state.family = PadFamily::Ps4Style;
  state.leftStick = {report[1], report[2]};
  state.rightStick = {report[3], report[4]};

  const std::uint8_t faces = report[5];
  const std::uint8_t shoulders = report[6];
  const std::uint8_t left = report[8];
  const std::uint8_t right = report[9];
  // The low nibble of byte 5 is the hat and the high nibble holds the four face buttons.
  std::uint32_t pressed = hatButtons(faces & 0x0F);
  if (faces & 0x10) pressed |= ButtonBit(PadButton::Square);
  if (faces & 0x20) pressed |= ButtonBit(PadButton::Cross);
  if (faces & 0x40) pressed |= ButtonBit(PadButton::Circle);
  if (faces & 0x80) pressed |= ButtonBit(PadButton::Triangle);
  if (shoulders & 0x01) pressed |= ButtonBit(PadButton::L1);
  if (shoulders & 0x02) pressed |= ButtonBit(PadButton::R1);
  // The digital trigger bits count only together with an analog value.
  const bool l2 = (shoulders & 0x04) != 0 && left != 0;
  const bool r2 = (shoulders & 0x08) != 0 && right != 0;
  if (l2) pressed |= ButtonBit(PadButton::L2);
  if (r2) pressed |= ButtonBit(PadButton::R2);
  if (shoulders & 0x10) pressed |= ButtonBit(PadButton::Select);
  if (shoulders & 0x20) pressed |= ButtonBit(PadButton::Start);
  if (shoulders & 0x40) pressed |= ButtonBit(PadButton::L3);
  if (shoulders & 0x80) pressed |= ButtonBit(PadButton::R3);
  if (report[7] & 0x01) pressed |= ButtonBit(PadButton::PS);
  if (report[7] & 0x02) pressed |= ButtonBit(PadButton::TouchClick);
  state.pressed = pressed;
  // Accumulates across reports; nothing in this file clears it.
  link.seenMask |= pressed;
  state.leftTrigger = left;
  state.rightTrigger = right;

  // triggerValue is the analog value of the pressed trigger, or the larger of the two, e.g. L2 at
  // 40 and R2 at 200 give 200; with neither pressed it stays 0.
  if (l2 && r2) {
    state.triggerValue = std::max(left, right);
  } else if (l2) {
    state.triggerValue = left;
  } else if (r2) {
    state.triggerValue = right;
  }

  state.headphone = (report[30] & 0x20) != 0;
  state.microphone = (report[30] & 0x40) != 0;
  // Without the Touchpad capability, the ids stay 0x80 (not touching) and the positions stay 0.
  if (HasCapability(link.capabilities.load(std::memory_order_relaxed), CapabilityFlags::Touchpad)) {
    state.touchId1 = report[35];
    state.touchRaw1 = touchPosition(&report[36]);
    state.touchId2 = report[39];
    state.touchRaw2 = touchPosition(&report[40]);
  }
  // Read for every report, whatever the capabilities.
  state.steering = littleEndian(&report[43]);
  state.accelerator = littleEndian(&report[45]);
  state.brake = littleEndian(&report[47]);
  return state;
}

PadState DecodePs3Report(ControllerLink& link) {
  const auto& report = link.inReport;
  PadState state;
  state.family = PadFamily::Ps3Style;
  state.leftStick = {report[4], report[5]};
  state.rightStick = {report[6], report[7]};

  // Pressure bytes 8..19 in this order, each gating its button.
  struct Gated {
    PadButton button;
    bool bit;
  };
  const std::uint8_t hat = report[3] & 0x0F;
  const std::uint32_t hatPressed = hatButtons(hat);
  const std::uint8_t faces = report[1];
  // Entry i takes its pressure from report[8 + i], so Right uses byte 8, L2 byte 18 and R2 byte
  // 19, the same bytes stored below as leftTrigger and rightTrigger.
  const std::array<Gated, 12> gated = {{
      {PadButton::Right, (hatPressed & ButtonBit(PadButton::Right)) != 0},
      {PadButton::Left, (hatPressed & ButtonBit(PadButton::Left)) != 0},
      {PadButton::Up, (hatPressed & ButtonBit(PadButton::Up)) != 0},
      {PadButton::Down, (hatPressed & ButtonBit(PadButton::Down)) != 0},
      {PadButton::Triangle, (faces & 0x08) != 0},
      {PadButton::Circle, (faces & 0x04) != 0},
      {PadButton::Cross, (faces & 0x02) != 0},
      {PadButton::Square, (faces & 0x01) != 0},
      {PadButton::L1, (faces & 0x10) != 0},
      {PadButton::R1, (faces & 0x20) != 0},
      {PadButton::L2, (faces & 0x40) != 0},
      {PadButton::R2, (faces & 0x80) != 0},
  }};
  std::uint32_t pressed = 0;
  std::uint8_t candidate = 0;
  for (std::size_t i = 0; i < gated.size(); ++i) {
    const std::uint8_t pressure = report[8 + i];
    // A button counts only when its bit is set and its pressure is nonzero. candidate is the
    // highest such pressure, e.g. Cross at 30 and R2 at 255 give 255.
    if (!gated[i].bit || pressure == 0) continue;
    pressed |= ButtonBit(gated[i].button);
    candidate = std::max(candidate, pressure);
  }
  // Byte 2 buttons have no pressure byte and are taken from their bits alone.
  const std::uint8_t system = report[2];
  if (system & 0x01) pressed |= ButtonBit(PadButton::Select);
  if (system & 0x02) pressed |= ButtonBit(PadButton::Start);
  if (system & 0x04) pressed |= ButtonBit(PadButton::L3);
  if (system & 0x08) pressed |= ButtonBit(PadButton::R3);
  if (system & 0x10) pressed |= ButtonBit(PadButton::PS);
  state.pressed = pressed;
  state.triggerValue = candidate;
  state.leftTrigger = report[18];
  state.rightTrigger = report[19];
  link.seenMask |= pressed;
  return state;
}

bool UpdateShownValue(ControllerLink& link, std::uint8_t candidate) {
  if (candidate == link.shownValue) return false;
  const bool analog = HasCapability(link.capabilities.load(std::memory_order_relaxed),
                                    CapabilityFlags::AnalogValues);
  // On a pad without AnalogValues, any value strictly between 0 and 255 is shown as 0 and sets the
  // latch. From then on every candidate shows 0, even when the capability is present. For example,
  // 128 sets the latch and shows 0, and a later 255 also shows 0.
  if (candidate > 0 && candidate < 255 && !analog) {
    candidate = 0;
    link.analogLatch = true;
  } else if (link.analogLatch) {
    candidate = 0;
  }
  link.shownValue = candidate;
  return true;
}

void UpdateTouchContacts(ControllerLink& link, const PadState& state) {
  // The two contacts are moved independently; each keeps its own previous position and down flag.
  moveContact(link.touch1Current, link.touch1Previous, link.touch1Down, state.touchRaw1,
              state.touchId1);
  moveContact(link.touch2Current, link.touch2Previous, link.touch2Down, state.touchRaw2,
              state.touchId2);
}

}  // namespace tester
