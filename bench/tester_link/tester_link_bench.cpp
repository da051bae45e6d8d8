// Throughput of the poll worker's cycle (read, decode, outputs, display model
// update) on the simulated bus, as a multiple of a full-speed pad's 1000
// reports a second; and presses lasting a single report at 1000 reports a
// second while the window side takes the display model's changes at 60 Hz.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/timing.h"
#include "sim/ps4_pad.h"
#include "sim/sim_bus.h"
#include "tester/link/control_ids.h"
#include "tester/link/display.h"
#include "tester/link/live_display.h"
#include "tester/link/poll_worker.h"
#include "tester/main_window/display_model.h"

namespace {

using tester::ChangeKey;
using tester::ChangeKind;
using tester::Window;

// Posts every Display call into the coalescing model, as the window side does,
// and counts the presses the worker showed (a lamp turning the pressed colour).
class ModelDisplay final : public tester::Display {
 public:
  ModelDisplay() : model_([] {}) {}

  tester::DisplayModel& model() { return model_; }
  std::uint64_t pressesShown() const { return pressesShown_.load(); }

  void setText(Window window, int controlId, std::string_view text) override {
    model_.post({window, controlId, ChangeKind::Text}, std::string(text));
  }
  void setLamp(Window window, int controlId, std::uint8_t red, std::uint8_t green,
               std::uint8_t blue, std::uint8_t mode) override {
    if (red == 255 && green == 0 && blue == 0 && mode == tester::kLampPushed &&
        isButtonLamp(controlId)) {
      pressesShown_.fetch_add(1, std::memory_order_relaxed);
    }
    model_.post({window, controlId, ChangeKind::Lamp}, tester::LampValue{red, green, blue, mode});
  }
  void setLampPoints(int controlId, tester::LampPoints points) override {
    model_.post({Window::Main, controlId, ChangeKind::LampPoints}, points);
  }
  tester::LampPoints lampPoints(int controlId) override { return model_.lampPoints(controlId); }
  void clearCornerSeen(int controlId) override {
    model_.post({Window::Main, controlId, ChangeKind::ClearCornerSeen}, std::monostate{});
  }
  void setSliderRange(int controlId, int minimum, int maximum) override {
    model_.post({Window::Main, controlId, ChangeKind::SliderRange},
                tester::ValueRange{minimum, maximum});
  }
  void setSliderPosition(int controlId, int position) override {
    model_.post({Window::Main, controlId, ChangeKind::SliderPosition}, position);
  }
  int sliderPosition(int controlId) override { return model_.sliderPosition(controlId); }
  void setEnabled(int controlId, bool enabled) override {
    model_.post({Window::Main, controlId, ChangeKind::Enabled}, enabled);
  }
  void setProgress(int controlId, int value) override {
    model_.post({Window::Main, controlId, ChangeKind::Progress}, value);
  }
  void setVisible(int controlId, bool visible) override {
    model_.post({Window::Main, controlId, ChangeKind::Visible}, visible);
  }
  void placeBelow(int controlId, int anchorId, int dx, int dy, int width, int height) override {
    model_.post({Window::Main, controlId, ChangeKind::Place},
                tester::Placement{anchorId, dx, dy, width, height});
  }
  bool touchWindowExists() override { return false; }
  bool touchActive() override { return false; }
  void setTouchActive(bool) override {}
  void setContactsDown(bool, bool) override {}
  void hideTouchWindow() override {}
  void clearCanvas() override {}
  void addTouchSamples(const tester::TouchSamples&) override {}

 private:
  static bool isButtonLamp(int controlId) {
    namespace ids = tester::ids;
    for (int lamp :
         {ids::kLampRight, ids::kLampLeft, ids::kLampUp, ids::kLampDown, ids::kLampSquare,
          ids::kLampCross, ids::kLampCircle, ids::kLampTriangle, ids::kLampL1, ids::kLampR1,
          ids::kLampL2, ids::kLampR2, ids::kLampSelect, ids::kLampStart, ids::kLampL3, ids::kLampR3,
          ids::kLampPs, ids::kLampTouchClick}) {
      if (lamp == controlId) return true;
    }
    return false;
  }

