#pragma once

// The model description read by flashory-pack: a small text file naming the
// controller model, its USB ids and, per IC, the geometry and version of the
// firmware image that goes into the package.
//
//   # comment
//   model = qxd51836
//   normal-mode-id = maker:0x0137      (up to three; "maker" = the build's vendor id)
//   update-mode-id = 0x1234:0x5678     (optional)
//   [ic]                               (one section per IC, in package order)
//   update-id = 0x306
//   version = 0x0124
//   sub-version = 0                    (optional, default 0)
//   page-size = 512
//   base-address = 0                   (optional, default 0)
//   final-page = 20                    (page index, written last)
//   show-sub-version = 0               (optional, 0 or 1)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upgrader/package/package_builder.h"

namespace flashory_pack {

using upgrader::IcDescription;
using upgrader::ModelDescription;

struct ModelParseResult {
  std::optional<ModelDescription> model;
  std::string error;  // "line N: ..." when model is empty
};

// Parses a model description; "maker" as a vendor id stands for
// `makerVendorId`. Values are range-checked here; agreement with the
// firmware images is checked when the blobs are built.
ModelParseResult ParseModelDescription(std::string_view text, std::uint16_t makerVendorId);

}  // namespace flashory_pack
