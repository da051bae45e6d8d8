/*
 * Builds command frames and extracts the status and version bytes from replies. It then turns
 * those bytes into the status and firmware-version texts.
 */
#include "tester/xinput_window/calibration_protocol.h"

#include <cstdio>

namespace xinput {

std::vector<std::uint8_t> CommandReport(std::uint8_t code, std::size_t length) {
  std::vector<std::uint8_t> report(length, 0);
  const std::uint8_t header[] = {kCommandReportId, 0xA5, code, 0x5A,
                                 static_cast<std::uint8_t>(0xFF - code)};
  // A length under 5 truncates the header. Code 0x31 gives 01 A5 31 5A CE followed by zeros.
  for (std::size_t i = 0; i < sizeof header && i < length; ++i) report[i] = header[i];
  return report;
}

std::optional<ReplyReport> ParseReplyReport(const std::uint8_t* buffer, std::size_t length) {
  // Byte 12 is the last version byte, so 13 bytes is the least accepted.
  if (buffer == nullptr || length < 13) return std::nullopt;
  ReplyReport reply;
  reply.status = buffer[8];
  for (int i = 0; i < 4; ++i) reply.version[i] = buffer[9 + i];
  return reply;
}

std::optional<std::string> StartupStatusText(CalibrationModel model, std::uint8_t statusValue) {
  switch (statusValue) {
    case status::kNotCalibrated:
      return text::kNotCalibrated;
    case status::kCalibrated:
      return text::kCalibrated;
    case status::kRunning:
      return text::kRunning;
    case status::kSucceeded:
      return text::kSucceeded;
    case status::kFailed:
      // Statuses 4 and 5 have texts only for the 0x0137 model. For 0x0135 they, like any unknown
      // value, leave the text alone.
      if (model == CalibrationModel::Model0137) return text::kFailed;
      return std::nullopt;
    case status::kWrongMode:
      if (model == CalibrationModel::Model0137) return text::kWrongModeStartup;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

namespace {

std::string Hex(std::uint8_t value) {
  char digits[4];
  // Four chars hold the at most two hex digits of a byte plus the terminator.
  std::snprintf(digits, sizeof digits, "%x", value);
  return digits;
}

// Pads below 10, not below 16: 0x0A..0x0F stay one digit.
std::string PaddedHex(std::uint8_t value) {
  return value < 10 ? "0" + Hex(value) : Hex(value);
}

}  // namespace

// Version bytes {1, 5, 2, 0x0C} give "X1" + "05" + "K2" + "c", that is X105K2c.
std::string FirmwareVersionText0135(const ReplyReport& reply) {
  return "X" + Hex(reply.version[0]) + PaddedHex(reply.version[1]) + "K" + Hex(reply.version[2]) +
         PaddedHex(reply.version[3]);
}

std::string FirmwareVersionText0137(const ReplyReport& reply) {
  char text[16];
  // Bytes {1, 0x0A} give "1.0A".
  std::snprintf(text, sizeof text, "%X.%02X", reply.version[0], reply.version[1]);
  return text;
}

}  // namespace xinput
