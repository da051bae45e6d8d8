/*
 * Gives every control the link touches a numeric id, which is passed with a Window to Display
 * calls such as setText and setLamp. Ids are unique only within one window: the touchpad window
 * reuses 1002, 1003 and 1015..1018 with meanings unrelated to the main window's, so an id is only
 * meaningful together with its window.
 */
#pragma once

// Control ids of the main window (dialog 102) and of the touchpad window that
// the link shows its state on. Each control's objectName is this number.

namespace tester::ids {

// Main window: lamps.
inline constexpr int kConnectionLamp = 1000;
// setAuthLamp writes both the text ("testing", "OK", "NG") and the colour of this one control.
inline constexpr int kAuthLamp = 1003;
inline constexpr int kLampL1 = 1005;
inline constexpr int kLampL2 = 1006;
// The R1 and R2 numbers run opposite to the L1 and L2 ones; keep each name tied to the number
// shown here.
inline constexpr int kLampR1 = 1008;
inline constexpr int kLampR2 = 1007;
inline constexpr int kLampL3 = 1022;
inline constexpr int kLampR3 = 1023;
inline constexpr int kLampUp = 1012;
inline constexpr int kLampDown = 1016;
inline constexpr int kLampLeft = 1013;
inline constexpr int kLampRight = 1015;
inline constexpr int kLampTriangle = 1001;
inline constexpr int kLampSquare = 1009;
inline constexpr int kLampCircle = 1010;
inline constexpr int kLampCross = 1021;
inline constexpr int kLampSelect = 1019;
inline constexpr int kLampStart = 1020;
inline constexpr int kLampPs = 1011;
inline constexpr int kLampTouchClick = 1025;
inline constexpr int kLeftStickLamp = 1002;
inline constexpr int kRightStickLamp = 1004;
inline constexpr int kTouchAreaLamp = 1026;
inline constexpr int kSwatchL2 = 1068;
inline constexpr int kSwatchR2 = 1073;
inline constexpr int kSwatchBoth = 1074;
inline constexpr int kSwatchManual = 1083;
inline constexpr int kLed1 = 1069;
inline constexpr int kLed2 = 1070;
inline constexpr int kLed3 = 1071;
inline constexpr int kLed4 = 1072;

// Main window: fields, bars and sliders.
inline constexpr int kTriggerBar = 1017;
inline constexpr int kTriggerValue = 1018;
inline constexpr int kStatusText = 1014;
// StartChecks sets this label to "Auth Chip Status".
inline constexpr int kAuthLabel = 1024;
inline constexpr int kLeftStickText = 1031;
inline constexpr int kRightStickText = 1032;
inline constexpr int kTouchId1 = 1059;
inline constexpr int kTouchPos1 = 1042;
inline constexpr int kTouchId2 = 1062;
inline constexpr int kTouchPos2 = 1043;
inline constexpr int kCornerTopLeft = 1044;
inline constexpr int kCornerBottomLeft = 1061;
inline constexpr int kCornerTopRight = 1064;
inline constexpr int kCornerBottomRight = 1065;
inline constexpr int kSteeringSlider = 1048;
inline constexpr int kAccelSlider = 1047;
inline constexpr int kBrakeSlider = 1046;
inline constexpr int kSteeringText = 1049;
inline constexpr int kAccelText = 1050;
inline constexpr int kBrakeText = 1051;
inline constexpr int kRedSlider = 1052;
inline constexpr int kGreenSlider = 1054;
inline constexpr int kBlueSlider = 1053;
inline constexpr int kRedText = 1055;
inline constexpr int kGreenText = 1056;
inline constexpr int kBlueText = 1057;
inline constexpr int kVendorIdText = 1084;
inline constexpr int kProductIdText = 1088;
// Shows "[XX]" with the TPV code in hex, "NULL" when the query is skipped, or "Err" after the
// retry limit.
inline constexpr int kTpvText = 1089;

// Main window: labels and groups shown, hidden or rewritten.
inline constexpr int kSymbolTriangle = 1075;
inline constexpr int kSymbolSquare = 1076;
inline constexpr int kSymbolCross = 1077;
inline constexpr int kSymbolCircle = 1078;
inline constexpr int kLedBoxTriangle = 1079;
inline constexpr int kLedBoxCross = 1080;
inline constexpr int kLedBoxCircle = 1081;
inline constexpr int kLedBoxSquare = 1082;
inline constexpr int kHeadphoneLabel = 1132;
inline constexpr int kMicrophoneLabel = 1133;
inline constexpr int kHeadphoneState = 1134;
inline constexpr int kMicrophoneState = 1135;
// The group spans 1136 through 1148 inclusive, thirteen ids; kLightbarLast marks its end, so a
// loop over the group should include it.
inline constexpr int kLightbarGroup = 1136;  // first of 1136..1148
inline constexpr int kLightbarLast = 1148;
inline constexpr int kPs3LedGroup = 1149;

// Touchpad window.
inline constexpr int kTouchWindowLamp = 1003;
inline constexpr int kTouchWindowClickLamp = 1002;
inline constexpr int kTouchWindowStatus = 1094;
// These four reuse the main window's kLampRight, kLampDown, kTriggerBar and kTriggerValue numbers.
inline constexpr int kTouchWindowId1 = 1015;
inline constexpr int kTouchWindowPos1 = 1016;
inline constexpr int kTouchWindowId2 = 1017;
inline constexpr int kTouchWindowPos2 = 1018;

}  // namespace tester::ids
