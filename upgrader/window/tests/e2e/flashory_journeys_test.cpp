// The upgrader as an operator uses it: flashory started through its own
// main() on a simulated controller, driven by mouse clicks, and judged by its
// window and message boxes.
//
// The simulated controller and the update run use the program's real clock
// (boot-loader restart, the pause after each IC); every step waits, bounded,
// for what the screen must come to show.

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>

#include "testing/e2e/program_run.h"
#include "testing/e2e/screen.h"
#include "upgrader/window/FlashoryApp.h"
#include "upgrader/window/FlashoryMain.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using e2e::Program;

constexpr int kUpdateButton = 1001;
// A whole run: boot-loader entry, the controller's restart into it, every
// page, the pause after the IC.
constexpr auto kRun = 90s;

int RunFlashory(const std::string& scenario, const e2e::Journey& journey) {
  return e2e::RunProgram(upgrader::FlashoryMain, {"--simulate=" + scenario}, journey);
}

QWidget* UpdateButton() {
  return e2e::Control(e2e::VisibleWindowWithControl(kUpdateButton), kUpdateButton);
}

// Clicks "Update" once the controller is registered, and waits for the
// message box titled `caption`; returns its text.
QString UpdateUntilMessage(Program& program, const QString& caption) {
  EXPECT_TRUE(program.waitUntil([] {
    QWidget* button = UpdateButton();
    return button != nullptr && button->isEnabled();
  })) << "\"Update\" never became usable";
  program.post([] { e2e::Click(UpdateButton()); });
  QString text;
  const bool shown = program.waitUntil(
      [&] {
        bool found = false;
        text = e2e::MessageBoxText(caption, &found);
        return found;
      },
      kRun);
  EXPECT_TRUE(shown) << "no \"" << caption.toStdString() << "\" box";
  return text;
}

void AnswerAndClose(Program& program, const QString& caption) {
  program.post([caption] { e2e::AnswerMessageBox(caption); });
  EXPECT_TRUE(program.waitUntil([caption] {
    bool found = false;
    e2e::MessageBoxText(caption, &found);
    return !found;
  }));
  program.post([] { e2e::RequestClose(e2e::VisibleWindowWithControl(kUpdateButton)); });
  EXPECT_TRUE(program.waitForEnd()) << "the window's close request did not end the program";
}

TEST(FlashoryJourney, UpdateRunsToTheUpdateOkBoxWithItsChecksum) {
  RunFlashory("default", [](Program& program) {
    const QString text = UpdateUntilMessage(program, QStringLiteral("Update OK"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Update and Verify OK!\nCheckSum:0x")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nRelease:0x"))) << text.toStdString();
    AnswerAndClose(program, QStringLiteral("Update OK"));
  });
}

TEST(FlashoryJourney, ChecksumFaultEndsWithTheChecksumError) {
  RunFlashory("checksum-fault", [](Program& program) {
    EXPECT_EQ(UpdateUntilMessage(program, QStringLiteral("Error")),
              QStringLiteral("Checksum error!"));
    AnswerAndClose(program, QStringLiteral("Error"));
  });
}

// True when some process of this network namespace holds the upgrader's
// single-instance name (an abstract socket, listed with a leading "@").
bool FirstCopyHoldsTheLock() {
  std::ifstream sockets("/proc/net/unix");
  const std::string name = "@" + upgrader::FlashoryInstanceLockName();
  std::string line;
  while (std::getline(sockets, line)) {
    if (line.size() >= name.size() &&
        line.compare(line.size() - name.size(), name.size(), name) == 0)
      return true;
  }
  return false;
}

TEST(FlashoryJourney, ASecondCopyShowsItsRefusalAndNoWindow) {
  // The first copy: the shipped binary, on this test's display.
  std::string program = ZEM_FLASHORY_BINARY;
  std::string simulate = "--simulate";
  char* argv[] = {program.data(), simulate.data(), nullptr};
  pid_t firstCopy = -1;
  ASSERT_EQ(::posix_spawn(&firstCopy, program.c_str(), nullptr, nullptr, argv, environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!FirstCopyHoldsTheLock() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(FirstCopyHoldsTheLock()) << "the first copy did not start";

  const int result = RunFlashory("default", [](Program& second) {
    bool found = false;
    QString text;
    EXPECT_TRUE(second.waitUntil([&] {
      text = e2e::MessageBoxText(QStringLiteral("Flashory"), &found);
      return found;
    })) << "no refusal";
    EXPECT_EQ(text, QStringLiteral("The program is already running!"));
    EXPECT_EQ(second.onGui([] { return e2e::VisibleWindowWithControl(kUpdateButton) != nullptr; }),
              false)
        << "the second copy showed its window";
    second.post([] { e2e::AnswerMessageBox(QStringLiteral("Flashory")); });
    EXPECT_TRUE(second.waitForEnd()) << "the second copy did not end";
  });
  EXPECT_EQ(result, 0);

  ::kill(firstCopy, SIGTERM);
  ::waitpid(firstCopy, nullptr, 0);
}

}  // namespace
