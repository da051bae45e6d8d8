#pragma once

// The program-wide record of the touchpad edge and corner test. The lamp that
// paints the touch area fills it on the window thread; the live display reads
// cornerDone and clears it from the poll worker. Every field is a single
// atomic byte, so no lock is needed and no byte is ever torn.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tester {

// Corner indexes of cornerNow, cornerHits, cornerDone (and of a lamp's cornerSeen).
enum Corner : std::size_t {
  kTopLeft = 0,
  kBottomLeft = 1,
  kTopRight = 2,
  kBottomRight = 3,
};

inline constexpr std::size_t kCornerCount = 4;
inline constexpr std::size_t kSideCellCount = 8;  // left and right edges, 117 units a cell
inline constexpr std::size_t kTopCellCount = 16;  // top and bottom edges, 120 units a cell

struct TouchCoverage {
  using Byte = std::atomic<std::uint8_t>;

  std::array<Byte, kCornerCount> cornerNow{};   // contact in the corner in the current paint
  std::array<Byte, kCornerCount> cornerHits{};  // counted paints since the last completion, 0..3
  std::array<Byte, kCornerCount> cornerDone{};  // corner completed
  std::array<Byte, kSideCellCount> leftCells{};
  std::array<Byte, kSideCellCount> rightCells{};
  std::array<Byte, kTopCellCount> topCells{};
  std::array<Byte, kTopCellCount> bottomCells{};

  // Clears the four edges' cells (not the corner counters or flags).
  void clearCells();
  // Clears the four cornerDone flags.
  void clearCornerDone();
};

// The one record of the program.
TouchCoverage& touchCoverage();

}  // namespace tester
