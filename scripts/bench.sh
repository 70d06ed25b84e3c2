#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them.
# Arguments are passed to the benchmark program (e.g. --benchmark_filter=Lifecycle).
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCHMARKS=ON
ninja -C build -j "$(nproc)" corvane_bench

build/bench/corvane_bench "$@"
