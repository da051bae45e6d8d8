/*
 * Turns a scenario name into options for one simulated controller and puts it on a simulated bus
 * that shares its clock with the gamepad slots, with two unplugged spares for "bench-day". The
 * controller's ICs and BuildSimulatedPackage both read kBenchIcs, so a generated package matches
 * the pad's update ids and page sizes, while the pad's version is set one below the package's.
 * Only "multi-ic" replaces the bench's resources with such a generated package; the other
 * scenarios keep the lookup passed in. SwapInNextPad later trades the attached pad for the next
 * spare.
 */
#include "upgrader/window/SimulatedBench.h"

#include "platform/build_settings.h"
#include "upgrader/package/package_builder.h"
#include "upgrader/package/resource_lookup.h"

namespace upgrader {

namespace {

// The ICs of the bench's three-IC package: update id, package version,
// sub-version, page size, page count, final page.
struct BenchIc {
  std::uint16_t updateId;
  std::uint16_t version;
  std::uint16_t subVersion;
  std::uint32_t pageSize;
  std::uint32_t pageCount;
  std::uint32_t finalPage;
};
constexpr BenchIc kBenchIcs[] = {
    {0x306, 0x0124, 0, 512, 112, 20},
    {0x307, 0x0131, 0, 256, 24, 3},
    {0x308, 0x0205, 2, 512, 16, 0},
};

// A firmware image whose bytes differ from IC to IC and page to page.
std::vector<std::uint8_t> benchFirmware(const BenchIc& ic) {
  // 57344 bytes (512 * 112) for IC 0x306; finalPage plays no part in the size.
  std::vector<std::uint8_t> firmware(static_cast<std::size_t>(ic.pageSize) * ic.pageCount);
  // XOR with the update id gives each IC its own image, the same one on every call; each byte is
  // the top byte of the next linear congruential step.
  std::uint32_t state = 0x9E3779B9u ^ ic.updateId;
  for (std::uint8_t& byte : firmware) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return firmware;
}

sim::UpgradeIcOptions controllerIc(const BenchIc& ic) {
  sim::UpgradeIcOptions options;
  options.updateId = ic.updateId;
  // The pad starts one below the package version, 0x0123 against 0x0124, and writtenVersion is set
  // to the package's own version and sub-version.
  options.version = static_cast<std::uint16_t>(ic.version - 1);
  options.subVersion = ic.subVersion;
  options.writtenVersion = ic.version;
  options.writtenSubVersion = ic.subVersion;
  options.pageSize = ic.pageSize;
  options.pageCount = ic.pageCount;
  return options;
}

}  // namespace

std::vector<std::string> SimulatedScenarioNames() {
  return {"default",   "protocol2",      "multi-ic",    "updated",  "boot-loader",
          "no-return", "checksum-fault", "old-version", "bench-day"};
}

std::optional<sim::UpgradeControllerOptions> SimulatedControllerOptions(std::string_view scenario) {
  sim::UpgradeControllerOptions options;
  options.normalVendorId = settings::MakerVendorId;
  options.normalProductId = 0x0137;
  options.bootVendorId = settings::MakerVendorId;
  options.bootProductId = 0x0001;
  options.ics = {controllerIc(kBenchIcs[0])};
  // Each other scenario changes at most one part of these defaults; an unknown name gives nullopt.
  if (scenario == "default" || scenario.empty()) return options;
  if (scenario == "protocol2") {
    options.protocol = sim::BootProtocol::V2_0;
  } else if (scenario == "multi-ic") {
    options.ics.clear();
    for (const BenchIc& ic : kBenchIcs) options.ics.push_back(controllerIc(ic));
  } else if (scenario == "updated") {
    options.ics[0].version = kBenchIcs[0].version;
  } else if (scenario == "boot-loader") {
    options.startInBootLoader = true;
  } else if (scenario == "no-return") {
    options.neverComesBack = true;
  } else if (scenario == "checksum-fault") {
    options.wrongChecksumPage = 5;
  } else if (scenario == "old-version") {
    // writtenVersion here equals the version the pad starts with, one below the package's.
    options.ics[0].writtenVersion = options.ics[0].version;
  } else if (scenario == "bench-day") {
    // Three pads like the default one.
  } else {
    return std::nullopt;
  }
  return options;
}

SimulatedPackage BuildSimulatedPackage(int icCount) {
  ModelDescription model;
  model.modelName = "qxd51836";
  model.normalModeIds = {UsbIdPair{settings::MakerVendorId, 0x0137}};
  std::vector<std::vector<std::uint8_t>> firmwares;
  // icCount is capped at the three table entries, so a larger count builds a three-IC package.
  for (int i = 0; i < icCount && i < static_cast<int>(std::size(kBenchIcs)); ++i) {
    const BenchIc& ic = kBenchIcs[i];
    IcDescription description;
    description.updateId = ic.updateId;
    description.version = ic.version;
    description.subVersion = ic.subVersion;
    description.pageSize = ic.pageSize;
    description.finalPage = ic.finalPage;
    model.ics.push_back(description);
    firmwares.push_back(benchFirmware(ic));
  }
  BuildResult built = BuildBlobs(model, firmwares);
  SimulatedPackage package;
  // When BuildBlobs fails, both blobs stay empty.
  if (built.blobs) {
    package.config = std::move(built.blobs->configResource);
    package.package = std::move(built.blobs->packageResource);
  }
  return package;
}

std::optional<SimulatedBench> MakeSimulatedBench(std::string_view scenario,
                                                 const ResourceLookup& embedded,
                                                 timing::Clock& clock) {
  std::optional<sim::UpgradeControllerOptions> options = SimulatedControllerOptions(scenario);
  if (!options) return std::nullopt;

  SimulatedBench bench;
  bench.bus = std::make_unique<sim::Bus>(clock);
  bench.playerSlots = std::make_unique<sim::GamepadSlots>(clock);
  bench.controller = std::make_shared<sim::UpgradeController>(*options);
  bench.controllerId = bench.bus->addDevice(bench.controller, bench.controller->initialVendorId(),
                                            bench.controller->initialProductId());
  bench.resources = embedded;
  // Each spare is its own controller with the same options, unplugged at once, so only the first
  // pad is attached at start; sparePadIds keeps the spares in order.
  if (scenario == "bench-day") {
    for (int pad = 0; pad < 2; ++pad) {
      auto spare = std::make_shared<sim::UpgradeController>(*options);
      const int id =
          bench.bus->addDevice(spare, spare->initialVendorId(), spare->initialProductId());
      bench.bus->unplug(id);
      bench.sparePadIds.push_back(id);
    }
  }
  if (scenario == "multi-ic") {
    SimulatedPackage package = BuildSimulatedPackage(static_cast<int>(options->ics.size()));
    bench.configBlob = std::make_shared<std::vector<std::uint8_t>>(std::move(package.config));
    bench.packageBlob = std::make_shared<std::vector<std::uint8_t>>(std::move(package.package));
    // The lambda holds shared pointers to the blobs, so the returned spans stay valid while the
    // lookup or any copy of it exists.
    bench.resources = [config = bench.configBlob, package = bench.packageBlob](
                          std::string_view type, int id) -> std::span<const std::uint8_t> {
      if (type != kResourceType) return {};
      if (id == kConfigResourceId) return *config;
      if (id == kPackageResourceId) return *package;
      return {};
    };
  }
  return bench;
}

bool SimulatedBench::SwapInNextPad() {
  if (sparePadIds.empty()) return false;
  // The current pad is removed now and the spare is plugged in kPadSwapMs later on the bus clock;
  // with no spare left, false is returned and the current pad stays attached.
  bus->unplug(controllerId);
  controllerId = sparePadIds.front();
  sparePadIds.erase(sparePadIds.begin());
  controller = std::dynamic_pointer_cast<sim::UpgradeController>(bus->model(controllerId));
  bus->clock().schedule(kPadSwapMs, [target = bus.get(), id = controllerId] { target->plug(id); });
  return true;
}

}  // namespace upgrader
