// The whole tester process's CPU use while it shows a pad live: the simulated
// PS4-style pad on its autopilot (every button in turn, sticks circling,
// triggers pulled, touchpad traced) with the main window and the XInput window
// on screen, as an operator's bench PC runs it all day.
//
// Each case starts the tester in a process of its own, lets it settle, and
// reads the process's user and system CPU time from /proc over a window of
// wall time:
//   BM_TesvaneProgram             the built `tesvane --simulate` (250 reports/s)
//   BM_TesvaneAtReportRate/RATE   the same windows and bench put together as
//                                 the program does, with the pad at RATE
//                                 reports/s (250 and 1000)
// Reported: process_cpu_percent_of_core (100 = one core busy all the time).
//
// Needs a display; bench/tester_cpu/run.sh runs it under Xvfb.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/timing.h"
#include "tester/main_window/qt_secondary_windows.h"
#include "tester/main_window/simulated_bench.h"
#include "tester/main_window/tesvane_app.h"

namespace {

constexpr std::uint32_t kSettleMs = 3000;
constexpr std::uint32_t kMeasureMs = 10000;

// User plus system time of a whole process, in clock ticks.
std::optional<long long> ProcessTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  // Fields after the command name, which is in parentheses and may hold blanks.
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(end + 2));
  std::string field;
  long long user = 0;
  long long system = 0;
  // Field 3 (state) is the first here; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stoll(field);
    if (index == 15) system = std::stoll(field);
  }
  return user + system;
}

// The tester as its program puts it together, with the pad at `intervalMs`.
[[noreturn]] void RunTester(std::uint32_t intervalMs) {
  int argc = 1;
  char name[] = "tesvane";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  std::optional<tester::SimulatedBench> bench = tester::MakeSimulatedBench("ps4", intervalMs);
  tester::QtSecondaryWindows windows(*bench->bus, *bench->playerSlots);
  tester::CTesvaneApp app(*bench->bus, *bench->playerSlots, windows);
  app.InitInstance();
  _exit(0);
}

// Starts `child` in a process of its own, measures it and ends it.
template <typename Child>
void MeasureProcess(benchmark::State& state, Child child) {
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid < 0) {
      state.SkipWithError("fork failed");
      return;
    }
    if (pid == 0) child();

    timing::sleepMs(kSettleMs);
    const std::optional<long long> before = ProcessTicks(pid);
    const std::uint64_t startMs = timing::nowMs();
    timing::sleepMs(kMeasureMs);
    const std::optional<long long> after = ProcessTicks(pid);
    const std::uint64_t elapsedMs = timing::nowMs() - startMs;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!before || !after) {
      state.SkipWithError("the tester ended early (is there a display?)");
      return;
    }
    const double cpuSeconds =
        static_cast<double>(*after - *before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["process_cpu_percent_of_core"] =
        100.0 * cpuSeconds / (static_cast<double>(elapsedMs) / 1000.0);
  }
}

void BM_TesvaneProgram(benchmark::State& state) {
  MeasureProcess(state, [] {
    execl(ZEM_TESVANE_BINARY, "tesvane", "--simulate", static_cast<char*>(nullptr));
    _exit(127);
  });
  state.counters["reports_per_second"] = 250;
}
BENCHMARK(BM_TesvaneProgram)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TesvaneAtReportRate(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  MeasureProcess(state, [rate] { RunTester(1000 / rate); });
  state.counters["reports_per_second"] = rate;
}
BENCHMARK(BM_TesvaneAtReportRate)
    ->Arg(250)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
