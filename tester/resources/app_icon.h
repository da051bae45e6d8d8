#pragma once

// Icon 128 of the tester: a game pad, drawn at any size.

#include <QIcon>
#include <QPixmap>

namespace tester::resources {

inline constexpr int kAppIconId = 128;

QIcon AppIcon();

// The same game pad drawn for one size (the desktop's icon theme takes it at
// several sizes).
QPixmap AppIconPixmap(int size);

}  // namespace tester::resources
