#pragma once

// The two blobs of type ZEMRIK_UPDATE_PKG linked into the program at build
// time: id 137 (configuration) and id 138 (update package).

#include <cstdint>
#include <span>
#include <string_view>

namespace upgrader {

// Bytes of embedded resource `id` of `type`; empty when there is none. The
// bytes live in the program image for the whole run. Matches ResourceLookup.
std::span<const std::uint8_t> FindResource(std::string_view type, int id);

}  // namespace upgrader
