/*
 * Tests for decoding controller input reports into PadState and for the link bookkeeping that
 * follows a decode. Each test builds a baseline report with a centred hat and zeros elsewhere,
 * then overrides chosen bytes and decodes. It then checks the pressed mask, the trigger value,
 * sticks, headset flags, touch contacts and wheel axes. DecodePs4Report returns an optional that
 * is empty for a report of another id, while DecodePs3Report always returns a state. Decoding
 * accumulates pressed bits in link.seenMask, and UpdateShownValue and UpdateTouchContacts move the
 * link's shown value and touch positions on from one call to the next.
 */
#include "tester/link/report_decoding.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "sim/sim_bus.h"

namespace tester {
namespace {

// Fixture owning a simulated bus and the ControllerLink under test. The helpers rewrite the whole
// report before each decode, so no byte from an earlier case leaks into the next.
class DecodingTest : public ::testing::Test {
 protected:
  DecodingTest() : link(bus) {}

  // Builds a report with id 0x01 in byte 0 and a centred hat in byte 5, then writes each (index,
  // value) pair over it. caps defaults to kDirectCapabilities, which the tests rely on for
  // decoding touch contacts and passing analog values through.
  void ps4Report(std::initializer_list<std::pair<int, std::uint8_t>> bytes,
                 CapabilityFlags caps = kDirectCapabilities) {
    link.capabilities = caps;
    link.inReport.fill(0);
    link.inReport[0] = 0x01;
    link.inReport[5] = 0x08;  // hat centred
    for (auto [at, value] : bytes) link.inReport[static_cast<std::size_t>(at)] = value;
  }

  // Ps3 baseline: byte 3 holds the hat, centred as 0x08, and there is no report id to set.
  // Capabilities are left as they are.
  void ps3Report(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    link.inReport.fill(0);
    link.inReport[3] = 0x08;
    for (auto [at, value] : bytes) link.inReport[static_cast<std::size_t>(at)] = value;
  }

