#pragma once

// Embedded resources are found by a type name and a numeric id. The program
// uses the blobs linked into it (upgrader/resources); tests hand the loaders
// a lookup over blobs of their own.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace upgrader {

inline constexpr std::string_view kResourceType = "ZEMRIK_UPDATE_PKG";
inline constexpr int kConfigResourceId = 137;
inline constexpr int kPackageResourceId = 138;

// Returns the bytes of resource `id` of `type`, or an empty span when there is
// no such resource. The bytes stay valid for as long as the lookup's owner.
using ResourceLookup = std::function<std::span<const std::uint8_t>(std::string_view type, int id)>;

}  // namespace upgrader
