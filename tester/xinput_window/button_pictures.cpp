/*
 * Splits the XInput button word into four nibbles. From the nibbles it updates one picture control
 * per table row, and buttonSeen remembers which rows were ever held.
 */
#include "tester/xinput_window/button_pictures.h"

namespace xinput {

ButtonNibbles SplitButtonWord(std::uint16_t buttons) {
  ButtonNibbles nibbles{};
  for (std::size_t k = 0; k < nibbles.size(); ++k) {
    nibbles[k] = static_cast<std::uint8_t>((buttons >> (4 * k)) & 0xF);
  }
  return nibbles;
}

void ShowButtons(const ButtonNibbles& nibbles, ButtonSeenFlags& buttonSeen,
                 XInputWindowView& view) {
  std::uint16_t word = 0;
  for (std::size_t k = 0; k < nibbles.size(); ++k) {
    // Reassembles the word: nibbles {0, 1, 0, 1} give 0x1010, which lights the Start and A rows.
    word = static_cast<std::uint16_t>(word | ((nibbles[k] & 0xF) << (4 * k)));
  }
  for (std::size_t row = 0; row < ButtonPictureTable.size(); ++row) {
    const ButtonPictureRow& entry = ButtonPictureTable[row];
    if ((word & entry.mask) != 0) {
      view.setVisible(entry.controlId, true);
      view.setPicture(entry.controlId, entry.lit);
      buttonSeen[row] = 1;
    } else if (buttonSeen[row] != 0) {
      view.setPicture(entry.controlId, entry.seen);
    }
  }
}

}  // namespace xinput
