#!/usr/bin/env bash
# Installs what is missing, builds Corvane and runs every test, three times:
#   build/       Release, the whole suite;
#   build-asan/  AddressSanitizer with UndefinedBehaviorSanitizer, the whole suite;
#   build-tsan/  ThreadSanitizer, the tests labelled "threaded".
# The sanitizer builds are RelWithDebInfo, built at -O1 with line tables.
# Any compiler warning, failing test or sanitizer report ends the run with a
# non-zero status.
set -euo pipefail

cd "$(dirname "$0")/.."

bash scripts/setup.sh all

jobs="$(nproc)"

# A sanitizer report stops the program, which fails its test.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

section() { printf '\n==== %s ====\n' "$*"; }

# Configures and builds one tree, keeping what cmake and ninja print in
# DIR/build.log, and fails when it holds a warning: the build is kept free of
# them so that a new one is seen. A warning of an object built by an earlier run
# is not printed again, so this checks fully only a fresh tree (as CI's is);
# ccache replays the warnings of the objects it has.
configure_and_build() {
    local dir="$1" targets="$2"
    shift 2
    mkdir -p "$dir"
    local log="$dir/build.log"
    cmake -S . -B "$dir" -G Ninja "$@" 2>&1 | tee "$log"
    # shellcheck disable=SC2086 # the target list splits into words on purpose
    ninja -C "$dir" -j "$jobs" $targets 2>&1 | tee -a "$log"
    bash scripts/check-build-log.sh "$log"
}

section "Release build"
configure_and_build build "" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCHMARKS=ON

section "Release tests"
ctest --test-dir build --output-on-failure -j "$jobs"

section "AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build-asan "" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVANE_SANITIZE=address -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCHMARKS=OFF

section "AddressSanitizer + UndefinedBehaviorSanitizer tests"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

section "ThreadSanitizer build"
configure_and_build build-tsan corvane_threaded_tests -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVANE_SANITIZE=thread -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCHMARKS=OFF

section "ThreadSanitizer tests (label: threaded)"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
