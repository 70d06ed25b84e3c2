#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs what building lacks,
# builds the render command and renders the bundled speech example through the
# default style into example-phone.wav (or the file named as the first argument).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
output="${1:-example-phone.wav}"

bash "$root/scripts/setup.sh" build

# The tests and benchmarks are configured only where their packages are
# installed (scripts/test.sh installs them), so that rendering needs none of
# them and a tree scripts/test.sh configured keeps its tests.
suite=OFF
if bash "$root/scripts/setup.sh" all --check; then
    suite=ON
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_TESTS="$suite" -DCORVANE_BUILD_BENCHMARKS="$suite"
cmake --build "$build" --target corvane-render -j "$(nproc)"

"$build/corvane-render" "$root/examples/speech.wav" "$output"
echo "Wrote $output"
