/*
 * Drives the real Qt dialog and app object against a simulated bench on the offscreen platform,
 * with a polling timer that answers message boxes. One test clicks Update, then waits in real time
 * for the Update OK box and the new version. The other test holds the single-instance lock itself
 * and checks that a second app refuses to start and opens no dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include "platform/dialog/dialog_template.h"
#include "upgrader/resources/embedded_resources.h"
#include "upgrader/window/FlashoryApp.h"
#include "upgrader/window/FlashoryDialog.h"
#include "upgrader/window/SimulatedBench.h"
#include "upgrader/window/SingleInstanceLock.h"

namespace upgrader {
namespace {

// Answers every message box that opens with OK and keeps its text.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer() {
    // The timer checks every 20 ms for a modal widget; a modal widget that is not a QMessageBox is
    // skipped.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // Texts and captions are appended together, so the same index in each belongs to the same
      // box.
      texts.push_back(box->text());
      captions.push_back(box->windowTitle());
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start(20);
  }
  QStringList texts;
  QStringList captions;

 private:
  QTimer timer_;
};

QString labelText(const QWidget& window, int id) {
  auto* label = dialog::control<QLabel>(window, id);
  // A missing label gives "<missing>", so the comparison fails readably instead of on a null
  // pointer.
  return label != nullptr ? label->text() : QStringLiteral("<missing>");
}

TEST(FlashoryDialog, UpdateButtonRunsTheSimulatedControllerToTheNewVersion) {
  std::optional<SimulatedBench> bench = MakeSimulatedBench("default", FindResource);
  ASSERT_TRUE(bench);
  FlashoryServices services;
  services.bus = bench->bus.get();
  services.playerSlots = bench->playerSlots.get();
  services.resources = bench->resources;
  // "bench-pc" is not a staff name: its third character 'n' is not a digit.
  services.computerName = "bench-pc";

  {
    FlashoryDialog window(services);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("qxd51836"));
    EXPECT_EQ(labelText(window, 1004), QStringLiteral("qxd51836"));
    EXPECT_EQ(labelText(window, 1003), QStringLiteral("V1.23"));
    EXPECT_EQ(labelText(window, 1002), QStringLiteral("V1.24"));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("1001"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());

    MessageBoxAnswerer answerer;
    QTest::mouseClick(button, Qt::LeftButton);
    // The click disables the button at once, before any result comes back.
    EXPECT_FALSE(button->isEnabled());
    // qWaitFor processes events while it waits, so the answer timer and the run's results keep
    // moving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.texts.isEmpty(); }, 30000));
    EXPECT_EQ(answerer.captions[0], QStringLiteral("Update OK"));
    EXPECT_TRUE(answerer.texts[0].startsWith(QStringLiteral("Update and Verify OK!\nCheckSum:0x")))
        << answerer.texts[0].toStdString();
    EXPECT_TRUE(answerer.texts[0].endsWith(QStringLiteral("\nRelease:0x124\n")));
    auto* progress = dialog::control<QProgressBar>(window, 1000);
    ASSERT_NE(progress, nullptr);
    // The maximum is the package's page count, and a finished run ends with the bar at that
    // maximum.
    EXPECT_EQ(progress->maximum(), 112);
    EXPECT_EQ(progress->value(), 112);

    // The controller restarts in normal mode and is shown with its new version.
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(window, 1003) == "V1.24"; }, 30000));
    EXPECT_EQ(labelText(window, 1004), QStringLiteral("qxd51836"));
    EXPECT_TRUE(button->isEnabled());
    window.done(QDialog::Accepted);
    // Closing the dialog must have stopped its work thread.
    EXPECT_FALSE(window.behaviour().WorkThreadStillRunning());
  }
}

TEST(FlashoryApp, SecondCopyShowsItsMessageAndNoWindow) {
  // The process id keeps parallel runs of this binary from sharing one lock name.
  const std::string lockName = "CFlashoryApp_dialog_test_" + std::to_string(::getpid());
  SingleInstanceLock firstCopy(lockName);
  ASSERT_EQ(firstCopy.state(), SingleInstanceLock::State::Acquired);

  std::optional<SimulatedBench> bench = MakeSimulatedBench("default", FindResource);
  ASSERT_TRUE(bench);
  FlashoryServices services;
  services.bus = bench->bus.get();
  services.playerSlots = bench->playerSlots.get();
  services.resources = bench->resources;
  CFlashoryApp secondCopy(services);
  MessageBoxAnswerer answerer;
  // The refusal box is shown and answered inside InitInstance, because its text is already
  // recorded when the call returns.
  EXPECT_FALSE(secondCopy.InitInstance(lockName));
  EXPECT_TRUE(secondCopy.RefusedSecondCopy());
  ASSERT_EQ(answerer.texts.size(), 1);
  EXPECT_EQ(answerer.texts[0], QStringLiteral("The program is already running!"));
  // No FlashoryDialog among the top-level widgets shows that no window was made.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<FlashoryDialog*>(widget), nullptr);
  }
}

}  // namespace
}  // namespace upgrader

// The application object lives on main's stack so that it goes before Qt's
// own statics at exit (a function-local static one outlives the input
// devices that synthesised clicks register, and crashes in their teardown).
int main(int argc, char** argv) {
  // Test discovery runs the program at build time, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication takes its own options out of argc and argv before gtest parses the rest.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
