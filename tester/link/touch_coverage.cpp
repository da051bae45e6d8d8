/*
 * Resets parts of the shared touch coverage record and provides its single instance.
 */
#include "tester/link/touch_coverage.h"

namespace tester {

namespace {

template <std::size_t N>
void clearAll(std::array<TouchCoverage::Byte, N>& bytes) {
  // Relaxed stores: each byte is cleared on its own, with no ordering against the other fields.
  for (auto& byte : bytes) byte.store(0, std::memory_order_relaxed);
}

}  // namespace

void TouchCoverage::clearCells() {
  clearAll(leftCells);
  clearAll(rightCells);
  clearAll(topCells);
  clearAll(bottomCells);
}

void TouchCoverage::clearCornerDone() {
  clearAll(cornerDone);
}

TouchCoverage& touchCoverage() {
  // A function-local static is built on the first call, and its initialisation is thread-safe
  // since C++11.
  static TouchCoverage coverage;
  return coverage;
}

}  // namespace tester
