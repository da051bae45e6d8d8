#pragma once

// Icon 128 of the tester: a game pad, drawn at any size.

#include <QIcon>

namespace tester::resources {

inline constexpr int kAppIconId = 128;

QIcon AppIcon();

}  // namespace tester::resources
