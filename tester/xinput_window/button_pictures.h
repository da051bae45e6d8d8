#pragma once

// Which picture control lights for which bit of the XInput button word, and
// the rule that turns held and seen buttons into pictures.

#include <array>
#include <cstdint>

#include "tester/xinput_window/xinput_controls.h"
#include "tester/xinput_window/xinput_window_view.h"

namespace xinput {

struct ButtonPictureRow {
  std::uint16_t mask;
  int controlId;
  PictureId lit;
  PictureId seen;
};

inline constexpr std::size_t kButtonRowCount = 14;

// Bits 0x0400 and 0x0800 of the word have no row: they are not shown.
inline constexpr std::array<ButtonPictureRow, kButtonRowCount> ButtonPictureTable = {{
    {0x0001, control::kDpadUp, PictureId::LitDpadUp, PictureId::SeenDpadUp},
    {0x0002, control::kDpadDown, PictureId::LitDpadDown, PictureId::SeenDpadDown},
    {0x0004, control::kDpadLeft, PictureId::LitDpadLeft, PictureId::SeenDpadLeft},
    {0x0008, control::kDpadRight, PictureId::LitDpadRight, PictureId::SeenDpadRight},
    {0x0010, control::kStart, PictureId::LitStart, PictureId::SeenStart},
    {0x0020, control::kBack, PictureId::LitBack, PictureId::SeenBack},
    {0x0040, control::kLeftStickClick, PictureId::StickClickLit, PictureId::StickClickSeen},
    {0x0080, control::kRightStickClick, PictureId::StickClickLit, PictureId::StickClickSeen},
    {0x0100, control::kLeftShoulder, PictureId::LitLeftShoulder, PictureId::SeenLeftShoulder},
    {0x0200, control::kRightShoulder, PictureId::LitRightShoulder, PictureId::SeenRightShoulder},
    {0x1000, control::kButtonA, PictureId::LitA, PictureId::SeenA},
    {0x2000, control::kButtonB, PictureId::LitB, PictureId::SeenB},
    {0x4000, control::kButtonX, PictureId::LitX, PictureId::SeenX},
    {0x8000, control::kButtonY, PictureId::LitY, PictureId::SeenY},
}};

// The button word split into four 4-bit groups: group k holds bits 4k..4k+3.
using ButtonNibbles = std::array<std::uint8_t, 4>;
using ButtonSeenFlags = std::array<std::uint8_t, kButtonRowCount>;

ButtonNibbles SplitButtonWord(std::uint16_t buttons);

// Held buttons: shown with their lit picture and marked seen. Released buttons
// that were seen get their seen picture; the others are left alone.
void ShowButtons(const ButtonNibbles& nibbles, ButtonSeenFlags& buttonSeen, XInputWindowView& view);

}  // namespace xinput
