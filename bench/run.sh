#!/usr/bin/env bash
# The launcher's benchmarks, each against its baseline in the same run:
#   bench/run.sh BUILD_DIR
# Results go to bench/out/*.json; bench/RESULTS.md records the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=bench/out
mkdir -p "$out"

cmake --build "$build" --target update_stream -j "$(nproc)"
cc -O2 -o "$out/baseline_window" bench/baseline_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)
cc -O2 -shared -fPIC -o "$out/trace_preload.so" bench/trace_preload.c -ldl

echo "== start to page, memory, exit latency"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  python3 bench/start_to_page.py "$build" "$out/baseline_window" "$PWD/$out/trace_preload.so" 20 \
  | tee "$out/start_to_page.json"

echo "== update streaming"
python3 bench/update_stream.py "$build" 64 512 5 | tee "$out/update_stream.json"

echo "== size"
strip -o "$out/VorkantaVux.stripped" "$build/VorkantaVux"
size=$(stat -c %s "$out/VorkantaVux.stripped")
echo "{\"stripped_bytes\": $size, \"limit_bytes\": 2097152}" | tee "$out/size.json"
