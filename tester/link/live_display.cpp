/*
 * Turns each worker cycle's decoded controller report into display calls, and restores every
 * control when the pad goes away. UpdateDisplay is the entry point. It drops a device whose read
 * failed and runs ResetDisplay once after the device is gone. Otherwise it switches the Ps4Style
 * or Ps3Style control group on, decodes inReport, and hands the PadState to showPs4Report or
 * showPs3Report and to the session observer. The helpers share state kept on ControllerLink
 * (seenMask, shownValue, the touch positions and flags) and the process-wide TouchCoverage.
 * ResetDisplay sets family to None, which keeps the reset branch of UpdateDisplay from running on
 * later cycles.
 */
#include "tester/link/live_display.h"

#include <cstdio>

#include "tester/link/control_ids.h"
#include "tester/link/pad_session_observer.h"
#include "tester/link/pad_state.h"
#include "tester/link/report_decoding.h"
#include "tester/link/touch_coverage.h"

namespace tester {

namespace {

// Touch coordinate for an absent contact. It fits the uint16 LampPoint fields, and ResetDisplay
// parks every touch position and touch lamp point at it.
constexpr std::uint16_t kParked = 2000;

// Pairs a button with the main-window lamp that shows it, so a group of lamps can be updated from
// one list.
struct ButtonLamp {
  PadButton button;
  int lampId;
};

// Reads the capability byte with a relaxed load and tests one flag; the report functions and
// showTouch gate their optional outputs on it.
bool has(const ControllerLink& link, CapabilityFlags flag) {
  return HasCapability(link.capabilities.load(std::memory_order_relaxed), flag);
}

// White with mode kLampRedraw: that mode always repaints and draws a raised face without fill, so
// the colour does not show. It is used after setLampPoints, whose points take effect only at the
// next repaint, and to show an unlit swatch or LED.
void redraw(Display& display, int lampId, Window window = Window::Main) {
  display.setLamp(window, lampId, 255, 255, 255, kLampRedraw);
}

// Pressed: red, pushed. Released: green once seen since connection, else black.
void buttonLamp(const ControllerLink& link, Display& display, const PadState& state,
                PadButton button, int lampId, Window window = Window::Main) {
  // seenMask is only read here and is cleared by ResetDisplay, so a released button stays black
  // until its bit has been set again since the last reset.
  if (state.isPressed(button)) {
    display.setLamp(window, lampId, 255, 0, 0, kLampPushed);
  } else if ((link.seenMask & ButtonBit(button)) != 0) {
    display.setLamp(window, lampId, 0, 255, 0, kLampRaised);
  } else {
    display.setLamp(window, lampId, 0, 0, 0, kLampRaised);
  }
}

// Always targets the main window; the touchpad window's click lamp is set through buttonLamp
// directly.
void buttonLamps(const ControllerLink& link, Display& display, const PadState& state,
                 std::initializer_list<ButtonLamp> lamps) {
  for (const ButtonLamp& lamp : lamps) buttonLamp(link, display, state, lamp.button, lamp.lampId);
}

// Sixteen bytes hold any int with its sign, so snprintf does not truncate here.
void showNumber(Display& display, int controlId, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  display.setText(Window::Main, controlId, text);
}

// The text and the 0..255 progress bar are touched only when UpdateShownValue returns true, so an
// unchanged value costs no display calls.
void showShownValue(ControllerLink& link, Display& display, std::uint8_t candidate) {
  if (!UpdateShownValue(link, candidate)) return;
  showNumber(display, ids::kTriggerValue, link.shownValue);
  display.setProgress(ids::kTriggerBar, link.shownValue);
}

// Compares against the point the lamp already holds and returns before any call if the stick has
// not moved. For example, after ResetDisplay stores (0x80, 0x80), a report with the stick at (128,
// 128) changes nothing, which matches the "(128, 128)" text the reset wrote. Only point1 is
// replaced; point2 keeps its stored value.
void showStick(Display& display, int lampId, int textId, StickPosition stick) {
  LampPoints points = display.lampPoints(lampId);
  const LampPoint position{stick.x, stick.y};
  if (points.point1 == position) return;
  points.point1 = position;
  display.setLampPoints(lampId, points);
  char text[24];
  std::snprintf(text, sizeof text, "(%d, %d)", stick.x, stick.y);
  display.setText(Window::Main, textId, text);
  // Needed because setLampPoints takes effect only at the lamp's next repaint.
  redraw(display, lampId);
}

void showSticks(Display& display, const PadState& state) {
  showStick(display, ids::kLeftStickLamp, ids::kLeftStickText, state.leftStick);
  showStick(display, ids::kRightStickLamp, ids::kRightStickText, state.rightStick);
}

// showCornerTexts indexes this array by corner number, so its order must follow the order of
// TouchCoverage::cornerDone.
constexpr std::array<int, kCornerCount> kCornerFields = {
    ids::kCornerTopLeft, ids::kCornerBottomLeft, ids::kCornerTopRight, ids::kCornerBottomRight};

// Restarts the corner test. The lamp's cornerSeen bytes, the coverage done flags and cells, and
// the four corner texts are emptied together, so no text keeps an OK from the earlier run.
void clearCornerTest(Display& display) {
  display.clearCornerSeen(ids::kTouchAreaLamp);
  TouchCoverage& coverage = touchCoverage();
  coverage.clearCornerDone();
  coverage.clearCells();
  for (int field : kCornerFields) display.setText(Window::Main, field, "");
}

// Narrowing cast; touch coordinates and kParked (2000) fit in 16 bits.
LampPoint lampPoint(const TouchPosition& position) {
  return LampPoint{static_cast<std::uint16_t>(position.x), static_cast<std::uint16_t>(position.y)};
}

void showTouch(ControllerLink& link, Display& display, const PadState& state) {
  // Without the Touchpad capability only the first position field is marked; the other touch texts
  // and the touch area lamp are left as they are.
  if (!has(link, CapabilityFlags::Touchpad)) {
    display.setText(Window::Main, ids::kTouchPos1, "NULL");
    return;
  }
  // Each string is formatted once and sent to both windows. An id byte needs at most "0xff" plus
  // the terminator, which fits in 8 bytes.
  char id1[8];
  char id2[8];
  char position1[24];
  char position2[24];
  std::snprintf(id1, sizeof id1, "0x%x", state.touchId1);
  std::snprintf(id2, sizeof id2, "0x%x", state.touchId2);
  std::snprintf(position1, sizeof position1, "%d, %d", state.touchRaw1.x, state.touchRaw1.y);
  std::snprintf(position2, sizeof position2, "%d, %d", state.touchRaw2.x, state.touchRaw2.y);
  display.setText(Window::Main, ids::kTouchId1, id1);
  display.setText(Window::Main, ids::kTouchPos1, position1);
  display.setText(Window::Main, ids::kTouchId2, id2);
  display.setText(Window::Main, ids::kTouchPos2, position2);

  // Evaluated once, so both touchpad-window blocks agree within this call; touchWindowExists is
  // checked before touchActive.
  const bool windowActive = display.touchWindowExists() && display.touchActive();
  if (windowActive) {
    display.setText(Window::Touchpad, ids::kTouchWindowId1, id1);
    display.setText(Window::Touchpad, ids::kTouchWindowPos1, position1);
    display.setText(Window::Touchpad, ids::kTouchWindowId2, id2);
    display.setText(Window::Touchpad, ids::kTouchWindowPos2, position2);
  }

  // Runs whether or not the window is active, and before the samples are built, because the
  // samples and the touch area lamp read the touch1/touch2 fields it updates.
  UpdateTouchContacts(link, state);
  if (windowActive) {
    display.setContactsDown(link.touch1Down.load(), link.touch2Down.load());
    TouchSamples samples;
    samples.previous1X = link.touch1Previous.x;
    samples.previous1Y = link.touch1Previous.y;
    samples.current1X = link.touch1Current.x;
    samples.current1Y = link.touch1Current.y;
    samples.previous2X = link.touch2Previous.x;
    samples.previous2Y = link.touch2Previous.y;
    samples.current2X = link.touch2Current.x;
    samples.current2Y = link.touch2Current.y;
    samples.id1 = state.touchId1;
    samples.id2 = state.touchId2;
    display.addTouchSamples(samples);
  }

  // PS clears the drawing surface and forces the touch area lamp to store and repaint even when
  // the contact points are unchanged; otherwise the lamp repaints only when a point changes.
  const bool ps = state.isPressed(PadButton::PS);
  if (ps && display.touchWindowExists()) display.clearCanvas();
  const LampPoints current{lampPoint(link.touch1Current), lampPoint(link.touch2Current)};
  if (ps || display.lampPoints(ids::kTouchAreaLamp) != current) {
    display.setLampPoints(ids::kTouchAreaLamp, current);
    redraw(display, ids::kTouchAreaLamp);
  }
}

// Shows a Ps4Style report: the button lamps, the headset state, the trigger swatches and shown
// value, the touch data, the sticks and the three wheel sliders.
void showPs4Report(ControllerLink& link, Display& display, const PadState& state) {
  buttonLamps(link, display, state,
              {{PadButton::Up, ids::kLampUp},
               {PadButton::Right, ids::kLampRight},
               {PadButton::Down, ids::kLampDown},
               {PadButton::Left, ids::kLampLeft}});
  display.setText(Window::Main, ids::kHeadphoneState,
                  state.headphone ? "connected" : "disconnected");
  display.setText(Window::Main, ids::kMicrophoneState,
                  state.microphone ? "connected" : "disconnected");

  buttonLamps(link, display, state,
              {{PadButton::Square, ids::kLampSquare},
               {PadButton::Cross, ids::kLampCross},
               {PadButton::Circle, ids::kLampCircle},
               {PadButton::Triangle, ids::kLampTriangle},
               {PadButton::L1, ids::kLampL1},
               {PadButton::R1, ids::kLampR1},
               {PadButton::L2, ids::kLampL2},
               {PadButton::R2, ids::kLampR2}});

  // Lightbar swatches follow the analog triggers while a trigger counts.
  const std::uint8_t left = link.inReport[8];
  const std::uint8_t right = link.inReport[9];
  // The swatch chosen mirrors the colour DrivePs4Outputs sends. Example: left 200 with right 0
  // lights kSwatchL2 red, and both nonzero light kSwatchBoth blue. Nothing is lit while
  // triggerValue is 0 or LightOutput is absent.
  int lit = 0;
  if (state.triggerValue != 0 && has(link, CapabilityFlags::LightOutput)) {
    if (left != 0 && right == 0) {
      lit = ids::kSwatchL2;
    } else if (left == 0 && right != 0) {
      lit = ids::kSwatchR2;
    } else if (left != 0 && right != 0) {
      lit = ids::kSwatchBoth;
    }
  }
  // Every swatch other than the lit one gets a forced unfilled repaint, so a swatch lit on the
  // previous report goes dark.
  for (int swatch : {ids::kSwatchL2, ids::kSwatchR2, ids::kSwatchBoth}) {
    if (swatch != lit) {
      redraw(display, swatch);
    } else if (swatch == ids::kSwatchL2) {
      display.setLamp(Window::Main, swatch, 255, 0, 0, kLampPushed);
    } else if (swatch == ids::kSwatchR2) {
      display.setLamp(Window::Main, swatch, 0, 255, 0, kLampPushed);
    } else {
      display.setLamp(Window::Main, swatch, 0, 0, 255, kLampPushed);
    }
  }

  showShownValue(link, display, state.triggerValue);

  buttonLamps(link, display, state,
              {{PadButton::Select, ids::kLampSelect},
               {PadButton::Start, ids::kLampStart},
               {PadButton::L3, ids::kLampL3},
               {PadButton::R3, ids::kLampR3},
               {PadButton::PS, ids::kLampPs}});
  // Done before UpdateDisplay calls showCornerTexts, so the corner texts emptied here are not
  // refilled from the cleared flags.
  if (state.isPressed(PadButton::PS)) clearCornerTest(display);

  // The touchpad window's click lamp follows the main one only while that window exists and is
  // active.
  if (display.touchWindowExists() && display.touchActive()) {
    buttonLamp(link, display, state, PadButton::TouchClick, ids::kTouchWindowClickLamp,
               Window::Touchpad);
  }
  buttonLamp(link, display, state, PadButton::TouchClick, ids::kLampTouchClick);

  showSticks(display, state);
  showTouch(link, display, state);

  // ResetDisplay gave the wheel sliders the range 0..65535; each position is echoed as a number
  // beside its slider.
  display.setSliderPosition(ids::kSteeringSlider, state.steering);
  showNumber(display, ids::kSteeringText, state.steering);
  display.setSliderPosition(ids::kAccelSlider, state.accelerator);
  showNumber(display, ids::kAccelText, state.accelerator);
  display.setSliderPosition(ids::kBrakeSlider, state.brake);
  showNumber(display, ids::kBrakeText, state.brake);
}

// Shows a Ps3Style report: the same button lamps and shown value as Ps4Style, one player LED per
// face button, and the sticks, with no touch, headset or wheel data.
void showPs3Report(ControllerLink& link, Display& display, const PadState& state) {
  buttonLamps(link, display, state,
              {{PadButton::Up, ids::kLampUp},
               {PadButton::Right, ids::kLampRight},
               {PadButton::Down, ids::kLampDown},
               {PadButton::Left, ids::kLampLeft}});
  const bool light = has(link, CapabilityFlags::LightOutput);
  for (ButtonLamp face : {ButtonLamp{PadButton::Square, ids::kLampSquare},
                          ButtonLamp{PadButton::Cross, ids::kLampCross},
                          ButtonLamp{PadButton::Circle, ids::kLampCircle},
                          ButtonLamp{PadButton::Triangle, ids::kLampTriangle}}) {
    buttonLamp(link, display, state, face.button, face.lampId);
    // Square maps to LED 1, Cross to 2, Circle to 3 and Triangle to 4. A released button repaints
    // its LED unfilled. A pressed one turns it red only with LightOutput, and otherwise leaves the
    // LED untouched.
    int led = ids::kLed1;
    if (face.button == PadButton::Cross) led = ids::kLed2;
    if (face.button == PadButton::Circle) led = ids::kLed3;
    if (face.button == PadButton::Triangle) led = ids::kLed4;
    if (!state.isPressed(face.button)) {
      redraw(display, led);
    } else if (light) {
      display.setLamp(Window::Main, led, 255, 0, 0, kLampPushed);
    }
  }
  buttonLamps(link, display, state,
              {{PadButton::L1, ids::kLampL1},
               {PadButton::R1, ids::kLampR1},
               {PadButton::L2, ids::kLampL2},
               {PadButton::R2, ids::kLampR2}});
  showShownValue(link, display, state.triggerValue);
  buttonLamps(link, display, state,
              {{PadButton::Select, ids::kLampSelect},
               {PadButton::Start, ids::kLampStart},
               {PadButton::L3, ids::kLampL3},
               {PadButton::R3, ids::kLampR3},
               {PadButton::PS, ids::kLampPs}});
  showSticks(display, state);
}

// Only ever writes OK; the corner texts are emptied by clearCornerTest and ResetDisplay, never
// here.
void showCornerTexts(Display& display) {
  TouchCoverage& coverage = touchCoverage();
  for (std::size_t corner = 0; corner < kCornerCount; ++corner) {
    if (coverage.cornerDone[corner].load(std::memory_order_relaxed) != 0) {
      display.setText(Window::Main, kCornerFields[corner], "OK");
    }
  }
}

}  // namespace

void UpdateDisplay(ControllerLink& link, Display& display) {
  // With no device, a family other than None means a pad was present on an earlier cycle. The
  // reset, the canvas clear and the observer call then run once. ResetDisplay sets family to None,
  // so later cycles return here without repeating them.
  if (!link.device) {
    if (link.family.load() != PadFamily::None) {
      ResetDisplay(link, display);
      if (display.touchWindowExists()) display.clearCanvas();
      if (link.sessionObserver != nullptr) link.sessionObserver->padGone();
    }
    return;
  }
  const PadFamily family = link.family.load();
  // Any other family shows nothing.
  if (family != PadFamily::Ps4Style && family != PadFamily::Ps3Style) return;
  // A failed read drops the device here; the next cycle finds no device with the family still set
  // and takes the reset branch above.
  if (link.readStatus == kReadFailed) {
    SetDevice(link, nullptr);
    return;
  }
  // Only a delivered report is shown; any other status leaves the display as it is.
  if (link.readStatus != kReadDelivered) return;

  // Ps4Style switches its control group on before showing. When DecodePs4Report returns no state
  // nothing is shown, but the corner texts are still refreshed. Ps3Style decodes unconditionally
  // and switches the groups after showing.
  if (family == PadFamily::Ps4Style) {
    ShowPs4Controls(display, true);
    ShowPs3Controls(display, false);
    if (std::optional<PadState> state = DecodePs4Report(link)) {
      showPs4Report(link, display, *state);
      if (link.sessionObserver != nullptr) link.sessionObserver->padReport(link, *state);
    }
    showCornerTexts(display);
  } else {
    const PadState state = DecodePs3Report(link);
    showPs3Report(link, display, state);
    if (link.sessionObserver != nullptr) link.sessionObserver->padReport(link, state);
    ShowPs4Controls(display, false);
    ShowPs3Controls(display, true);
  }
}

void ShowConnected(Display& display) {
  display.setText(Window::Main, ids::kStatusText, "The device is connected");
  // The connection lamp becomes cyan, pushed and filled. The touchpad window gets the same look
  // plus the caption "P4", but only if that window exists.
  display.setLamp(Window::Main, ids::kConnectionLamp, 0, 255, 255, kLampPushed);
  if (!display.touchWindowExists()) return;
  display.setText(Window::Touchpad, ids::kTouchWindowStatus, "The device is connected");
  display.setLamp(Window::Touchpad, ids::kTouchWindowLamp, 0, 255, 255, kLampPushed);
  display.setText(Window::Touchpad, ids::kTouchWindowLamp, "P4");
}

void ResetDisplay(ControllerLink& link, Display& display) {
  // 1. Link state, lamp positions and the edge test.
  link.readStatus = kNoReadYet;
  // 0x80 is 128, matching the "(128, 128)" texts written in step 5; showStick compares new
  // positions against these points.
  display.setLampPoints(ids::kLeftStickLamp, LampPoints{{0x80, 0x80}, {}});
  display.setLampPoints(ids::kRightStickLamp, LampPoints{{0x80, 0x80}, {}});
  // Both touch points are parked at (2000, 2000), the missing-contact value.
  display.setLampPoints(ids::kTouchAreaLamp, LampPoints{{kParked, kParked}, {kParked, kParked}});
  display.clearCornerSeen(ids::kTouchAreaLamp);
  touchCoverage().clearCells();

  // 2.
  link.authStage = 0;
  link.shownValue = 0;
  link.seenMask = 0;
  link.touch1Down = false;
  link.touch2Down = false;
  link.ledActive = false;
  link.analogLatch = false;
  link.directMatch = false;
  link.family = PadFamily::None;

  // 3. Texts.
  display.setText(Window::Main, ids::kMicrophoneState, "disconnected");
  display.setText(Window::Main, ids::kHeadphoneState, "disconnected");
  // Each face symbol goes both to its button caption and to its LED box: white triangle, white
  // circle, white square and multiplication sign.
  display.setText(Window::Main, ids::kSymbolTriangle, "\u25B3");
  display.setText(Window::Main, ids::kLedBoxTriangle, "\u25B3");
  display.setText(Window::Main, ids::kSymbolCircle, "\u25CB");
  display.setText(Window::Main, ids::kLedBoxCircle, "\u25CB");
  display.setText(Window::Main, ids::kSymbolSquare, "\u25A1");
  display.setText(Window::Main, ids::kLedBoxSquare, "\u25A1");
  display.setText(Window::Main, ids::kSymbolCross, "\u00D7");
  display.setText(Window::Main, ids::kLedBoxCross, "\u00D7");
  display.setText(Window::Main, ids::kAuthLabel, "Auth Chip Status");
  display.setText(Window::Main, ids::kAuthLamp, " ");
  // The auth lamp gets a blank caption and is painted white, raised and filled.
  display.setLamp(Window::Main, ids::kAuthLamp, 255, 255, 255, kLampRaised);
  display.setText(Window::Main, ids::kTpvText, "");
  display.setText(Window::Main, ids::kStatusText, "The device is disconnected");

  // 4. The touchpad window.
  if (display.touchWindowExists()) {
    display.setText(Window::Touchpad, ids::kTouchWindowStatus, "The device is disconnected");
    display.setText(Window::Touchpad, ids::kTouchWindowPos1, "0,0");
    display.setText(Window::Touchpad, ids::kTouchWindowPos2, "0,0");
    display.setText(Window::Touchpad, ids::kTouchWindowId1, "0x80");
    display.setText(Window::Touchpad, ids::kTouchWindowId2, "0x80");
    display.setLamp(Window::Touchpad, ids::kTouchWindowClickLamp, 0, 0, 0, kLampRaised);
    display.setLamp(Window::Touchpad, ids::kTouchWindowLamp, 0, 0, 0, kLampRaised);
  }

  // 5. Fields and the trigger bar.
  display.setText(Window::Main, ids::kVendorIdText, "");
  display.setText(Window::Main, ids::kProductIdText, "");
  display.setText(Window::Main, ids::kTriggerValue, "0");
  display.setText(Window::Main, ids::kLeftStickText, "(128, 128)");
  display.setText(Window::Main, ids::kRightStickText, "(128, 128)");
  display.setText(Window::Main, ids::kTouchPos1, "0,0");
  display.setText(Window::Main, ids::kTouchPos2, "0,0");
  display.setText(Window::Main, ids::kTouchId1, "0x80");
  display.setText(Window::Main, ids::kTouchId2, "0x80");
  for (int field : kCornerFields) display.setText(Window::Main, field, "");
  display.setProgress(ids::kTriggerBar, 0);

  // 6. Lamps.
  for (int lamp :
       {ids::kConnectionLamp, ids::kLampL1, ids::kLampL2, ids::kLampL3, ids::kLampR1, ids::kLampR2,
        ids::kLampR3, ids::kLampUp, ids::kLampRight, ids::kLampDown, ids::kLampLeft,
        ids::kLampSquare, ids::kLampCross, ids::kLampCircle, ids::kLampTriangle, ids::kLampStart,
        ids::kLampSelect, ids::kLampPs, ids::kLampTouchClick}) {
    // Button and connection lamps go black, raised and filled; setLamp repaints them only if they
    // held something else.
    display.setLamp(Window::Main, lamp, 0, 0, 0, kLampRaised);
  }
  for (int lamp :
       {ids::kLeftStickLamp, ids::kRightStickLamp, ids::kSwatchL2, ids::kSwatchR2, ids::kSwatchBoth,
        ids::kSwatchManual, ids::kLed1, ids::kLed2, ids::kLed3, ids::kLed4, ids::kTouchAreaLamp}) {
    // The forced repaint makes the points stored in step 1 take effect on the stick and touch
    // lamps, and shows the swatches and LEDs unlit.
    redraw(display, lamp);
  }

  // 7. Wheel.
  for (int slider : {ids::kSteeringSlider, ids::kAccelSlider, ids::kBrakeSlider}) {
    // The wheel sliders span 0..65535; steering starts at 32768 and the other two at 65535, with
    // matching texts.
    display.setSliderRange(slider, 0, 65535);
  }
  display.setSliderPosition(ids::kSteeringSlider, 32768);
  display.setSliderPosition(ids::kAccelSlider, 65535);
  display.setSliderPosition(ids::kBrakeSlider, 65535);
  display.setText(Window::Main, ids::kSteeringText, "32768");
  display.setText(Window::Main, ids::kAccelText, "65535");
  display.setText(Window::Main, ids::kBrakeText, "65535");

  // 8. Colour sliders, disabled until a trigger has been pressed and released.
  for (int slider : {ids::kRedSlider, ids::kGreenSlider, ids::kBlueSlider}) {
    // The colour sliders span 0..255, the byte range writePs4 sends.
    display.setSliderRange(slider, 0, 255);
    display.setSliderPosition(slider, 0);
  }
  for (int field : {ids::kRedText, ids::kGreenText, ids::kBlueText}) {
    display.setText(Window::Main, field, "0");
  }
  for (int slider : {ids::kRedSlider, ids::kGreenSlider, ids::kBlueSlider}) {
    // DrivePs4Outputs enables them again when a trigger it was driving is released.
    display.setEnabled(slider, false);
  }

  // 9.
  link.sentRed = link.sentGreen = link.sentBlue = 0;
  link.sliderRed = link.sliderGreen = link.sliderBlue = 0;
  // Previous and current positions are both parked at x 2000, y 0, so the first samples after a
  // connection start from no contact.
  link.touch1Current = link.touch1Previous = TouchPosition{kParked, 0};
  link.touch2Current = link.touch2Previous = TouchPosition{kParked, 0};
}

void ShowPs4Controls(Display& display, bool show) {
  // Covers every id from kLightbarGroup to kLightbarLast inclusive, then the swatches, the colour
  // sliders and texts, and the headset labels and states.
  for (int id = ids::kLightbarGroup; id <= ids::kLightbarLast; ++id) display.setVisible(id, show);
  for (int id : {ids::kSwatchL2, ids::kSwatchR2, ids::kSwatchBoth, ids::kSwatchManual,
                 ids::kRedText, ids::kGreenText, ids::kBlueText, ids::kHeadphoneLabel,
                 ids::kMicrophoneLabel, ids::kHeadphoneState, ids::kMicrophoneState,
                 ids::kRedSlider, ids::kGreenSlider, ids::kBlueSlider}) {
    display.setVisible(id, show);
  }
}

void ShowPs3Controls(Display& display, bool show) {
  for (int id : {ids::kPs3LedGroup, ids::kLedBoxTriangle, ids::kLedBoxCircle, ids::kLedBoxCross,
                 ids::kLedBoxSquare, ids::kLed1, ids::kLed2, ids::kLed3, ids::kLed4}) {
    display.setVisible(id, show);
  }
  // The headset labels sit under the brake slider whichever group shows.
  display.placeBelow(ids::kHeadphoneLabel, ids::kBrakeSlider, -30, 20, 100, 20);
  display.placeBelow(ids::kMicrophoneLabel, ids::kBrakeSlider, -30, 50, 100, 20);
  // The state texts sit 150 pixels right of their labels (dx 120 against -30). The microphone row
  // sits 30 pixels below the headphone row, and each control is 100 x 20.
  display.placeBelow(ids::kHeadphoneState, ids::kBrakeSlider, 120, 20, 100, 20);
  display.placeBelow(ids::kMicrophoneState, ids::kBrakeSlider, 120, 50, 100, 20);
}

}  // namespace tester
