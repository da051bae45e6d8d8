// render-desktop-icons: writes the programs' own icons into a hicolor icon
// theme tree at the sizes desktops look for, at build time.
//
//   render-desktop-icons OUTPUT_DIR FLASHORY_ICON_PNG
//
// The tester's icon is drawn by the tester's own code at every size; the
// upgrader's is an image of 64 pixels, so it is written at 64 and below only
// (the desktop scales the 64-pixel one up where it needs more).

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "tester/resources/app_icon.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool Write(const QImage& image, const QString& root, int size, const char* iconName) {
  const QString path = QStringLiteral("%1/hicolor/%2x%2/apps/%3.png")
                           .arg(root)
                           .arg(size)
                           .arg(QString::fromLatin1(iconName));
  if (!QDir().mkpath(QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size)) ||
      !image.save(path, "PNG")) {
    std::fprintf(stderr, "render-desktop-icons: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: render-desktop-icons OUTPUT_DIR FLASHORY_ICON_PNG\n");
    return 2;
  }
  // Drawing needs a GUI application but no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);

  QImage flashory(QString::fromLocal8Bit(argv[2]));
  if (flashory.isNull()) {
    std::fprintf(stderr, "render-desktop-icons: cannot read %s\n", argv[2]);
    return 1;
  }
  flashory = flashory.convertToFormat(QImage::Format_ARGB32);

  for (int size : kSizes) {
    const QImage tester = tester::resources::AppIconPixmap(size).toImage();
    if (!Write(tester, root, size, "com.zemrik.Tesvane")) return 1;
    if (size > flashory.width()) continue;
    const QImage scaled =
        flashory.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!Write(scaled, root, size, "com.zemrik.Flashory")) return 1;
  }
  return 0;
}
