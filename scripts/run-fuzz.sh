#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on
# a scratch copy of its corpus kept in tests/fuzz/corpus/<target>.
#   scripts/run-fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build-fuzz
CXX=clang++-16 cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
status=0
for corpus in tests/fuzz/corpus/*/; do
  target=fuzz_$(basename "$corpus")
  [ -x "$build/$target" ] || { echo "no fuzzer $target"; status=1; continue; }
  scratch=$(mktemp -d)
  cp -a "$corpus/." "$scratch/"
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$build/$target-" "$scratch" 2> "$build/$target.log"; then
    tail -n 40 "$build/$target.log"
    status=1
  else
    tail -n 1 "$build/$target.log"
  fi
  rm -rf "$scratch"
done
exit $status
