#!/usr/bin/env bash
# Renders the bundled speech example through the default style into
# example-phone.wav (or the file named as the first argument).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-$root/build}"
output="${1:-example-phone.wav}"

if [ ! -x "$build/corvane-render" ]; then
    cmake -S "$root" -B "$build" -G Ninja
    cmake --build "$build" --target corvane-render
fi

"$build/corvane-render" "$root/examples/speech.wav" "$output"
echo "Wrote $output"
