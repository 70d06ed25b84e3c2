#!/usr/bin/env bash
# Installs the Debian 12 packages Corvane needs, asking apt only for those that
# are not installed yet, so a run with everything in place needs no network.
#
# usage: setup.sh [build | all] [--check]
#   build    what building the plug-in and the render command needs
#   all      that, and what the tests and benchmarks need (the default)
#   --check  install nothing: exit 0 when the group is complete, 1 otherwise
set -euo pipefail

build_packages=(
    # toolchain
    build-essential
    cmake
    ninja-build
    pkg-config
    ccache
    # the framework, as Debian ships it, with the system libraries it links
    juce-modules-source
    juce-tools
    libflac-dev
    libvorbis-dev
    libogg-dev
    libpng-dev
    libjpeg-dev
    zlib1g-dev
    # the convolver's FFT back end (static, position-independent)
    libfftw3-dev
)

test_packages=(
    # tests and benchmarks
    libgtest-dev
    libbenchmark-dev
    # rendering the background artwork (tools/render-background.sh) and its test
    librsvg2-bin
    fontconfig
    fonts-urw-base35
    # the impulse-response generator and the loudness reference (libebur128,
    # the voice recordings of alsa-utils)
    python3-numpy
    python3-scipy
    alsa-utils
    libebur128-dev
    # regenerating the bundled speech example (scripts/make-example-speech.sh)
    espeak-ng
    sox
    # the editor's tests on a virtual screen, driven by real pointer and key events
    xvfb
    xdotool
    matchbox-window-manager
    x11-utils
    # real LV2 clients for the tests: lv2info and the LV2 vocabulary files it reads
    lilv-utils
    lv2-dev
    # a real LV2 host on a JACK server for the tests, and JACK's own clients
    # (metronome, recorder) around it
    jalv
    jackd2
)

group="all"
check_only=false
for argument in "$@"; do
    case "$argument" in
        build | all) group="$argument" ;;
        --check) check_only=true ;;
        *) echo "usage: $0 [build | all] [--check]" >&2; exit 2 ;;
    esac
done

packages=("${build_packages[@]}")
if [ "$group" = all ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    # A package that was removed but left its configuration behind reads
    # "deinstall ok config-files"; only "install ok installed" counts.
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" != "install ok installed" ]; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$check_only" = true ]; then
    exit 1
fi

# sudo drops the environment, so the frontend goes through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo "${as_root[@]}")
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
