// The main window under a fast pad: a simulated PS4-style pad on its
// autopilot sends 1000 reports a second for 10 seconds while the real poll
// worker and live display run. Reported: the window thread's CPU time per
// second of wall time, and how old the changes were when the window thread
// put them on the controls (oldest change of each batch).

// The simulated pad comes before Qt, whose `emit` keyword would clash with
// its emit() member.
#include "sim/ps4_pad.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <ctime>
#include <memory>

#include "sim/gamepad_slots.h"
#include "sim/sim_bus.h"
#include "tester/main_window/tesvane_dlg.h"

namespace {

class NoXInputWindow final : public tester::XInputWindowPort {
 public:
  void requestReset() override {}
};

// The bench measures the main window alone.
class MainWindowOnly final : public tester::SecondaryWindows {
 public:
  tester::XInputWindowPort* openXInputWindow(std::function<void()>) override { return &xinput_; }
  tester::TouchWindowPort* createTouchWindow() override { return nullptr; }

 private:
  NoXInputWindow xinput_;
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
    MainWindowOnly windows;

    tester::CTesvaneDlg window(bus, playerSlots, windows);
    window.OnInitDialog();
    window.show();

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
  }
}
BENCHMARK(BM_MainWindowAt1000ReportsPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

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
