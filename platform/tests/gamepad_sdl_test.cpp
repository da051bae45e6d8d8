#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gamepad_sdl.h"

namespace {

struct RumbleCall {
  Uint16 low;
  Uint16 high;
};

struct VirtualPad {
  std::vector<RumbleCall> rumbles;
  int refuse = 0;  // answer to rumble requests
};

int SDLCALL recordRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* pad = static_cast<VirtualPad*>(userdata);
  pad->rumbles.push_back({low, high});
  return pad->refuse;
}

// SDL's virtual joysticks stand in for pads: they are game controllers with
// the standard buttons and axes, and their rumble requests are recorded.
class SdlSlotsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  void SetUp() override {
    slots = std::make_unique<gamepad::SdlSlots>(300);
    ASSERT_TRUE(slots->available()) << SDL_GetError();
  }

  void TearDown() override {
    for (SDL_Joystick* joystick : opened) SDL_JoystickClose(joystick);
    for (int index = SDL_NumJoysticks() - 1; index >= 0; --index) {
      if (SDL_JoystickIsVirtual(index)) SDL_JoystickDetachVirtual(index);
    }
    slots.reset();
  }

  // Attaches a pad and returns its joystick, opened so its values can be set.
  SDL_Joystick* attach(VirtualPad& pad) {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.vendor_id = 0x2F24;
    description.product_id = 0x0137;
    description.name = "virtual pad";
    description.userdata = &pad;
    description.Rumble = recordRumble;
    const int index = SDL_JoystickAttachVirtualEx(&description);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    opened.push_back(joystick);
    return joystick;
  }

  std::unique_ptr<gamepad::SdlSlots> slots;
  std::vector<SDL_Joystick*> opened;
};

TEST_F(SdlSlotsTest, EmptySlotsAreNotConnected) {
  gamepad::State state;
  state.buttons = 0xBEEF;
  for (int slot : {-1, 0, 3, 4}) {
    EXPECT_EQ(slots->getState(slot, state), gamepad::kDeviceNotConnected) << slot;
    EXPECT_EQ(slots->setVibration(slot, 100, 100), gamepad::kDeviceNotConnected) << slot;
  }
  EXPECT_EQ(state.buttons, 0xBEEF);
}

TEST_F(SdlSlotsTest, MapsButtonsTriggersAndSticks) {
  VirtualPad pad;
  SDL_Joystick* joystick = attach(pad);
  gamepad::State state;
  // SDL takes the first value it sees of an axis as its resting point, so the
  // pad is read once at rest before anything moves.
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_BACK, 1);
  // A virtual trigger axis spans -32768..32767, which SDL maps to 0..32767.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 1000);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // pulled down

  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  EXPECT_EQ(state.buttons,
            gamepad::A | gamepad::Y | gamepad::DpadLeft | gamepad::RightShoulder | gamepad::Back);
  EXPECT_EQ(state.leftTrigger, 255);
  EXPECT_NEAR(state.rightTrigger, 128, 1);
  EXPECT_EQ(state.thumbLX, -32768);
  EXPECT_EQ(state.thumbLY, 32767);
  EXPECT_EQ(state.thumbRX, 1000);
  EXPECT_EQ(state.thumbRY, -32767);
  EXPECT_EQ(slots->getState(1, state), gamepad::kDeviceNotConnected);

  const std::uint32_t packet = state.packetNumber;
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  EXPECT_EQ(state.packetNumber, packet);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  EXPECT_NE(state.packetNumber, packet);
  EXPECT_EQ(state.buttons & gamepad::A, 0);
}

TEST_F(SdlSlotsTest, PadsTakeSlotsInOrderAndFreeThemWhenGone) {
  VirtualPad first;
  VirtualPad second;
  attach(first);
  gamepad::State state;
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  attach(second);
  ASSERT_EQ(slots->getState(1, state), gamepad::kSuccess);

  // The first pad leaves: its slot empties, the second pad keeps slot 1.
  SDL_JoystickClose(opened[0]);
  opened.erase(opened.begin());
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
  EXPECT_EQ(slots->getState(0, state), gamepad::kDeviceNotConnected);
  EXPECT_EQ(slots->getState(1, state), gamepad::kSuccess);
  ASSERT_EQ(slots->setVibration(1, 1, 2), gamepad::kSuccess);
  EXPECT_TRUE(first.rumbles.empty());
  ASSERT_FALSE(second.rumbles.empty());
  EXPECT_EQ(second.rumbles.back().low, 1);
}

TEST_F(SdlSlotsTest, VibrationReachesThePadAndIsRefreshedWhilePolled) {
  VirtualPad pad;
  attach(pad);
  gamepad::State state;
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);

  ASSERT_EQ(slots->setVibration(0, 0x1234, 0xFF00), gamepad::kSuccess);
  ASSERT_EQ(pad.rumbles.size(), 1u);
  EXPECT_EQ(pad.rumbles[0].low, 0x1234);
  EXPECT_EQ(pad.rumbles[0].high, 0xFF00);

  // SDL lets a rumble run out after its duration; polling renews it. Wait out
  // the duration so SDL stops it, then poll: the same speeds come back.
  SDL_Delay(400);
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  ASSERT_GE(pad.rumbles.size(), 3u);
  EXPECT_EQ(pad.rumbles[pad.rumbles.size() - 2].low, 0);  // SDL's expiry
  EXPECT_EQ(pad.rumbles.back().low, 0x1234);
  EXPECT_EQ(pad.rumbles.back().high, 0xFF00);

  ASSERT_EQ(slots->setVibration(0, 0, 0), gamepad::kSuccess);
  EXPECT_EQ(pad.rumbles.back().low, 0);
  EXPECT_EQ(pad.rumbles.back().high, 0);
  const std::size_t stopped = pad.rumbles.size();
  ASSERT_EQ(slots->getState(0, state), gamepad::kSuccess);
  EXPECT_EQ(pad.rumbles.size(), stopped);  // nothing to renew

  pad.refuse = -1;
  EXPECT_EQ(slots->setVibration(0, 500, 500), gamepad::kRumbleRefused);
}

}  // namespace
