#!/usr/bin/env bash
# Runs the tester CPU benchmark on a virtual X display of its own:
#   bash bench/tester_cpu/run.sh [build folder] [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${1:-build}"
shift || true
cmake --build "$build_dir" --target bench_tester_cpu --parallel 2
exec xvfb-run -a -s '-screen 0 1280x1024x24' \
  "$build_dir/bench/tester_cpu/bench_tester_cpu" "$@"
