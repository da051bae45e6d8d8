/*
 * Builds the tester's main window as a DialogSpec in dialog units: a caption, a fixed size from
 * the header's constants, and one flat list of controls. Small helpers fix each control kind's
 * default style, such as read-only for fields or no ticks for sliders, so the list only gives ids,
 * positions and text. Controls are grouped by the part of the pad they show: shoulders, D-pad,
 * face buttons, sticks, touch area, triggers, ids, wheel axes, headset, PS3 LEDs and lightbar. The
 * order in the list sets the stacking order.
 */
#include "tester/resources/main_dialog.h"

namespace tester::resources {

namespace {

using dialog::ControlKind;
using dialog::ControlSpec;
using dialog::kNoId;

// An owner-drawn control whose text defaults to empty. It is used for the button lamps, the two
// stick areas and the touch area (both drawn with "+"), the numbered player LEDs and the lightbar
// swatches.
ControlSpec Lamp(int id, int x, int y, int width, int height, const char* text = "") {
  return {id, ControlKind::OwnerDrawn, x, y, width, height, QString::fromUtf8(text), dialog::None};
}

// Every field built here is read-only. An extra style is ORed in, which the id fields use to add
// UpperCase.
ControlSpec Field(int id, int x, int y, int width, int height, unsigned style = dialog::None) {
  return {id, ControlKind::Edit, x, y, width, height, {}, dialog::ReadOnly | style};
}

// A label with an explicit id and caller-chosen size, unlike Text. The face-button symbols,
// headset rows and colour-slider captions use it.
ControlSpec Label(int id, int x, int y, int width, int height, const char* text,
                  unsigned style = dialog::None) {
  return {id, ControlKind::Label, x, y, width, height, QString::fromUtf8(text), style};
}

// Shorthand for a label with no id and the fixed height of 8 used by single-line captions.
// Alignment is optional.
ControlSpec Text(int x, int y, int width, const char* text, unsigned style = dialog::None) {
  return Label(kNoId, x, y, width, 8, text, style);
}

// Group boxes take an id and a caption and no style. The list puts them first so the lamps and
// fields inside them are stacked above them.
ControlSpec Group(int id, int x, int y, int width, int height, const char* text) {
  return {id, ControlKind::GroupBox, x, y, width, height, QString::fromUtf8(text), dialog::None};
}

// Every slider here is built with NoTicks.
ControlSpec Slider(int id, int x, int y, int width, int height) {
  return {id, ControlKind::Slider, x, y, width, height, {}, dialog::NoTicks};
}

// A plain push button with no extra style, used by the two buttons at the bottom of the window.
ControlSpec Button(int id, int x, int y, int width, int height, const char* text) {
  return {id, ControlKind::Button, x, y, width, height, QString::fromUtf8(text), dialog::None};
}

}  // namespace

// The fields of each ControlSpec are given in order: id, kind, x, y, width, height, text, style.
// The trigger progress bar is written inline because no helper sets the Vertical and Smooth styles
// it needs.
dialog::DialogSpec MainDialog() {
  dialog::DialogSpec spec;
  spec.id = kMainDialogId;
  spec.caption = QStringLiteral("Zemrik Padtrion V1.37");
  spec.width = kMainDialogWidth;
  spec.height = kMainDialogHeight;
  spec.fontFamily = QStringLiteral("MS Sans Serif");
  spec.fontPointSize = 8;

  // Group boxes first, so the controls they frame lie above them.
  spec.controls = {
      Group(1136, 388, 150, 145, 148, "PS4 Lightbar"),
      Group(1137, 395, 162, 33, 28, "L2"),
      Group(1138, 440, 162, 33, 28, "R2"),
      Group(1139, 482, 162, 33, 28, "L2+R2"),
      Group(1149, 388, 96, 140, 44, "PS3 Channel LED"),
      Group(1079, 392, 106, 24, 29, "△"),
      Group(1081, 425, 106, 24, 29, "○"),
      Group(1080, 458, 106, 24, 29, "×"),
      Group(1082, 492, 106, 24, 29, "□"),

      // Connection and authentication.
      Lamp(1000, 256, 292, 17, 17),
      Lamp(1003, 50, 293, 32, 14),
      Field(1014, 282, 295, 93, 12),
      Field(1024, 88, 295, 60, 12),

      // Shoulder buttons.
      Lamp(1005, 43, 24, 17, 17),
      Text(27, 28, 14, "L1"),
      Lamp(1006, 42, 60, 17, 17),
      Text(26, 64, 14, "L2"),
      Lamp(1008, 312, 25, 17, 17),
      Text(332, 29, 14, "R1"),
      Lamp(1007, 312, 60, 17, 17),
      Text(332, 64, 14, "R2"),

      // D-pad.
      Lamp(1012, 42, 111, 17, 17),
      Text(62, 115, 20, "Up"),
      Lamp(1016, 42, 164, 17, 17),
      Text(62, 168, 22, "Down"),
      Lamp(1013, 12, 138, 17, 17),
      Text(9, 157, 24, "Left", dialog::AlignCenter),
      Lamp(1015, 74, 138, 17, 17),
      Text(70, 157, 26, "Right", dialog::AlignCenter),

      // Face buttons with their symbols underneath.
      Lamp(1001, 312, 111, 17, 17),
      Label(1075, 312, 129, 17, 9, "△", dialog::AlignCenter),
      Lamp(1009, 283, 138, 17, 17),
      Label(1076, 283, 156, 17, 9, "□", dialog::AlignCenter),
      Lamp(1010, 343, 138, 17, 17),
      Label(1078, 343, 156, 17, 9, "○", dialog::AlignCenter),
      Lamp(1021, 312, 164, 17, 17),
      Label(1077, 312, 182, 17, 9, "×", dialog::AlignCenter),

      // Middle buttons.
      Lamp(1019, 137, 138, 17, 17),
      Text(131, 157, 29, "Select", dialog::AlignCenter),
      Lamp(1011, 182, 138, 17, 17),
      Text(180, 157, 21, "PS", dialog::AlignCenter),
      Lamp(1020, 229, 138, 17, 17),
      Text(225, 157, 25, "Start", dialog::AlignCenter),
      Lamp(1025, 182, 13, 17, 17),

      // Sticks.
      Lamp(1022, 81, 202, 17, 17),
      Text(100, 206, 14, "L3"),
      Lamp(1023, 292, 205, 17, 17),
      Text(311, 209, 14, "R3"),
      Lamp(1002, 50, 227, 60, 56, "+"),
      Lamp(1004, 275, 228, 60, 56, "+"),
      Field(1031, 11, 255, 34, 14),
      Field(1032, 340, 255, 38, 12),

      // Touch area, its contact fields and corner fields.
      Lamp(1026, 110, 47, 157, 76, "+"),
      Text(115, 20, 17, "ID1:", dialog::AlignRight),
      Field(1059, 133, 18, 40, 12),
      Text(115, 35, 17, "P1:", dialog::AlignRight),
      Field(1042, 133, 33, 40, 12),
      Text(208, 20, 19, "ID2:", dialog::AlignRight),
      Field(1062, 228, 18, 40, 12),
      Text(208, 35, 19, "P2:", dialog::AlignRight),
      Field(1043, 228, 33, 40, 12),
      Field(1044, 99, 48, 11, 12),
      Field(1061, 99, 114, 11, 12),
      Field(1064, 268, 48, 11, 12),
      Field(1065, 268, 114, 11, 12),

      // Trigger or pressure value.
      {1017, ControlKind::Progress, 189, 191, 11, 92, {}, dialog::Vertical | dialog::Smooth},
      Text(172, 191, 16, "255", dialog::AlignRight),
      Text(172, 275, 16, "0", dialog::AlignRight),
      Field(1018, 209, 234, 40, 12),

      // Ids of the pad.
      Text(116, 232, 31, "VID: 0x", dialog::AlignRight),
      Field(1084, 148, 230, 24, 12, dialog::UpperCase),
      Text(116, 254, 31, "PID: 0x", dialog::AlignRight),
      Field(1088, 148, 252, 24, 12, dialog::UpperCase),
      Text(116, 273, 23, "TPV: ", dialog::AlignRight),
      Field(1089, 140, 271, 24, 12, dialog::UpperCase),

      // Wheel axes.
      Text(366, 25, 39, "Steering:", dialog::AlignRight),
      Slider(1048, 407, 22, 114, 15),
      Field(1049, 439, 11, 40, 12),
      Text(366, 52, 39, "Accel:", dialog::AlignRight),
      Slider(1047, 407, 49, 114, 15),
      Field(1050, 439, 38, 40, 12),
      Text(366, 77, 39, "Brake:", dialog::AlignRight),
      Slider(1046, 407, 74, 114, 15),
      Field(1051, 439, 63, 40, 12),
      Text(409, 13, 12, "0"),
      Text(494, 13, 27, "65535", dialog::AlignRight),
      Text(409, 40, 12, "0"),
      Text(494, 40, 27, "65535", dialog::AlignRight),
      Text(409, 65, 12, "0"),
      Text(494, 65, 27, "65535", dialog::AlignRight),

      // Headset jacks (placed under the brake slider at run time).
      Label(1132, 387, 101, 50, 10, "Headphone:"),
      Label(1133, 387, 119, 50, 10, "Microphone:"),
      Label(1134, 473, 101, 52, 10, "disconnect"),
      Label(1135, 473, 119, 52, 10, "disconnect"),

      // PS3 player LEDs.
      Lamp(1072, 397, 117, 14, 15, "4"),
      Lamp(1071, 430, 117, 14, 15, "3"),
      Lamp(1070, 463, 117, 14, 15, "2"),
      Lamp(1069, 497, 117, 14, 15, "1"),

      // Lightbar swatches and colour sliders.
      Lamp(1068, 400, 172, 23, 15),
      Lamp(1073, 445, 172, 23, 15),
      Lamp(1074, 487, 172, 23, 15),
      Lamp(1083, 399, 194, 110, 14),
      Label(1142, 391, 228, 24, 8, "Red:", dialog::AlignRight),
      Slider(1052, 417, 225, 102, 15),
      Field(1055, 445, 216, 40, 12),
      Label(1140, 419, 216, 12, 8, "0"),
      Label(1141, 497, 216, 20, 8, "255", dialog::AlignRight),
      Label(1143, 391, 253, 24, 8, "Green:", dialog::AlignRight),
      Slider(1054, 417, 250, 102, 15),
      Field(1056, 445, 241, 40, 12),
      Label(1145, 419, 241, 12, 8, "0"),
      Label(1146, 497, 241, 20, 8, "255", dialog::AlignRight),
      Label(1144, 391, 279, 24, 8, "Blue:", dialog::AlignRight),
      Slider(1053, 417, 276, 102, 15),
      Field(1057, 445, 267, 40, 12),
      Label(1147, 419, 267, 12, 8, "0"),
      Label(1148, 497, 267, 20, 8, "255", dialog::AlignRight),

      // Buttons.
      Button(1150, 160, 296, 42, 14, "XInput"),
      Button(1162, 206, 296, 42, 14, "Sleep"),

      Text(484, 306, 46, "2016/06/22", dialog::AlignRight),
  };
  return spec;
}

}  // namespace tester::resources
