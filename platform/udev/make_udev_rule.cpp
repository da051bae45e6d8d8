// Writes the udev rule to the file named on the command line.

#include <cstdio>
#include <fstream>

#include "platform/build_settings.h"
#include "platform/udev/udev_rule.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-udev-rule RULE_FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << udev_rule::MakeRule(settings::MakerVendorId, udev_rule::ListedDevices());
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
