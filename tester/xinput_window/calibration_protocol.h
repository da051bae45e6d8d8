#pragma once

// The calibration and firmware-version commands of the maker's controllers:
// command frames, reply fields, status values and the texts they show.
// Pure functions, bytes in and values out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xinput {

enum class CalibrationModel {
  Model0135,  // 65-byte reports, set-output / get-input
  Model0137,  // 64-byte reports, set-output / read next input report
};

inline constexpr std::uint16_t kModel0135ProductId = 0x0135;
inline constexpr std::uint16_t kModel0137ProductId = 0x0137;

inline constexpr std::size_t ReportLength(CalibrationModel model) {
  return model == CalibrationModel::Model0135 ? 65 : 64;
}

namespace command {
inline constexpr std::uint8_t kVersion0135 = 0x10;
inline constexpr std::uint8_t kStartCalibration0135 = 0x30;
inline constexpr std::uint8_t kCalibrationState0135 = 0x31;
inline constexpr std::uint8_t kStateAndVersion0137 = 0x20;
inline constexpr std::uint8_t kStartCalibration0137 = 0xA0;
}  // namespace command

namespace status {
inline constexpr std::uint8_t kNotCalibrated = 0;
inline constexpr std::uint8_t kCalibrated = 1;  // from the 0x0135 model also "start accepted"
inline constexpr std::uint8_t kRunning = 2;
inline constexpr std::uint8_t kSucceeded = 3;
inline constexpr std::uint8_t kFailed = 4;
inline constexpr std::uint8_t kWrongMode = 5;
inline constexpr std::uint8_t kAccepted = 0xAA;
}  // namespace status

inline constexpr std::uint8_t kCommandReportId = 0x01;

// Output report: id 0x01, 0xA5, code, 0x5A, 0xFF - code, then zeros up to `length`.
std::vector<std::uint8_t> CommandReport(std::uint8_t code, std::size_t length);

// The bytes of an answer the window uses.
struct ReplyReport {
  std::uint8_t status = 0;                 // byte 8
  std::uint8_t version[4] = {0, 0, 0, 0};  // bytes 9..12
};

// nullopt when the buffer is too short to hold byte 12.
std::optional<ReplyReport> ParseReplyReport(const std::uint8_t* buffer, std::size_t length);

// Status text the start-up queries show, or nullopt for a status they leave
// alone (0..3 for the 0x0135 model, 0..5 for the 0x0137 model).
std::optional<std::string> StartupStatusText(CalibrationModel model, std::uint8_t statusValue);

// "X" h(v0) p(v1) "K" h(v2) p(v3): lower-case hex, and p adds a "0" below 10.
std::string FirmwareVersionText0135(const ReplyReport& reply);

// "%X.%02X" of the first two version bytes.
std::string FirmwareVersionText0137(const ReplyReport& reply);

namespace text {
inline constexpr char kNotCalibrated[] = "未校准";
inline constexpr char kCalibrated[] = "已校准";
inline constexpr char kRunning[] = "校准中...,请晃动摇杆和板机到最大值!";
inline constexpr char kSucceeded[] = "校准成功!";
inline constexpr char kFailed[] = "校准失败!";
inline constexpr char kWrongModeStartup[] = "设备模式不正确，请切换到Xinput手柄模式!";
inline constexpr char kAlreadyCalibrated[] = "已校准!";
inline constexpr char kKeyboardMouseMode[] = "键鼠模式下不能校准,请切换到Xinput手柄模式";
inline constexpr char kOpenFailed[] = "打开设备失败";
inline constexpr char kOpenFailedCaption[] = "prompt";
}  // namespace text

}  // namespace xinput
