#!/usr/bin/env bash
# Runs a command on a private virtual screen (Xvfb, 800x500, the editor's size)
# with a light window manager, and stops both afterwards whatever happens.
# Listing the tests needs no screen.
#   CORVANE_SCREEN_SIZE     the screen's size, WIDTHxHEIGHT (default 800x500)
#   CORVANE_SCREEN_TIMEOUT  seconds before the command is stopped (default 100)
set -u

for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done

for tool in Xvfb matchbox-window-manager xdotool xprop xdpyinfo shuf; do
    if ! command -v "$tool" > /dev/null; then
        echo "run-on-screen: $tool is missing (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

workDir=$(mktemp -d)
xvfbPid=""
wmPid=""

cleanup()
{
    [ -n "$wmPid" ] && kill "$wmPid" 2> /dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2> /dev/null
    [ -n "$wmPid" ] && wait "$wmPid" 2> /dev/null
    [ -n "$xvfbPid" ] && wait "$xvfbPid" 2> /dev/null
    rm -rf "$workDir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display number far from the usual ones, so that no other program that
# happens to look for a screen at :0 lands on this one. Xvfb refuses a number
# in use; then the next is tried. Two runs that start at once may pick the same
# number: the screen is ours only when its lock file names our server, or the
# other run's cleanup would take it away from under us.
startXvfb()
{
    local number=$1
    Xvfb ":$number" -screen 0 "${CORVANE_SCREEN_SIZE:-800x500}x24" -nolisten tcp -noreset > "$workDir/xvfb.log" 2>&1 &
    xvfbPid=$!

    for _ in $(seq 100); do
        if [ -e "/tmp/.X11-unix/X$number" ] && xdpyinfo -display ":$number" > /dev/null 2>&1; then
            [ "$(tr -d ' \n' < "/tmp/.X$number-lock" 2> /dev/null)" = "$xvfbPid" ] && return 0
            break
        fi
        kill -0 "$xvfbPid" 2> /dev/null || { wait "$xvfbPid" 2> /dev/null; xvfbPid=""; return 1; }
        sleep 0.05
    done

    kill "$xvfbPid" 2> /dev/null
    wait "$xvfbPid" 2> /dev/null
    xvfbPid=""
    return 1
}

display=""
for number in $(shuf -i 100-899 -n 20); do
    [ -e "/tmp/.X$number-lock" ] && continue
    if startXvfb "$number"; then
        display=$number
        break
    fi
done

if [ -z "$display" ]; then
    cat "$workDir/xvfb.log" >&2
    echo "run-on-screen: Xvfb did not start" >&2
    exit 1
fi

export DISPLAY=":$display"

matchbox-window-manager -use_titlebar no -use_cursor no > "$workDir/wm.log" 2>&1 &
wmPid=$!

# The window manager is up once it has announced itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.05
done

timeout --kill-after=5 "${CORVANE_SCREEN_TIMEOUT:-100}" "$@"
