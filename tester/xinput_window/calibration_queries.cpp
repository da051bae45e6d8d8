/*
 * Runs the one-shot start-up queries. Each sends one command over the link, reads the reply and
 * writes the window's status or version text.
 */
#include "tester/xinput_window/calibration_queries.h"

#include "platform/timing.h"

namespace xinput {

namespace {
constexpr std::uint32_t kReplyPauseMs = 5;
}

bool QueryCalibrationState(CalibrationLink& link, XInputWindowView& view) {
  if (!link.hasDevice()) return false;
  if (!link.SendCommand(command::kCalibrationState0135)) return false;
  // The 0x0135 model is given 5 ms before its reply is fetched. The 0x0137 query fetches at once,
  // since its FetchReply waits up to a second for the report.
  timing::sleepMs(kReplyPauseMs);
  std::optional<ReplyReport> reply = link.FetchReply();
  if (!reply) return false;
  if (std::optional<std::string> text =
          StartupStatusText(CalibrationModel::Model0135, reply->status)) {
    view.setText(control::kCalibrationStatus, *text);
  }
  return true;
}

bool QueryFirmwareVersion(CalibrationLink& link, XInputWindowView& view) {
  if (!link.hasDevice()) return false;
  if (!link.SendCommand(command::kVersion0135)) return false;
  timing::sleepMs(kReplyPauseMs);
  // The command goes out once. Replies are then fetched, with 5 ms after each, until one carries
  // 0xAA in byte 8; after 20 fetches without it the query returns false.
  for (int fetch = 0; fetch < kVersionFetchLimit; ++fetch) {
    std::optional<ReplyReport> reply = link.FetchReply();
    if (!reply) return false;
    timing::sleepMs(kReplyPauseMs);
    if (reply->status == status::kAccepted) {
      view.setText(control::kVersionText, FirmwareVersionText0135(*reply));
      return true;
    }
  }
  return false;
}

bool QueryStateAndVersion(CalibrationLink& link, XInputWindowView& view) {
  if (!link.hasDevice()) return false;
  if (!link.SendCommand(command::kStateAndVersion0137)) return false;
  std::optional<ReplyReport> reply = link.FetchReply();
  if (!reply) return false;
  if (std::optional<std::string> text =
          StartupStatusText(CalibrationModel::Model0137, reply->status)) {
    view.setText(control::kCalibrationStatus, *text);
  }
  view.setText(control::kVersionText, FirmwareVersionText0137(*reply));
  return true;
}

}  // namespace xinput