  // Declared before link so the bus is constructed first: members initialise in declaration order,
  // and link is built over it.
  sim::Bus bus;
  ControllerLink link;
};

constexpr std::uint32_t kRight = ButtonBit(PadButton::Right);
constexpr std::uint32_t kLeft = ButtonBit(PadButton::Left);
constexpr std::uint32_t kUp = ButtonBit(PadButton::Up);
constexpr std::uint32_t kDown = ButtonBit(PadButton::Down);

TEST_F(DecodingTest, HatValuesPressTheirDirectionsInBothLayouts) {
  // Hat values 0 to 7 go clockwise from Up, and the diagonals press both of their directions.
  // Values 8 (centred) through 15 press nothing.
  const std::uint32_t expected[16] = {kUp,    kUp | kRight,
                                      kRight, kDown | kRight,
                                      kDown,  kDown | kLeft,
                                      kLeft,  kUp | kLeft,
                                      0,      0,
                                      0,      0,
                                      0,      0,
                                      0,      0};
  for (std::uint8_t hat = 0; hat < 16; ++hat) {
    ps4Report({{5, hat}});
    // The ASSERT stops the loop before the next line dereferences an empty optional.
    ASSERT_TRUE(DecodePs4Report(link));
    EXPECT_EQ(DecodePs4Report(link)->pressed, expected[hat]) << "ps4 hat " << int(hat);
    // Ps3Style: each direction needs its own pressure byte.
    ps3Report({{3, hat}, {8, 1}, {9, 1}, {10, 1}, {11, 1}});
    EXPECT_EQ(DecodePs3Report(link).pressed, expected[hat]) << "ps3 hat " << int(hat);
    // Bytes 8 to 11 stay zero here, so even hats 0 to 7 press nothing.
    ps3Report({{3, hat}});
    EXPECT_EQ(DecodePs3Report(link).pressed, 0u) << "ps3 hat without pressure " << int(hat);
  }
}

TEST_F(DecodingTest, Ps4ButtonsAndTriggerGating) {
  struct Case {
    std::initializer_list<std::pair<int, std::uint8_t>> bytes;
    std::uint32_t pressed;
    std::uint8_t trigger;
  };
  // The high nibble of byte 5 holds the four face buttons; each case keeps its low nibble at 8 so
  // the hat stays centred. In byte 6, 0x04 and 0x08 are L2 and R2, with their analog values in
  // bytes 8 and 9. With both pressed, triggerValue is the larger: 30 and 200 give 200, and 250 and
  // 200 give 250.
  const Case cases[] = {
      {{{5, 0x18}}, ButtonBit(PadButton::Square), 0},
      {{{5, 0x28}}, ButtonBit(PadButton::Cross), 0},
      {{{5, 0x48}}, ButtonBit(PadButton::Circle), 0},
      {{{5, 0x88}}, ButtonBit(PadButton::Triangle), 0},
      {{{6, 0x01}}, ButtonBit(PadButton::L1), 0},
      {{{6, 0x02}}, ButtonBit(PadButton::R1), 0},
      {{{6, 0x10}}, ButtonBit(PadButton::Select), 0},
      {{{6, 0x20}}, ButtonBit(PadButton::Start), 0},
      {{{6, 0x40}}, ButtonBit(PadButton::L3), 0},
      {{{6, 0x80}}, ButtonBit(PadButton::R3), 0},
      {{{7, 0x01}}, ButtonBit(PadButton::PS), 0},
      {{{7, 0x02}}, ButtonBit(PadButton::TouchClick), 0},
      // L2/R2 count only with an analog value, and an analog value only with its bit.
      {{{6, 0x04}}, 0, 0},
      {{{6, 0x08}, {9, 0}}, 0, 0},
      {{{8, 90}}, 0, 0},
      {{{6, 0x04}, {8, 90}, {9, 200}}, ButtonBit(PadButton::L2), 90},
      {{{6, 0x08}, {8, 90}, {9, 200}}, ButtonBit(PadButton::R2), 200},
      {{{6, 0x0C}, {8, 30}, {9, 200}}, ButtonBit(PadButton::L2) | ButtonBit(PadButton::R2), 200},
      {{{6, 0x0C}, {8, 250}, {9, 200}}, ButtonBit(PadButton::L2) | ButtonBit(PadButton::R2), 250},
  };
  for (const Case& c : cases) {
    ps4Report(c.bytes);
    std::optional<PadState> state = DecodePs4Report(link);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->pressed, c.pressed);
    EXPECT_EQ(state->triggerValue, c.trigger);
  }
}

TEST_F(DecodingTest, Ps4ReportOfAnotherIdIsNotDecodedAndChangesNothing) {
  ps4Report({{5, 0x28}});
  // Only byte 0 differs from a valid report with Cross pressed, so the empty result and the
  // untouched seenMask come from the id check alone.
  link.inReport[0] = 0x11;
  link.seenMask = 0;
  EXPECT_FALSE(DecodePs4Report(link));
  EXPECT_EQ(link.seenMask, 0u);
}

TEST_F(DecodingTest, SeenMaskAccumulatesAndKeepsReleasedButtons) {
  ps4Report({{5, 0x28}});
  DecodePs4Report(link);
  // The second report releases Cross. pressed holds only the current L1, while seenMask keeps
  // Cross from the first decode.
  ps4Report({{6, 0x01}});
  std::optional<PadState> state = DecodePs4Report(link);
  EXPECT_EQ(state->pressed, ButtonBit(PadButton::L1));
  EXPECT_EQ(link.seenMask, ButtonBit(PadButton::L1) | ButtonBit(PadButton::Cross));
}

// Bytes 1 to 4 are the two sticks, and byte 30 set to 0x60 raises both headset flags. Each contact
// is four bytes: an id, then a 12-bit x and a 12-bit y packed low-first into three bytes. For
// contact 1, x = 0xC0 | (0x73 & 0x0F) << 8 = 0x3C0 and y = 0x73 >> 4 | 0x1D << 4 = 0x1D7. Bytes 43
// to 48 are three little-endian 16-bit wheel axes.
TEST_F(DecodingTest, Ps4SticksHeadsetWheelAndTouch) {
  ps4Report({{1, 10},
             {2, 20},
             {3, 30},
             {4, 40},
             {30, 0x60},
             // contact 1: id 0x12, x = 0x3C0 = 960, y = 0x1D7 = 471
             {35, 0x12},
             {36, 0xC0},
             {37, 0x73},
             {38, 0x1D},
             // contact 2: id 0x85 (lifted), x = 0x77F = 1919, y = 0x3AD = 941
             {39, 0x85},
             {40, 0x7F},
             {41, 0xD7},
             {42, 0x3A},
             {43, 0x00},
             {44, 0x80},
             {45, 0x34},
             {46, 0x12},
             {47, 0xFF},
             {48, 0xFF}});
  PadState state = *DecodePs4Report(link);
  EXPECT_EQ(state.leftStick, (StickPosition{10, 20}));
  EXPECT_EQ(state.rightStick, (StickPosition{30, 40}));
  EXPECT_TRUE(state.headphone);
  EXPECT_TRUE(state.microphone);
  EXPECT_EQ(state.touchId1, 0x12);
  EXPECT_EQ(state.touchRaw1, (TouchRaw{960, 471}));
  EXPECT_EQ(state.touchId2, 0x85);
  EXPECT_EQ(state.touchRaw2, (TouchRaw{1919, 941}));
  // Bytes 43 = 0x00 and 44 = 0x80 read little-endian as 0x8000 = 32768.
  EXPECT_EQ(state.steering, 32768);
  EXPECT_EQ(state.accelerator, 0x1234);
  EXPECT_EQ(state.brake, 65535);

  // Without Touchpad the contacts are not decoded; the wheel still is.
  ps4Report({{35, 0x12}, {36, 0xC0}, {43, 0x01}, {44, 0x02}}, CapabilityFlags::Rumble);
  state = *DecodePs4Report(link);
  // The undecoded contact 1 reads as id 0x80 at position (0, 0).
  EXPECT_EQ(state.touchId1, 0x80);
  EXPECT_EQ(state.touchRaw1, (TouchRaw{0, 0}));
  EXPECT_EQ(state.steering, 0x0201);
}

// Bytes 1 and 2 hold button bits, bytes 4 to 7 the sticks, and bytes 14, 15, 18 and 19 pressures.
// A button with a pressure byte counts only when its bit is set and its pressure is non-zero.
TEST_F(DecodingTest, Ps3PressureGatesButtonsAndPicksTheShownValue) {
  // Square bit with pressure 0 is not pressed; Cross (pressure 40) and L2 (90) are.
  ps3Report({{1, 0x43},
             {2, 0x1F},
             {4, 1},
             {5, 2},
             {6, 3},
             {7, 4},
             {14, 40},
             {15, 0},
             {18, 90},
             {19, 250}});
  PadState state = DecodePs3Report(link);
  EXPECT_EQ(state.pressed, ButtonBit(PadButton::Cross) | ButtonBit(PadButton::L2) |
                               ButtonBit(PadButton::Select) | ButtonBit(PadButton::Start) |
                               ButtonBit(PadButton::L3) | ButtonBit(PadButton::R3) |
                               ButtonBit(PadButton::PS));
  // R2's pressure 250 is ignored: its button is not pressed.
  EXPECT_EQ(state.triggerValue, 90);
  EXPECT_EQ(state.leftStick, (StickPosition{1, 2}));
  EXPECT_EQ(state.rightStick, (StickPosition{3, 4}));
  // On this fresh link, seenMask after one decode equals that decode's pressed mask.
  EXPECT_EQ(link.seenMask, state.pressed);
}

TEST_F(DecodingTest, ShownValueLatchesAtZeroForADigitalPad) {
  struct Step {
    std::uint8_t candidate;
    bool changed;
    std::uint8_t shown;
  };
  // Without AnalogValues: an intermediate value latches 0 until the reset.
  link.capabilities = CapabilityFlags::Rumble;
  // Trace: 0 leaves 0 shown and reports no change, and 255 is shown and reports a change. 128,
  // being neither 0 nor 255, sets analogLatch and shows 0. After that even 255 shows 0, though a
  // change is still reported. A final 0 reports no change.
  for (Step step : {Step{0, false, 0}, Step{255, true, 255}, Step{128, true, 0}, Step{255, true, 0},
                    Step{0, false, 0}}) {
    EXPECT_EQ(UpdateShownValue(link, step.candidate), step.changed) << int(step.candidate);
    EXPECT_EQ(link.shownValue, step.shown);
  }
  EXPECT_TRUE(link.analogLatch);

  // With AnalogValues the values pass through.
  link.analogLatch = false;
  link.shownValue = 0;
  link.capabilities = kDirectCapabilities;
  for (Step step : {Step{128, true, 128}, Step{200, true, 200}, Step{200, false, 200}}) {
    EXPECT_EQ(UpdateShownValue(link, step.candidate), step.changed);
    EXPECT_EQ(link.shownValue, step.shown);
  }
  EXPECT_FALSE(link.analogLatch);
}

TEST_F(DecodingTest, TouchContactsMoveAndParkWhenLifted) {
  // Both currents start at (2000, 0), so after the first update the previous positions show where
  // each contact came from.
  link.touch1Current = {2000, 0};
  link.touch2Current = {2000, 0};
  PadState state;
  state.touchId1 = 0x12;
  state.touchRaw1 = {100, 200};
  state.touchId2 = 0x85;
  state.touchRaw2 = {300, 400};
  UpdateTouchContacts(link, state);
  // For contact 1, which is down, previous takes the old current and current takes the decoded raw
  // position.
  EXPECT_EQ(link.touch1Previous, (TouchPosition{2000, 0}));
  EXPECT_EQ(link.touch1Current, (TouchPosition{100, 200}));
  EXPECT_TRUE(link.touch1Down);
  // A lifted contact: previous = what was just decoded, current parked.
  EXPECT_EQ(link.touch2Previous, (TouchPosition{300, 400}));
  EXPECT_EQ(link.touch2Current, (TouchPosition{2000, 2000}));
  EXPECT_FALSE(link.touch2Down);

  state.touchRaw1 = {110, 210};
  UpdateTouchContacts(link, state);
  // A second update shifts the positions again: previous is now the (100, 200) set by the first
  // call.
  EXPECT_EQ(link.touch1Previous, (TouchPosition{100, 200}));
  EXPECT_EQ(link.touch1Current, (TouchPosition{110, 210}));
}

}  // namespace
}  // namespace tester
