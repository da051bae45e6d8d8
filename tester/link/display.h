#pragma once

// What the controller link shows, as a small set of calls keyed by control id
// (the numeric ids of dialog 102, the main window, and of the touchpad window)
// plus the few calls of the touchpad window. The poll worker calls it for every
// report, so an implementation must not wait for the window thread: the Qt
// side keeps the latest value per control and applies the changes in order on
// the window thread. Calls for a touchpad window that does not exist are
// ignored by implementations; the link checks touchWindowExists() first anyway.

#include <cstdint>
#include <string_view>

namespace tester {

enum class Window : std::uint8_t {
  Main,      // dialog 102
  Touchpad,  // the touchpad window (dialog 130)
};

// Lamp modes of setLamp: 0 raised and filled, 1 pushed and filled; 3 (or any
// value 3..254) forces a repaint and paints a raised face without fill.
inline constexpr std::uint8_t kLampRaised = 0;
inline constexpr std::uint8_t kLampPushed = 1;
inline constexpr std::uint8_t kLampRedraw = 3;

// A position carried by a lamp: stick bytes (0..255) on the stick lamps 1002
// and 1004, touch units on the touch area 1026 (2000 for a missing contact).
struct LampPoint {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const LampPoint&, const LampPoint&) = default;
};

struct LampPoints {
  LampPoint point1;
  LampPoint point2;
  friend bool operator==(const LampPoints&, const LampPoints&) = default;
};

// One pair of touch samples for the touchpad window: previous and current
// position of each contact in touch units (2000 = not touching) and the
// contacts' id bytes (bit 7 set = not touching).
struct TouchSamples {
  std::int32_t previous1X = 0;
  std::int32_t previous1Y = 0;
  std::int32_t current1X = 0;
  std::int32_t current1Y = 0;
  std::int32_t previous2X = 0;
  std::int32_t previous2Y = 0;
  std::int32_t current2X = 0;
  std::int32_t current2Y = 0;
  std::uint8_t id1 = 0x80;
  std::uint8_t id2 = 0x80;
  friend bool operator==(const TouchSamples&, const TouchSamples&) = default;
};

class Display {
 public:
  virtual ~Display() = default;

  // --- Generic calls keyed by control id ---

  // Sets the text of a control (edit, label or lamp caption). UTF-8; the view
  // is only valid for the duration of the call.
  virtual void setText(Window window, int controlId, std::string_view text) = 0;

  // SetLamp(red, green, blue, mode) of the lamp `controlId`: the lamp repaints
  // only when colour or mode differ from what it holds, except that mode 3
  // always repaints (it is stored as 255).
  virtual void setLamp(Window window, int controlId, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue, std::uint8_t mode) = 0;

  // Stores the positions a main-window lamp draws (stick lamps use point1,
  // the touch area both). Takes effect at the lamp's next repaint; the link
  // follows it with setLamp(..., kLampRedraw).
  virtual void setLampPoints(int controlId, LampPoints points) = 0;

  // The positions last stored with setLampPoints (what the lamp holds).
  virtual LampPoints lampPoints(int controlId) = 0;

  // Clears the four cornerSeen bytes of the main-window lamp `controlId`.
  virtual void clearCornerSeen(int controlId) = 0;

  // Slider range, position (the thumb moves and repaints) and read-back. The
  // read-back returns the latest position, whether the operator or
  // setSliderPosition put it there; it never waits for the window thread.
  virtual void setSliderRange(int controlId, int minimum, int maximum) = 0;
  virtual void setSliderPosition(int controlId, int position) = 0;
  virtual int sliderPosition(int controlId) = 0;

  // Enables or disables a main-window control (the colour sliders).
  virtual void setEnabled(int controlId, bool enabled) = 0;

  // Moves the progress bar `controlId` (range 0..255, set by the window).
  virtual void setProgress(int controlId, int value) = 0;

  // Shows or hides a main-window control.
  virtual void setVisible(int controlId, bool visible) = 0;

  // Places a main-window control at (anchor.left + dx, anchor.bottom + dy),
  // with anchor the rectangle of `anchorId` in client coordinates, sized
  // width x height pixels, and repaints it (the headset labels under 1046).
  virtual void placeBelow(int controlId, int anchorId, int dx, int dy, int width, int height) = 0;

  // --- The touchpad window ---

  // True once the touchpad window has been created (it is never destroyed).
  virtual bool touchWindowExists() = 0;

  // The window's touchActive byte: set while the link may feed it samples.
  virtual bool touchActive() = 0;
  virtual void setTouchActive(bool active) = 0;

  // The window's contact1Down and contact2Down bytes (red id/position texts).
  virtual void setContactsDown(bool contact1Down, bool contact2Down) = 0;

  // Hides the touchpad window (a Ps3Style pad connected).
  virtual void hideTouchWindow() = 0;

  // ClearCanvas: empties the drawing surface and its coverage marks.
  virtual void clearCanvas() = 0;

  // AddTouchSamples: draws one pair of samples in the window's current mode.
  virtual void addTouchSamples(const TouchSamples& samples) = 0;
};

}  // namespace tester
