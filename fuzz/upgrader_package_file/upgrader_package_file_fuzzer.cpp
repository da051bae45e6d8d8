// Feeds outside bytes to the package file reader (--package FILE): header,
// digest, record and the whole-package checks. A file it accepts must give
// images whose every page can be read.

#include <cstddef>
#include <cstdint>
#include <span>

#include "upgrader/package/package_check.h"
#include "upgrader/package/package_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const upgrader::PackageFileRead read = upgrader::ParsePackageFile(std::span(data, size));
  if (!read.file) return 0;
  volatile std::uint32_t sink = 0;
  for (std::uint32_t ic = 0; ic < read.file->config.icCount; ++ic) {
    const auto checked = upgrader::ValidateIcImage(read.file->images[ic]);
    if (!checked.ok()) __builtin_trap();  // accepted files are writable
    for (std::uint32_t page = 0; page < checked.layout.pageCount; ++page) {
      for (std::uint8_t byte : checked.layout.pageData(page)) sink = sink + byte;
    }
  }
  // The checks of an image alone, on the bytes after the header.
  if (size > upgrader::kPackageFileHeaderSize) {
    (void)upgrader::CheckIcImage(std::span(data, size).subspan(upgrader::kPackageFileHeaderSize));
  }
  return 0;
}
