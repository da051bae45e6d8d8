#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: it does nothing when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache clang-format
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6test6 libqt6sql6-sqlite libqt6sql6-psql postgresql
  libsdl2-dev libudev-dev libusb-1.0-0-dev libfuse3-dev fuse3
  umockdev libumockdev-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-apps imagemagick qt6-qpa-plugins libxcb1-dev
  fonts-wqy-microhei fonts-dejavu-core
  dpkg-dev file lintian desktop-file-utils appstream help2man xdotool
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
