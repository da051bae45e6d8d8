/*
 * Implements the XInput window's behaviour apart from the window itself. Initialisation lays out
 * the controls, resets the pad display and looks for the calibration device; without one it asks
 * the program to quit, otherwise it runs the start-up queries and starts the poller thread. Each
 * calibrate click starts its own calibration thread, kept in a list. Closing stops the display,
 * and the destructor stops and joins every thread.
 */
#include "tester/xinput_window/xinput_window_behaviour.h"

#include "tester/xinput_window/calibration_queries.h"

namespace xinput {

XInputWindowBehaviour::XInputWindowBehaviour(hid::Bus& bus, gamepad::Slots& slots,
                                             XInputWindowView& view)
    : bus_(bus), view_(view), display_(slots, view) {}

XInputWindowBehaviour::~XInputWindowBehaviour() {
  // Both stops are requested and reads are cancelled before any join, so the workers can return
  // while the joins below wait for them.
  display_.stop().requestStop();
  calibrationStop_.requestStop();
  link_.CancelReads();
  if (poller_.joinable()) poller_.join();
  for (std::thread& run : calibrationRuns_) {
    if (run.joinable()) run.join();
  }
}

void XInputWindowBehaviour::LayOutControls() {
  for (const ControlLayout& entry : kControlLayout) {
    if (entry.id == control::kPlayerList || entry.id == control::kUnusedButton) continue;
    view_.setGeometry(entry.id, entry.rect);
  }
}

bool XInputWindowBehaviour::OnInitDialog() {
  const std::vector<ModelEntry> modelList = DefaultModelList();
  display_.InitialiseFields();
  LayOutControls();
  display_.ResetPadDisplay();

  if (!link_.FindCalibrationDevice(bus_, modelList)) {
    view_.messageBox(text::kOpenFailed, text::kOpenFailedCaption);
    view_.quitApplication(0);
    return false;
  }
  // For Model0137 one call fetches state and version together; other models query calibration
  // state and firmware version separately.
  if (link_.model() == CalibrationModel::Model0137) {
    QueryStateAndVersion(link_, view_);
  } else {
    QueryCalibrationState(link_, view_);
    QueryFirmwareVersion(link_, view_);
  }
  // The poller starts only after the start-up queries have returned; the destructor joins it.
  poller_ = std::thread([this] { display_.XInputPoller(); });
  return true;
}

void XInputWindowBehaviour::OnPlayerSelected(int selection) {
  display_.SelectPlayer(selection);
}

void XInputWindowBehaviour::OnCalibrateClicked() {
  // The button is disabled before the run starts, so a run that ends at once
  // cannot have its "enabled again" overtaken by this disable.
  view_.setText(control::kCalibrationStatus, "");
  view_.setEnabled(control::kCalibrateButton, false);
  calibrationRuns_.emplace_back([this] { CalibrationRun(link_, view_, calibrationStop_); });
}

void XInputWindowBehaviour::OnClose() {
  display_.stop().requestStop();
  if (closedNotice_) closedNotice_();
}

}  // namespace xinput
