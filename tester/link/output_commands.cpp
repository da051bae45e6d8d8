/*
 * Builds and writes the controller's output reports from the current input report and the colour
 * sliders, and sends the sleep request. DrivePs4Outputs and DrivePs3Outputs run on each worker
 * cycle: while a trigger is held they drive rumble and colour or LEDs. The rumbleActive and
 * ledActive flags make one zeroing report follow a release. Both write through the shared
 * outReport buffer, which is zero-filled to the family's length before each write.
 * SendSleepRequest runs on the window thread and takes deviceMutex before touching the device.
 */
#include "tester/link/output_commands.h"

#include <algorithm>
#include <cstdio>

#include "tester/link/control_ids.h"

namespace tester {

namespace {

// Report lengths: 32 bytes for Ps4Style and 9 for Ps3Style; each writer clears exactly that many
// bytes of outReport.
constexpr std::size_t kPs4OutputLength = 32;
constexpr std::size_t kPs3OutputLength = 9;
// The string index that SendSleepRequest asks for, and how many times it asks.
constexpr int kSleepStringIndex = 248;
constexpr int kSleepRequests = 5;

bool has(const ControllerLink& link, CapabilityFlags flag) {
  return HasCapability(link.capabilities.load(std::memory_order_relaxed), flag);
}

// bytesWritten keeps the count the device reported for the last write.
void write(ControllerLink& link, std::size_t length) {
  std::size_t written = 0;
  link.device->writeOutputReport(link.outReport.data(), length, &written);
  link.bytesWritten = static_cast<std::uint32_t>(written);
}

// 05 03 00 00, motors, colour, then zeros up to byte 31.
void writePs4(ControllerLink& link, std::uint8_t rightMotor, std::uint8_t leftMotor,
              std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  auto& out = link.outReport;
  // Cleared first because every write reuses outReport, so bytes from the previous report never
  // carry over.
  std::fill(out.begin(), out.begin() + kPs4OutputLength, 0);
  out[0] = 0x05;
  out[1] = 0x03;
  // Byte 4 takes rightMotor and byte 5 leftMotor; DrivePs4Outputs passes the right trigger as
  // rightMotor.
  out[4] = rightMotor;
  out[5] = leftMotor;
  out[6] = red;
  out[7] = green;
  out[8] = blue;
  write(link, kPs4OutputLength);
}

void writePs3(ControllerLink& link, std::uint8_t command, std::uint8_t byte3, std::uint8_t byte4,
              std::uint8_t byte5) {
  auto& out = link.outReport;
  std::fill(out.begin(), out.begin() + kPs3OutputLength, 0);
  // Byte 0 stays 0 and byte 2 is always 0x08; the callers use command 0x02 for rumble and 0x01 for
  // the LED nibble.
  out[1] = command;
  out[2] = 0x08;
  out[3] = byte3;
  out[4] = byte4;
  out[5] = byte5;
  write(link, kPs3OutputLength);
}

void moveColourSliders(Display& display, int red, int green, int blue) {
  display.setSliderPosition(ids::kRedSlider, red);
  display.setSliderPosition(ids::kGreenSlider, green);
  display.setSliderPosition(ids::kBlueSlider, blue);
}

void showNumber(Display& display, int controlId, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  display.setText(Window::Main, controlId, text);
}

}  // namespace

void DrivePs4Outputs(ControllerLink& link, Display& display) {
  if (!link.device) return;
  const std::uint8_t left = link.inReport[8];
  const std::uint8_t right = link.inReport[9];
  const bool light = has(link, CapabilityFlags::LightOutput);
  const bool rumble = has(link, CapabilityFlags::Rumble);

  // Example with both capabilities: left 200 and right 0 give red 200 and motors (0, 200); left
  // 100 and right 150 give only blue 150 and motors (150, 100). The colour sliders are disabled
  // and moved to show the colour being sent.
  if ((left != 0 || right != 0) && (light || rumble)) {
    display.setEnabled(ids::kRedSlider, false);
    display.setEnabled(ids::kGreenSlider, false);
    display.setEnabled(ids::kBlueSlider, false);
    link.rumbleActive = true;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    if (light) {
      if (left != 0 && right != 0) {
        blue = std::max(left, right);
      } else {
        red = left;
        green = right;
      }
    }
    moveColourSliders(display, red, green, blue);
    writePs4(link, rumble ? right : 0, rumble ? left : 0, red, green, blue);
  } else if (link.rumbleActive && (light || rumble)) {
    link.rumbleActive = false;
    display.setEnabled(ids::kGreenSlider, true);
    display.setEnabled(ids::kBlueSlider, true);
    if (light) display.setEnabled(ids::kRedSlider, true);
    moveColourSliders(display, 0, 0, 0);
    writePs4(link, 0, 0, 0, 0, 0);
  }

  // Reads the sliders back whether the operator or the code set them, and mirrors them in the
  // texts and the manual swatch.
  if (light) {
    link.sliderRed = display.sliderPosition(ids::kRedSlider);
    link.sliderGreen = display.sliderPosition(ids::kGreenSlider);
    link.sliderBlue = display.sliderPosition(ids::kBlueSlider);
    showNumber(display, ids::kRedText, link.sliderRed);
    showNumber(display, ids::kGreenText, link.sliderGreen);
    showNumber(display, ids::kBlueText, link.sliderBlue);
    display.setLamp(Window::Main, ids::kSwatchManual, static_cast<std::uint8_t>(link.sliderRed),
                    static_cast<std::uint8_t>(link.sliderGreen),
                    static_cast<std::uint8_t>(link.sliderBlue), kLampRaised);
  }

  // Colour is sent only while no trigger drives the outputs and only when it differs from what was
  // last sent, so a still slider causes no write.
  if (!link.rumbleActive && (link.sliderRed != link.sentRed || link.sliderGreen != link.sentGreen ||
                             link.sliderBlue != link.sentBlue)) {
    writePs4(link, 0, 0, static_cast<std::uint8_t>(link.sliderRed),
             static_cast<std::uint8_t>(link.sliderGreen),
             static_cast<std::uint8_t>(link.sliderBlue));
    link.sentRed = link.sliderRed;
    link.sentGreen = link.sliderGreen;
    link.sentBlue = link.sliderBlue;
  }
}

void DrivePs3Outputs(ControllerLink& link) {
  if (!link.device) return;
  // Bytes 18 and 19 are read as the triggers, and the low nibble of byte 1 as the face buttons.
  const std::uint8_t left = link.inReport[18];
  const std::uint8_t right = link.inReport[19];
  const std::uint8_t faces = link.inReport[1] & 0x0F;

  // Rumble sends command 0x02 with right, left and 0x32; after a release, one 0x02 report of zeros
  // follows.
  if ((left != 0 || right != 0) && has(link, CapabilityFlags::Rumble)) {
    link.rumbleActive = true;
    writePs3(link, 0x02, right, left, 0x32);
  } else if (link.rumbleActive) {
    link.rumbleActive = false;
    writePs3(link, 0x02, 0, 0, 0);
  }

  // The face nibble goes out unchanged as byte 3 of a 0x01 report (0x05 is sent as 0x05);
  // ledActive makes one zeroing 0x01 report follow a release.
  if (faces != 0 && has(link, CapabilityFlags::LightOutput)) {
    link.ledActive = true;
    writePs3(link, 0x01, faces, 0, 0);
  } else if (link.ledActive) {
    link.ledActive = false;
    writePs3(link, 0x01, 0, 0, 0);
  }
}

void SendSleepRequest(ControllerLink& link) {
  // Runs on the window thread: hold deviceMutex so the worker cannot close
  // the handle under us. The worker never holds it while it waits for a pad.
  std::lock_guard guard(link.deviceMutex);
  if (!link.device) return;
  std::array<std::uint8_t, kReportBufferSize> buffer{};
  // Asks five times for the string, 4 bytes each time, into a local buffer; the replies are not
  // examined.
  for (int i = 0; i < kSleepRequests; ++i) {
    link.device->getIndexedString(kSleepStringIndex, buffer.data(), 4);
  }
}

}  // namespace tester
