#pragma once

// The touchpad window's drawing surface: an off-screen picture of W x H
// pixels with the two drawing modes, "Draw Line" (traces that build up) and
// "Draw Point" (the current contacts over an edge-coverage test redrawn for
// every sample). Every operation locks the surface, so the poll worker can
// draw and clear while the window thread clears or paints it; no operation
// ever waits for the window thread. After each change the present hook runs
// on the calling thread (outside the lock) so the window can schedule a
// repaint.
//
// Touch units: x 0..1919, y 0..941; 2000 marks a contact that is not
// touching; an id byte with bit 7 set means not touching.

#include <QFont>
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "tester/link/display.h"

class QPainter;

namespace tester {

// Which parts of the edges and which corners "Draw Point" saw touched since
// the last clear.
struct EdgeMarks {
  // Corner order of `corners`.
  enum Corner : std::size_t { kTopLeft = 0, kBottomLeft = 1, kBottomRight = 2, kTopRight = 3 };

  std::array<std::uint8_t, 200> top{};
  std::array<std::uint8_t, 200> bottom{};
  std::array<std::uint8_t, 100> left{};
  std::array<std::uint8_t, 100> right{};
  std::array<std::uint8_t, 4> corners{};
};

struct CanvasPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// Touch units to pixels of a width x height surface: the last unit of each
// axis (1919, 941) maps to the last pixel, others to x * width / 1919 and
// y * height / 941, truncated.
CanvasPoint ScaleToCanvas(int x, int y, int width, int height);

inline constexpr QRgb kCanvasBackground = qRgb(10, 10, 10);
inline constexpr QRgb kContact1Colour = qRgb(255, 0, 0);
inline constexpr QRgb kContact2Colour = qRgb(255, 255, 0);
inline constexpr QRgb kCoverageColour = qRgb(0, 255, 0);

class TouchCanvas {
 public:
  using PresentHook = std::function<void()>;

  TouchCanvas();

  // Set before the surface is shared between threads.
  void setPresentHook(PresentHook hook) { present_ = std::move(hook); }
  void setLabelFont(const QFont& font) { labelFont_ = font; }

  // Creates the surface of width x height pixels, fills it with the
  // background, clears the edge marks and presents it.
  void SetUpCanvas(int width, int height);

  // Fills the surface with the background, clears the edge marks, presents.
  void ClearCanvas();

  // Ids each contact's current trace began with (0x80 = none); survive a clear.
  void SetLastIds(std::uint8_t id1, std::uint8_t id2);

  // "Draw Line": extends each touching contact's trace from its previous to
  // its current position (10-pixel pen along an edge, 2 otherwise); a contact
  // that was not touching one report earlier, or has a new id, starts a new
  // trace and draws nothing for this sample.
  void DrawLineTrace(const TouchSamples& samples);

  // "Draw Point": redraws the surface: the coverage marks in green, then each
  // touching contact at its current position, with its coordinates when
  // `showPointData` is set. Marks the edge cells and corners the contacts lie on.
  void DrawPointView(const TouchSamples& samples, bool showPointData);

  // ScaleToCanvas with this surface's size.
  CanvasPoint ScaleToCanvas(int x, int y) const;

  // Paints the surface with its top-left corner at (0, 0) of `painter`.
  void PaintTo(QPainter& painter) const;

  // Copies, for tests and screenshots.
  QImage Snapshot() const;
  EdgeMarks Marks() const;
  std::uint8_t LastId1() const;
  std::uint8_t LastId2() const;
  int Width() const;
  int Height() const;

 private:
  void FillLocked();
  void Present() const;

  mutable std::mutex mutex_;
  QImage image_;  // W x H
  EdgeMarks marks_;
  std::uint8_t lastId1_ = 0x80;
  std::uint8_t lastId2_ = 0x80;
  QFont labelFont_;
  PresentHook present_;
};

}  // namespace tester
