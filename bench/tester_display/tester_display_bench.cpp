// The main window under a fast pad: a simulated PS4-style pad on its
// autopilot sends 1000 reports a second for 10 seconds while the real poll
// worker and live display run. Reported: the window thread's CPU time per
// second of wall time, and how old the changes were when the window thread
// put them on the controls (oldest change of each batch). With argument 1
// the "Test record" window follows the pad too (shown, fed by the worker
// through its own coalescing display); reported in addition: the poll
// worker's time in the record window's session per report.

// The simulated pad comes before Qt, whose `emit` keyword would clash with
// its emit() member.
#include "sim/ps4_pad.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>

#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "tester/link/pad_session_observer.h"
#include "tester/main_window/tesvane_dlg.h"
#include "tester/record_window/record_dlg.h"
#include "tester/records/station_profile.h"

namespace {

class NoXInputWindow final : public tester::XInputWindowPort {
 public:
  void requestReset() override {}
};

// Times the record window's work on the poll worker.
class TimedObserver final : public tester::PadSessionObserver {
 public:
  explicit TimedObserver(tester::PadSessionObserver& inner) : inner_(inner) {}
  void padConnected(const tester::ControllerLink& link) override { inner_.padConnected(link); }
  void padReport(const tester::ControllerLink& link, const tester::PadState& state) override {
    const auto start = std::chrono::steady_clock::now();
    inner_.padReport(link, state);
    nanoseconds += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
    ++reports;
  }
  void padGone() override { inner_.padGone(); }

  std::atomic<std::uint64_t> nanoseconds{0};
  std::atomic<std::uint64_t> reports{0};

 private:
  tester::PadSessionObserver& inner_;
};

// The bench measures the main window, with or without the record window.
class MainWindowOnly final : public tester::SecondaryWindows {
 public:
  explicit MainWindowOnly(TimedObserver* observer) : observer_(observer) {}
  tester::XInputWindowPort* openXInputWindow(std::function<void()>) override { return &xinput_; }
  tester::TouchWindowPort* createTouchWindow() override { return nullptr; }
  tester::PadSessionObserver* sessionObserver() override { return observer_; }

 private:
  NoXInputWindow xinput_;
  TimedObserver* observer_;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_MainWindowAt1000ReportsPerSecond(benchmark::State& state) {
  constexpr int kSeconds = 10;
  for (auto _ : state) {
    sim::Bus bus;
    sim::GamepadSlots playerSlots;
    sim::Ps4PadOptions options;
    options.reportIntervalMs = 1;
    auto pad = std::make_shared<sim::Ps4Pad>(options);
    pad->useAutopilot();
    bus.addDevice(pad, sim::kPs4ProbedVendorId, sim::kPs4ProbedProductId);
    std::unique_ptr<tester::CRecordDlg> recordWindow;
    std::unique_ptr<TimedObserver> observer;
    if (state.range(0) == 1) {
      recordWindow = std::make_unique<tester::CRecordDlg>(tester::records::DefaultStationProfile(),
                                                          [](tester::records::TestRecord) {});
      recordWindow->behaviour().showInitial("(not stored)");
      recordWindow->show();
      observer = std::make_unique<TimedObserver>(recordWindow->behaviour());
    }
    MainWindowOnly windows(observer.get());

    tester::CTesvaneDlg window(bus, playerSlots, windows);
    window.OnInitDialog();
    window.show();

    // The window thread's time covers the record window's batches too.
    const double cpuStart = ThreadCpuSeconds();
    QTimer::singleShot(kSeconds * 1000, &window, &QDialog::accept);
    window.exec();
    const double cpuSeconds = ThreadCpuSeconds() - cpuStart;

    const auto& stats = window.display().stats();
    state.counters["window_cpu_percent_of_core"] = 100.0 * cpuSeconds / kSeconds;
    state.counters["batches_per_second"] = static_cast<double>(stats.batches) / kSeconds;
    state.counters["changes_per_second"] = static_cast<double>(stats.changes) / kSeconds;
    state.counters["age_max_ms"] = static_cast<double>(stats.maximumAgeUs) / 1000.0;
    state.counters["age_mean_ms"] = stats.batches == 0
                                        ? 0.0
                                        : static_cast<double>(stats.totalOldestAgeUs) / 1000.0 /
                                              static_cast<double>(stats.batches);
    state.counters["pad_dropped_reports"] = static_cast<double>(pad->droppedReports());
    if (observer) {
      const double reports = static_cast<double>(observer->reports.load());
      state.counters["record_reports"] = reports;
      state.counters["record_us_per_report"] =
          reports == 0 ? 0.0 : static_cast<double>(observer->nanoseconds.load()) / 1000.0 / reports;
      const auto& recordStats = recordWindow->display().stats();
      state.counters["record_batches_per_second"] =
          static_cast<double>(recordStats.batches) / kSeconds;
    }
  }
}
BENCHMARK(BM_MainWindowAt1000ReportsPerSecond)
    ->ArgName("record_window")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
