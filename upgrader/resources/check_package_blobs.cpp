// check-package-blobs CONFIG_BLOB PACKAGE_BLOB: the build's gate before the
// two resources are embedded in the upgrader. It reads them as the program
// will and refuses (exit code 1, a message naming the fault) a record that
// cannot be loaded or a package whose IC images fail their layout checks,
// their checksum total or their MD5 digest.

#include <cstdio>
#include <string>

#include "upgrader/package/file_io.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: check-package-blobs CONFIG_BLOB PACKAGE_BLOB\n");
    return 2;
  }
  const upgrader::FileRead config = upgrader::ReadWholeFile(argv[1]);
  const upgrader::FileRead package = upgrader::ReadWholeFile(argv[2]);
  for (const upgrader::FileRead* read : {&config, &package}) {
    if (!read->bytes) {
      std::fprintf(stderr, "check-package-blobs: %s\n", read->error.c_str());
      return 1;
    }
  }
  const upgrader::ResourceLookup lookup = [&](std::string_view,
                                              int id) -> std::span<const std::uint8_t> {
    if (id == upgrader::kConfigResourceId) return *config.bytes;
    if (id == upgrader::kPackageResourceId) return *package.bytes;
    return {};
  };
  upgrader::UpgradeConfig record;
  if (!upgrader::LoadUpgradeConfig(record, lookup, {})) {
    std::fprintf(stderr, "check-package-blobs: %s: the configuration record cannot be loaded\n",
                 argv[1]);
    return 1;
  }
  upgrader::IcImageBuffers images;
  std::string problem;
  if (!upgrader::LoadUpdatePackage(record, images, lookup, {}, &problem)) {
    std::fprintf(stderr, "check-package-blobs: %s: refused: %s\n", argv[2], problem.c_str());
    return 1;
  }
  return 0;
}
