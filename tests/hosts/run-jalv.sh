#!/usr/bin/env bash
# Runs the built LV2 bundle in Debian's console jalv on a private JACK server
# with the dummy backend for a few seconds, clicks through it and records what
# comes out. Fails on a non-zero exit, on errors in the programs' output, or
# when nothing came out of the plug-in.
#   run-jalv.sh LV2_DIRECTORY PLUGIN_URI WORK_DIRECTORY
# LD_PRELOAD, when set, applies to jalv alone (the sanitizer runtimes that an
# instrumented plug-in needs in an uninstrumented program).
set -euo pipefail

lv2_dir="$(cd "$1" && pwd)"
uri="$2"
work="$3"
seconds=3
preload="${LD_PRELOAD:-}"
unset LD_PRELOAD

rm -rf "$work"
mkdir -p "$work/home"

export HOME="$work/home"
export LV2_PATH="$lv2_dir"
export JACK_DEFAULT_SERVER="corvane-jalv-$$"
export JACK_NO_AUDIO_RESERVATION=1

jackd_pid="" jalv_pid="" metro_pid=""

stop() {
    for pid in $metro_pid $jalv_pid $jackd_pid; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop EXIT

fail() {
    echo "FAILED: $*" >&2
    for log in jackd.log jalv.out jalv.err metro.log rec.log; do
        [ -f "$work/$log" ] && { echo "--- $log" >&2; cat "$work/$log" >&2; }
    done
    exit 1
}

jackd --no-realtime --silent -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "the JACK server did not start"

# jalv runs until its input ends.
LD_PRELOAD="$preload" jalv -x -n corvane-jalv -c corvane_style=7 "$uri" \
    < <(sleep $((seconds + 2))) >"$work/jalv.out" 2>"$work/jalv.err" &
jalv_pid=$!

ports() { jack_lsp 2>/dev/null | grep "^$1:" || true; }

for _ in $(seq 100); do
    [ "$(ports corvane-jalv | wc -l)" -ge 4 ] && break
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended before its ports appeared"
    sleep 0.1
done
mapfile -t plugin_ports < <(ports corvane-jalv)
[ "${#plugin_ports[@]}" -eq 4 ] || fail "expected two inputs and two outputs, found: ${plugin_ports[*]}"

jack_metro -n metro -b 600 -f 1000 -A 0.5 -D 20 >"$work/metro.log" 2>&1 &
metro_pid=$!
for _ in $(seq 50); do
    [ -n "$(ports metro)" ] && break
    sleep 0.1
done
metro_port="$(ports metro | head -n 1)"
[ -n "$metro_port" ] || fail "no metronome port"

# The server may not answer a query at once on a loaded machine: ask again
# until the port's properties come back.
direction() {
    local properties=""
    for _ in $(seq 50); do
        properties="$(jack_lsp -p "$1" 2>/dev/null | grep "properties:" || true)"
        [ -n "$properties" ] && break
        sleep 0.1
    done
    case "$properties" in
        *input*) echo input ;;
        *output*) echo output ;;
        *) echo unknown ;;
    esac
}

inputs=() outputs=()
for port in "${plugin_ports[@]}"; do
    case "$(direction "$port")" in
        input) inputs+=("$port") ;;
        output) outputs+=("$port") ;;
        *) fail "the JACK server gave no properties for $port" ;;
    esac
done
[ "${#inputs[@]}" -eq 2 ] && [ "${#outputs[@]}" -eq 2 ] || fail "ports: inputs ${inputs[*]}, outputs ${outputs[*]}"

for port in "${inputs[@]}"; do
    jack_connect "$metro_port" "$port" || fail "connecting $metro_port to $port"
done

jack_rec -f "$work/out.wav" -d "$seconds" "${outputs[@]}" >"$work/rec.log" 2>&1 || fail "recording the plug-in's output"

wait "$jalv_pid" || fail "jalv exited with status $?"
jalv_pid=""

if grep -Eiq "error|fail|assert|sanitizer|runtime error" "$work/jalv.err" "$work/jalv.out"; then
    fail "jalv reported errors"
fi
grep -q "^Plugin: *$uri\$" "$work/jalv.out" || fail "jalv did not load $uri"

python3 - "$work/out.wav" <<'PY' || fail "the plug-in's output"
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    assert w.getnchannels() == 2, w.getnchannels()
    assert w.getnframes() >= w.getframerate(), w.getnframes()
    assert w.getsampwidth() == 2, w.getsampwidth()
    samples = array.array("h", w.readframes(w.getnframes()))
peak = max(abs(s) for s in samples)
print(f"{len(samples) // 2} frames recorded, peak {peak / 32768:.3f}")
assert peak > 0, "silence"
PY
echo "jalv ran the plug-in for ${seconds} s"
