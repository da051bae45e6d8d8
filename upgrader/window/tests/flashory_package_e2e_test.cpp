// End to end: flashory started through its own entry with --package FILE,
// on its real event loop, driven by real key events, reading only what the
// operator sees.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "upgrader/package/file_io.h"
#include "upgrader/package/package_file.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/FlashoryMain.h"

namespace upgrader {
namespace {

// What the operator saw while the program ran.
struct Seen {
  QStringList boxTexts;
  QStringList boxCaptions;
  QStringList otherWindows;  // titles of visible windows other than boxes
};
Seen* g_seen = nullptr;

// Installed in every QApplication the program makes: looks at the screen
// every 20 ms and answers a message box with the Return key, as the
// operator would.
void WatchTheScreen() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [] {
    if (g_seen == nullptr) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && qobject_cast<QMessageBox*>(widget) == nullptr &&
          !g_seen->otherWindows.contains(widget->windowTitle())) {
        g_seen->otherWindows.append(widget->windowTitle());
      }
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    g_seen->boxTexts.append(box->text());
    g_seen->boxCaptions.append(box->windowTitle());
    QTest::keyClick(box, Qt::Key_Return);
  });
  timer->start(20);
}
Q_COREAPP_STARTUP_FUNCTION(WatchTheScreen)

int RunFlashory(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return FlashoryMain(static_cast<int>(arguments.size()), argv.data());
}

// A package file whose IC image has two bytes of one page swapped: the
// page's byte sum (the checksum the controller reports) is unchanged, the
// image's MD5 digest is not. The file's own digest is right.
TEST(FlashoryPackageEndToEnd, DamagedPackageFileIsNamedAndNoWindowOpens) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const auto config = FindResource("ZEMRIK_UPDATE_PKG", 137);
  const auto package = FindResource("ZEMRIK_UPDATE_PKG", 138);
  std::vector<std::uint8_t> spoiled(package.begin(), package.end());
  const std::size_t page3 = 32 + 64 + 4 * 112 + 3 * 512;
  std::swap(spoiled[page3 + 10], spoiled[page3 + 11]);
  const std::string path = directory.path().toStdString() + "/spoiled.pkg";
  const std::vector<std::uint8_t> file = SerializePackageFile(config, spoiled);
  const FileToWrite files[] = {{path, file}};
  ASSERT_FALSE(WriteFilesReplacing(files));

  Seen seen;
  g_seen = &seen;
  const int exitCode =
      RunFlashory({"flashory", "--simulate", "--package", path, "-platform", "offscreen"});
  g_seen = nullptr;

  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(seen.boxTexts.size(), 1);
  EXPECT_EQ(seen.boxCaptions[0], QStringLiteral("Error"));
  EXPECT_EQ(seen.boxTexts[0].toStdString(),
            "The package file cannot be used:\n" + path +
                ": update package: IC 0: MD5 digest does not match the image");
  // The upgrader's window never opened, so no controller was looked at.
  EXPECT_TRUE(seen.otherWindows.isEmpty()) << seen.otherWindows.join(", ").toStdString();
}

}  // namespace
}  // namespace upgrader
