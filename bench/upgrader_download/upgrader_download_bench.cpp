// A complete write of the sample IC image to the simulated controller, with
// the bus timed like a USB full-speed interrupt pipe: every report costs one
// millisecond each way, on the process clock. The result is reported as a
// ratio to the protocol's floor: its own pauses plus one transfer time per
// report. Anything above 1 is time the upgrader adds on its own.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "platform/timing.h"
#include "sim/forwarding_device.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/device_link/WorkThread.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/resources/embedded_resources.h"

namespace {

constexpr std::uint32_t kTransferMs = 1;

// A device whose reports take one transfer time each way.
class FullSpeedDevice final : public sim::ForwardingDevice<std::unique_ptr<hid::Device>> {
 public:
  using ForwardingDevice::ForwardingDevice;
  hid::ReadResult readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                                  std::size_t* bytesRead) override {
    hid::ReadResult result = inner().readInputReport(buffer, length, timeoutMs, bytesRead);
    if (result == hid::ReadResult::Ok) timing::sleepMs(kTransferMs);
    return result;
  }
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                         std::size_t* bytesWritten) override {
    timing::sleepMs(kTransferMs);
    return inner().writeOutputReport(buffer, length, bytesWritten);
  }
};

// Mean duration of a 1 ms pause on the process clock, as this machine
// delivers it now (a loaded machine wakes sleepers late).
double MeasuredPauseMs() {
  const std::uint64_t start = timing::nowMs();
  for (int i = 0; i < 200; ++i) timing::sleepMs(1);
  return static_cast<double>(timing::nowMs() - start) / 200.0;
}

// Takes the messages without showing anything.
class QuietWindow final : public upgrader::UpgradeWindowSink {
 public:
  explicit QuietWindow(std::shared_ptr<hid::Device> device) : device_(std::move(device)) {}
  void OnUpgradeProgress(int) override {}
  void OnUpgradeResult(upgrader::UpgradeStatus status, upgrader::UpgradeError,
                       const upgrader::UpgradeResultList&) override {
    succeeded = status == upgrader::UpgradeStatus::Succeeded;
  }
  void OnUpgradeIcDone() override {}
  std::shared_ptr<hid::Device> FindUpdateSlotDevice(std::uint16_t) override { return device_; }
  bool succeeded = false;

 private:
  std::shared_ptr<hid::Device> device_;
};

struct Sample {
  upgrader::UpgradeConfig config;
  upgrader::IcImageBuffers images;
  upgrader::IcImageLayout layout;
  bool loaded = false;
};

Sample LoadSample() {
  Sample sample;
  upgrader::PackageLoadView view{
      [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); },
      [](const std::string&) {}};
  if (!upgrader::LoadUpgradeConfig(sample.config, upgrader::FindResource, view) ||
      !upgrader::LoadUpdatePackage(sample.config, sample.images, upgrader::FindResource, view)) {
    return sample;
  }
  upgrader::IcImageValidation validation = upgrader::ValidateIcImage(sample.images[0]);
  sample.layout = validation.layout;
  sample.loaded = validation.ok();
  return sample;
}

// The floor of one IC job: every command is one report out, a 1 ms pause and
// one report in; every data frame one report out; plus the pause after the
// first progress message and the 3000 ms restart pause.
double FloorMs(sim::BootProtocol protocol, const upgrader::IcImageLayout& layout) {
  const double pages = layout.pageCount;
  const double frames = layout.framesPerPage;
  const double commandsPerPage = protocol == sim::BootProtocol::V1_0 ? 3 : 4;
  double commands = 3 + pages * commandsPerPage;  // 0xE1 at start and end, 0xE6
  double dataFrames = pages * frames;
  if (protocol == sim::BootProtocol::V1_0) {
    commands += 1;  // the final page's first erase
    dataFrames += frames;
  }
  const double pauses = commands * 1 + 1 + 3000;
  return pauses + (2 * commands + dataFrames) * kTransferMs;
}

void DownloadSampleImage(benchmark::State& state) {
  const auto protocol = static_cast<sim::BootProtocol>(state.range(0));
  static const Sample sample = LoadSample();
  if (!sample.loaded) {
    state.SkipWithError("the sample resources could not be loaded");
    return;
  }
  const double pauseMs = MeasuredPauseMs();
  double elapsedMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::Bus bus;
    sim::UpgradeControllerOptions options;
    options.startInBootLoader = true;
    options.protocol = protocol;
    options.ics[0].updateId = static_cast<std::uint16_t>(sample.layout.header.updateId);
    options.ics[0].pageSize = sample.layout.header.pageSize;
    options.ics[0].pageCount = sample.layout.pageCount;
    auto controller = std::make_shared<sim::UpgradeController>(options);
    int id =
        bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
    auto device = std::make_shared<FullSpeedDevice>(bus.open(bus.pathOf(id)));
    QuietWindow window(device);
    upgrader::UpgradeContext context;
    context.config = &sample.config;
    context.icDone.assign(sample.config.icCount, 0);
    context.window = &window;
    state.ResumeTiming();

    const std::uint64_t start = timing::nowMs();
    upgrader::OnUpgradeJob(context, sample.layout.header.updateId, sample.images[0]);
    elapsedMs += static_cast<double>(timing::nowMs() - start);

    state.PauseTiming();
    if (!window.succeeded) state.SkipWithError("the download did not succeed");
    state.ResumeTiming();
  }
  const double floorMs = FloorMs(protocol, sample.layout);
  const double meanMs = elapsedMs / static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio_to_floor"] = meanMs / floorMs;
  // Every millisecond of the floor but the 3000 ms restart pause is a 1 ms
  // sleep; with the sleeps this machine delivers, the rest is the upgrader's.
  state.counters["one_ms_pause_ms"] = pauseMs;
  state.counters["ratio_to_delivered_sleeps"] = meanMs / (3000 + (floorMs - 3000) * pauseMs);
}

BENCHMARK(DownloadSampleImage)
    ->ArgName("protocol2")
    ->Arg(static_cast<int>(sim::BootProtocol::V1_0))
    ->Arg(static_cast<int>(sim::BootProtocol::V2_0))
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
