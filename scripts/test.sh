#!/usr/bin/env bash
# Installs what is missing, builds Corvane and runs every test, three times:
#   build/       Release, the whole suite;
#   build-asan/  AddressSanitizer with UndefinedBehaviorSanitizer, the whole suite;
#   build-tsan/  ThreadSanitizer, the tests labelled "threaded".
# The sanitizer builds are RelWithDebInfo, built at -O1 with line tables.
# Any failing test or sanitizer report ends the run with a non-zero status.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs="$(nproc)"

# A sanitizer report stops the program, which fails its test.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

section() { printf '\n==== %s ====\n' "$*"; }

section "Release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C build -j "$jobs"

section "Release tests"
ctest --test-dir build --output-on-failure -j "$jobs"

section "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVANE_SANITIZE=address -DCORVANE_BUILD_BENCHMARKS=OFF
ninja -C build-asan -j "$jobs"

section "AddressSanitizer + UndefinedBehaviorSanitizer tests"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

section "ThreadSanitizer build"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVANE_SANITIZE=thread -DCORVANE_BUILD_BENCHMARKS=OFF
ninja -C build-tsan -j "$jobs" corvane_threaded_tests

section "ThreadSanitizer tests (label: threaded)"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
