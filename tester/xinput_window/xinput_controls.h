#pragma once

// Control ids, picture ids and the pixel layout of the XInput test window.

#include <array>
#include <cstdint>

namespace xinput {

// A rectangle in client pixels; right and bottom are exclusive edges.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int left() const { return x; }
  int top() const { return y; }
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool operator==(const Rect&) const = default;
};

namespace control {
inline constexpr int kPlayerList = 1156;
inline constexpr int kLeftStickArea = 1117;
inline constexpr int kLeftStickMarker = 1118;
inline constexpr int kLeftStickText = 1119;
inline constexpr int kRightStickArea = 1120;
inline constexpr int kRightStickMarker = 1122;
inline constexpr int kRightStickText = 1121;
inline constexpr int kLeftTriggerBar = 1017;
inline constexpr int kLeftTriggerText = 1130;
inline constexpr int kRightTriggerBar = 1018;
inline constexpr int kRightTriggerText = 1131;
inline constexpr int kButtonA = 1116;
inline constexpr int kButtonB = 1114;
inline constexpr int kButtonX = 1115;
inline constexpr int kButtonY = 1110;
inline constexpr int kLeftShoulder = 1124;
inline constexpr int kRightShoulder = 1125;
inline constexpr int kBack = 1128;
inline constexpr int kStart = 1129;
inline constexpr int kDpadUp = 1113;
inline constexpr int kDpadLeft = 1111;
inline constexpr int kDpadDown = 1112;
inline constexpr int kDpadRight = 1099;
inline constexpr int kLeftStickClick = 1123;
inline constexpr int kRightStickClick = 1132;
inline constexpr int kCalibrationLabel = 1166;
inline constexpr int kCalibrationStatus = 1164;
inline constexpr int kVersionLabel = 1167;
inline constexpr int kVersionText = 1165;
inline constexpr int kCalibrateButton = 1163;
inline constexpr int kDeviceStateText = 1103;
inline constexpr int kUnusedButton = 1000;
}  // namespace control

// Bitmap resource ids of the tester's pad pictures.
enum class PictureId : int {
  Connected = 137,
  LitA = 138,
  LitB = 139,
  LitX = 140,
  LitY = 141,
  LitBack = 142,
  LitDpadDown = 143,
  LitLeftShoulder = 144,
  LitDpadLeft = 145,
  LitRightShoulder = 146,
  LitDpadRight = 147,
  LitStart = 148,
  LitDpadUp = 149,
  StickArea = 151,
  SeenA = 153,
  SeenB = 154,
  SeenBack = 155,
  SeenDpadDown = 156,
  SeenLeftShoulder = 157,
  SeenDpadLeft = 158,
  StickClickSeen = 159,
  SeenRightShoulder = 160,
  SeenDpadRight = 161,
  SeenStart = 162,
  SeenDpadUp = 163,
  SeenX = 164,
  SeenY = 165,
  Disconnected = 166,
  StickClickLit = 171,
};

enum class ControlKind {
  Picture,      // shows a picture; starts hidden
  CentredText,  // static text, centred
  RightText,    // static text, right-aligned
  LeftText,     // static text, left-aligned
  VerticalBar,  // smooth vertical progress bar, 0..255
  PushButton,
  DropDownList,
  HiddenText,    // in the template, never shown
  HiddenButton,  // in the template, never shown
};

struct ControlLayout {
  int id;
  ControlKind kind;
  Rect rect;         // client pixels after LayOutControls
  const char* text;  // initial text, UTF-8
};

// Stick markers are made this size by LayOutControls.
inline constexpr int kMarkerSize = 7;

// Every control of the window with its pixel rectangle. The player list keeps
// its template position, and the unused button has no place of its own.
inline constexpr std::array<ControlLayout, 32> kControlLayout = {{
    {control::kPlayerList, ControlKind::DropDownList, {10, 10, 90, 24}, ""},
    {control::kLeftStickArea, ControlKind::Picture, {156, 73, 110, 110}, ""},
    {control::kLeftStickMarker, ControlKind::CentredText, {0, 0, kMarkerSize, kMarkerSize}, "+"},
    {control::kLeftStickText, ControlKind::CentredText, {153, 184, 120, 20}, ""},
    {control::kRightStickArea, ControlKind::Picture, {454, 192, 110, 110}, ""},
    {control::kRightStickMarker, ControlKind::CentredText, {0, 0, kMarkerSize, kMarkerSize}, "+"},
    {control::kRightStickText, ControlKind::CentredText, {451, 306, 120, 20}, ""},
    {control::kLeftTriggerBar, ControlKind::VerticalBar, {45, 160, 30, 120}, ""},
    {control::kLeftTriggerText, ControlKind::CentredText, {48, 281, 25, 20}, ""},
    {control::kRightTriggerBar, ControlKind::VerticalBar, {745, 160, 30, 120}, ""},
    {control::kRightTriggerText, ControlKind::CentredText, {748, 281, 25, 20}, ""},
    {control::kButtonA, ControlKind::Picture, {577, 168, 64, 64}, ""},
    {control::kButtonB, ControlKind::Picture, {628, 121, 64, 64}, ""},
    {control::kButtonX, ControlKind::Picture, {524, 114, 64, 64}, ""},
    {control::kButtonY, ControlKind::Picture, {577, 71, 64, 64}, ""},
    {control::kLeftShoulder, ControlKind::Picture, {166, 25, 110, 40}, ""},
    {control::kRightShoulder, ControlKind::Picture, {548, 31, 110, 40}, ""},
    {control::kBack, ControlKind::Picture, {322, 103, 40, 40}, ""},
    {control::kStart, ControlKind::Picture, {465, 103, 40, 40}, ""},
    {control::kDpadUp, ControlKind::Picture, {292, 188, 40, 40}, ""},
    {control::kDpadLeft, ControlKind::Picture, {255, 223, 40, 40}, ""},
    {control::kDpadDown, ControlKind::Picture, {291, 261, 40, 40}, ""},
    {control::kDpadRight, ControlKind::Picture, {329, 224, 40, 40}, ""},
    {control::kLeftStickClick, ControlKind::Picture, {192, 104, 40, 40}, ""},
    {control::kRightStickClick, ControlKind::Picture, {489, 223, 40, 40}, ""},
    {control::kCalibrationLabel, ControlKind::RightText, {230, 410, 130, 18}, "校准状态:"},
    {control::kCalibrationStatus, ControlKind::LeftText, {364, 410, 412, 18}, ""},
    {control::kVersionLabel, ControlKind::RightText, {230, 437, 130, 18}, "固件版本:"},
    {control::kVersionText, ControlKind::LeftText, {364, 437, 220, 18}, ""},
    {control::kCalibrateButton, ControlKind::PushButton, {371, 468, 100, 32}, "开始校准"},
    {control::kDeviceStateText,
     ControlKind::HiddenText,
     {305, 430, 200, 20},
     "Device State: disconnect"},
    {control::kUnusedButton, ControlKind::HiddenButton, {0, 0, 0, 0}, "Button1"},
}};

// Rectangle of a control in the layout table (an empty one for unknown ids).
constexpr Rect LayoutRect(int controlId) {
  for (const ControlLayout& entry : kControlLayout) {
    if (entry.id == controlId) return entry.rect;
  }
  return Rect{};
}

}  // namespace xinput
