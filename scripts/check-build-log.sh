#!/usr/bin/env bash
# Fails when a build log (what cmake and ninja printed) holds a warning: the
# compiler's and the linker's "warning:" lines, ninja's own, and CMake's
# "CMake Warning" blocks. Colour codes are taken out first, so a compiler told
# to colour its messages for ninja is caught as well.
#
# usage: check-build-log.sh LOG
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 LOG" >&2
    exit 2
fi

warnings="$(sed -E 's/\x1b\[[0-9;]*[A-Za-z]//g' "$1" \
    | grep -iE 'warning:|CMake (Deprecation )?Warning' || true)"

if [ -z "$warnings" ]; then
    exit 0
fi

count="$(printf '%s\n' "$warnings" | wc -l)"
printf '\nThe build printed %d warning line(s) (the whole log is %s):\n' "$count" "$1" >&2
printf '%s\n' "$warnings" | sed -n '1,20p' | cut -c 1-300 >&2
exit 1
