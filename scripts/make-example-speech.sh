#!/usr/bin/env bash
# Regenerates examples/speech.wav, the bundled example: a short sentence spoken
# by espeak-ng, mono 16-bit PCM at 44.1 kHz.
set -euo pipefail

cd "$(dirname "$0")/.."

text="Hello, this is Corvane. You are hearing my voice through a telephone."
raw="$(mktemp --suffix=.wav)"
trap 'rm -f "$raw"' EXIT

espeak-ng -v en-us -s 150 -w "$raw" "$text"
sox "$raw" -r 44100 -b 16 -c 1 examples/speech.wav rate -v norm -1
