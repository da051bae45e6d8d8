/*
 * Runs one calibration on the linked controller. A start phase repeats the start command until the
 * reply status shows acceptance. A watch phase then polls the state command about once a second
 * until a final status. Model differences live in ModelRules: commands, acceptance value, pause
 * before each fetch and the meaning of status 1. Every pause goes through StopSignal, so a stop
 * request ends the run at its next pause and overrides whatever outcome was reached.
 */
#include "tester/xinput_window/calibration_run.h"

namespace xinput {

namespace {

constexpr std::uint32_t kStartReplyPauseMs = 15;  // 0x0135 model only
constexpr std::uint32_t kWatchStartPauseMs = 50;
constexpr std::uint32_t kWatchIntervalMs = 1000;

struct ModelRules {
  std::uint8_t startCommand;
  std::uint8_t startAccepted;
  std::uint8_t stateCommand;
  std::uint32_t replyPauseMs;
  bool reportsAlreadyCalibrated;
};

ModelRules RulesOf(CalibrationModel model) {
  if (model == CalibrationModel::Model0135) {
    return {command::kStartCalibration0135, status::kCalibrated, command::kCalibrationState0135,
            kStartReplyPauseMs, false};
  }
  // The 0x0137 model gets no pause before fetching because its FetchReply already waits for the
  // next input report. For this model, status 1 means already calibrated.
  return {command::kStartCalibration0137, status::kAccepted, command::kStateAndVersion0137, 0,
          true};
}

const char* OutcomeText(CalibrationOutcome outcome) {
  switch (outcome) {
    case CalibrationOutcome::Success:
      return text::kSucceeded;
    case CalibrationOutcome::AlreadyCalibrated:
      return text::kAlreadyCalibrated;
    case CalibrationOutcome::KeyboardMouseMode:
      return text::kKeyboardMouseMode;
    case CalibrationOutcome::Failure:
    case CalibrationOutcome::TransferFailed:
      return text::kFailed;
    case CalibrationOutcome::Stopped:
      break;
  }
  return nullptr;
}

// Sends the start command until the controller accepts it.
CalibrationOutcome StartPhase(CalibrationLink& link, const ModelRules& rules, StopSignal& stop,
                              bool& accepted) {
  accepted = false;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    // Each attempt sends the command anew. A reply with another status only uses up one of
    // kStartAttempts attempts, while a failed transfer ends the phase.
    if (!link.SendCommand(rules.startCommand)) return CalibrationOutcome::TransferFailed;
    if (rules.replyPauseMs > 0 && !stop.pauseMs(rules.replyPauseMs)) {
      return CalibrationOutcome::Stopped;
    }
    std::optional<ReplyReport> reply = link.FetchReply();
    if (!reply) return CalibrationOutcome::TransferFailed;
    if (reply->status == rules.startAccepted) {
      accepted = true;
      return CalibrationOutcome::Success;
    }
  }
  return CalibrationOutcome::Failure;
}

CalibrationOutcome WatchPhase(CalibrationLink& link, XInputWindowView& view,
                              const ModelRules& rules, StopSignal& stop) {
  if (!stop.pauseMs(kWatchStartPauseMs)) return CalibrationOutcome::Stopped;
  int polls = 0;
  if (!link.SendCommand(rules.stateCommand)) return CalibrationOutcome::TransferFailed;
  for (;;) {
    if (rules.replyPauseMs > 0 && !stop.pauseMs(rules.replyPauseMs)) {
      return CalibrationOutcome::Stopped;
    }
    std::optional<ReplyReport> reply = link.FetchReply();
    if (!reply) return CalibrationOutcome::TransferFailed;
    switch (reply->status) {
      case status::kNotCalibrated:
      case status::kFailed:
        return CalibrationOutcome::Failure;
      case status::kSucceeded:
        return CalibrationOutcome::Success;
      case status::kWrongMode:
        return CalibrationOutcome::KeyboardMouseMode;
      // For the 0x0135 model, status 1 is also the start acknowledgement, so it is read as still
      // waiting, not as already calibrated.
      case status::kCalibrated:
        if (rules.reportsAlreadyCalibrated) return CalibrationOutcome::AlreadyCalibrated;
        break;
      case status::kRunning:
        view.setText(control::kCalibrationStatus, text::kRunning);
        break;
      default:
        break;  // unknown values: keep waiting
    }
    // A poll that reached no final status counts toward kWatchPolls. When the limit is reached the
    // run is a failure, and no further command is sent.
    if (++polls >= kWatchPolls) return CalibrationOutcome::Failure;
    if (!stop.pauseMs(kWatchIntervalMs)) return CalibrationOutcome::Stopped;
    if (!link.SendCommand(rules.stateCommand)) return CalibrationOutcome::TransferFailed;
  }
}

}  // namespace

CalibrationOutcome CalibrationRun(CalibrationLink& link, XInputWindowView& view, StopSignal& stop) {
  std::optional<CalibrationModel> model = link.model();
  CalibrationOutcome outcome = CalibrationOutcome::TransferFailed;
  if (model) {
    const ModelRules rules = RulesOf(*model);
    bool accepted = false;
    outcome = StartPhase(link, rules, stop, accepted);
    if (accepted) outcome = WatchPhase(link, view, rules, stop);
  }
  // Checked after both phases, so a stop that arrived during the last transfer still wins. Stopped
  // has no text, so the status and the button are left untouched.
  if (stop.stopRequested()) outcome = CalibrationOutcome::Stopped;
  if (const char* text = OutcomeText(outcome)) {
    // A failed transfer is shown as a failure too, so the operator can try
    // again instead of facing a button that stays disabled.
    view.setText(control::kCalibrationStatus, text);
    view.setEnabled(control::kCalibrateButton, true);
  }
  return outcome;
}

}  // namespace xinput
