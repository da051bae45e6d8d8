#pragma once

// The tester's string table.

#include <QString>

namespace tester::resources {

inline constexpr int kHelpMenuString = 101;

// The string with `id`, or an empty string when the table has none.
inline QString LoadString(int id) {
  if (id == kHelpMenuString) return QStringLiteral("&Help");
  return {};
}

}  // namespace tester::resources