  tester::DisplayModel model_;
  std::atomic<std::uint64_t> pressesShown_{0};
};

// Every cycle of a connected pad on virtual time, so the pad's own pace does
// not count: what is left is the host's cost per report.
void BM_WholeCycle(benchmark::State& state) {
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  sim::Bus bus(clock);
  sim::Ps4PadOptions options;
  options.reportIntervalMs = 1;
  auto pad = std::make_shared<sim::Ps4Pad>(options);
  pad->useAutopilot();
  bus.addDevice(pad, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
  tester::ControllerLink link(bus);
  link.running = true;
  ModelDisplay display;
  tester::ResetDisplay(link, display);
  while (link.readStatus != tester::kReadDelivered) tester::PollCycle(link, display);

  std::uint64_t cycles = 0;
  for (auto _ : state) {
    tester::PollCycle(link, display);
    if (++cycles % 1000 == 0) {
      // The window side's share: one batch per thousand reports.
      benchmark::DoNotOptimize(display.model().take());
      state.PauseTiming();
      pad->clearRecords();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["x1000_reports_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeCycle)->MinTime(2.0);

// A real-time pad at 1000 reports a second; every other report presses the
// next button for that one report only. The window thread takes the model's
// batch every 16 ms. Counts presses the worker did not show (missing from the
// seen mask) and reports the pad had to drop because the reader fell behind.
void BM_SingleReportPresses(benchmark::State& state) {
  for (auto _ : state) {
    sim::Bus bus;
    sim::Ps4PadOptions options;
    options.reportIntervalMs = 1;
    auto pad = std::make_shared<sim::Ps4Pad>(options);
    std::atomic<bool> pressing{true};
    std::atomic<std::uint64_t> pressesSent{0};
    pad->setScript([&](std::uint64_t ms) {
      sim::Ps4PadInput input;
      if (pressing.load() && ms % 2 == 0) {
        // Square, Cross, Circle, Triangle, L1, R1, Share, Options, L3, R3, PS, touch click.
        struct Press {
          std::uint8_t faces, shoulders, system;
        };
        static constexpr Press kPresses[] = {
            {0x10, 0, 0}, {0x20, 0, 0}, {0x40, 0, 0}, {0x80, 0, 0}, {0, 0x01, 0}, {0, 0x02, 0},
            {0, 0x10, 0}, {0, 0x20, 0}, {0, 0x40, 0}, {0, 0x80, 0}, {0, 0, 0x01}, {0, 0, 0x02}};
        const Press& press = kPresses[(ms / 2) % std::size(kPresses)];
        input.faceButtons = press.faces;
        input.shoulderButtons = press.shoulders;
        input.systemButtons = press.system;
        pressesSent.fetch_add(1);
      }
      return input;
    });
    bus.addDevice(pad, sim::kPs4DirectVendorId, sim::kPs4DirectProductId);
    tester::ControllerLink link(bus);
    ModelDisplay display;
    tester::ResetDisplay(link, display);

    std::atomic<bool> windowRunning{true};
    std::uint64_t batches = 0;
    std::thread window([&] {
      while (windowRunning.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        std::vector<tester::DisplayChange> batch = display.model().take();
        benchmark::DoNotOptimize(batch.data());
        ++batches;
      }
    });

    tester::StartPollWorker(link, display);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    pressing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tester::StopPollWorker(link);
    windowRunning = false;
    window.join();

    const double sent = static_cast<double>(pressesSent.load());
    const double shown = static_cast<double>(display.pressesShown());
    state.counters["presses_sent"] = sent;
    state.counters["presses_missing"] = sent - shown;
    state.counters["reports_dropped_by_pad"] = static_cast<double>(pad->droppedReports());
    state.counters["window_batches"] = static_cast<double>(batches);
  }
}
BENCHMARK(BM_SingleReportPresses)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
