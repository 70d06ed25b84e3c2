#!/usr/bin/env bash
# Installs what is missing, builds the render command and prints the plug-in's
# description and parameters as the host sees them.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C build -j "$(nproc)" corvane-render

build/corvane-render --describe
