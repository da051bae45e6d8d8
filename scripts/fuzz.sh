#!/usr/bin/env bash
# Builds every libFuzzer harness with clang (libraries under test instrumented
# too) and runs each for a fixed time from its seed folder. A crash, a leak or
# a sanitizer report ends the run with a failure. Seconds per fuzzer: $1 or
# ZEM_FUZZ_SECONDS (default 30). New inputs go to a scratch folder; the seed
# folders in the tree are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${ZEM_FUZZ_SECONDS:-30}}
build_dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEM_FUZZ=ON -DZEM_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --target fuzzers --parallel "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
while read -r fuzzer corpus; do
  [ -n "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  mkdir -p "$scratch/$name"
  echo "fuzz: $name for ${seconds}s from $corpus"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$scratch/$name-" "$scratch/$name" "$corpus"; then
    echo "fuzz: $name FAILED; the input that shows it:" >&2
    ls "$scratch/$name-"* >&2 || true
    for artifact in "$scratch/$name-"*; do
      [ -f "$artifact" ] && od -A x -t x1 "$artifact" | head -20 >&2
    done
    status=1
  fi
done < "$build_dir/fuzzers.txt"
exit $status
