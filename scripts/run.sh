#!/usr/bin/env bash
# Installs what is missing, builds one program and starts it. Without further
# arguments the program runs on its simulated bench (--simulate); any
# arguments given after the program name are passed on instead.
#
#   bash scripts/run.sh flashory
#   bash scripts/run.sh tesvane
#   bash scripts/run.sh flashory --simulate=multi-ic
#
# Where there is no display (no $DISPLAY or $WAYLAND_DISPLAY), the program
# runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-}"
if [[ ! "$program" =~ ^[a-z][a-z0-9_-]*$ ]]; then
  echo "usage: bash scripts/run.sh PROGRAM [ARGUMENTS...]   (PROGRAM: flashory or tesvane)" >&2
  exit 2
fi
shift
arguments=("$@")
if [ ${#arguments[@]} -eq 0 ]; then arguments=(--simulate); fi

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target "$program" --parallel "$(nproc)"

binary="$(find build -type f -name "$program" -perm -u+x -print -quit)"
if [ -z "$binary" ]; then
  echo "run: no program named $program was built" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$binary" "${arguments[@]}"
fi
exec "$binary" "${arguments[@]}"
