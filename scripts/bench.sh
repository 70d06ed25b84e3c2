#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them,
# writing build/bench-results.json. Run without arguments, it runs every row and
# rewrites the results section of docs/performance.md from them; arguments go to
# the benchmark program (e.g. --benchmark_filter=Lifecycle) and leave the page alone.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh all

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCHMARKS=ON
ninja -C build -j "$(nproc)" corvane_bench

# The benchmark's context takes comma-separated key=value pairs.
cpu_model=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//' | tr ',=' '  ' || true)

build/bench/corvane_bench \
    --benchmark_out=build/bench-results.json \
    --benchmark_out_format=json \
    --benchmark_context=cpu_model="${cpu_model:-unknown CPU}" \
    "$@"

if [ $# -eq 0 ]; then
    python3 tools/bench_results.py build/bench-results.json docs/performance.md
fi
