#!/usr/bin/env bash
# Builds the Debian package of the programs in build-package/ and prints its
# path. The package installs under /usr with the udev rule in
# /lib/udev/rules.d, where the system's packages keep theirs.
#
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-package
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DZEM_UDEV_RULES_DIR=/lib/udev/rules.d \
  -DZEM_BUILD_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >&2
cmake --build "$build_dir" --target package_contents --parallel "$(nproc)" >&2
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >&2)
ls "$PWD/$build_dir"/*.deb
