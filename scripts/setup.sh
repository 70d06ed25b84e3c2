#!/usr/bin/env bash
# Installs what building and testing Corvane needs on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${packages[@]}"
