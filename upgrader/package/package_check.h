#pragma once

// The whole-package check made before any controller is touched: every IC
// image must be writable page by page, exactly as long as its header says,
// carry the checksum total of its page table and the MD5 digest of its bytes,
// and agree with the configuration record that describes it. The page
// checksums themselves are the device's business: they are compared with what
// the device reports after writing each page.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"

namespace upgrader {

// Why `image` (one IcImage) must not be written, e.g. "MD5 digest does not
// match the image"; nullopt when it passes every check.
std::optional<std::string> CheckIcImage(std::span<const std::uint8_t> image);

// Why the package must not be written: the IC count, then per IC "IC n: "
// and what is wrong with its image or how it disagrees with `config` (size,
// update id, version, page count). Nullopt when the whole package passes.
std::optional<std::string> CheckPackage(const UpgradeConfig& config, const IcImageBuffers& images);

}  // namespace upgrader
