// Feeds outside bytes to the configuration and package parsers. Input: two
// bytes (little-endian) giving the length of the configuration resource, that
// resource, then the package resource.

#include <cstddef>
#include <cstdint>
#include <span>

#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"

namespace {

// Reads every byte a writer of the image would send, so a wrong view is seen
// by the address sanitizer.
std::uint32_t touch(const upgrader::IcImageLayout& layout) {
  std::uint32_t sum = 0;
  for (std::uint32_t page = 0; page < layout.pageCount; ++page) {
    sum += layout.pageChecksum(page) + layout.pageAddress(page);
    for (std::uint8_t byte : layout.pageData(page)) sum += byte;
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  if (input.size() < 2) return 0;
  std::size_t configLength = std::min<std::size_t>(input[0] | (input[1] << 8), input.size() - 2);
  auto configResource = input.subspan(2, configLength);
  auto packageResource = input.subspan(2 + configLength);

  volatile std::uint32_t sink = 0;
  upgrader::ResourceLookup lookup = [&](std::string_view, int id) {
    return id == upgrader::kConfigResourceId ? configResource : packageResource;
  };
  upgrader::UpgradeConfig config;
  if (upgrader::LoadUpgradeConfig(config, lookup, {})) {
    sink = sink + static_cast<std::uint32_t>(config.modelNameUtf8().size());
    upgrader::IcImageBuffers images;
    if (upgrader::LoadUpdatePackage(config, images, lookup, {})) {
      for (const auto& image : images) {
        auto checked = upgrader::ValidateIcImage(image);
        if (checked.ok()) sink = sink + touch(checked.layout);
      }
    }
  }
  if (packageResource.size() > upgrader::kPackageImagesOffset) {
    auto checked =
        upgrader::ValidateIcImage(packageResource.subspan(upgrader::kPackageImagesOffset));
    if (checked.ok()) sink = sink + touch(checked.layout);
  }
  return 0;
}
