#!/usr/bin/env bash
# Runs one of the plug-in validators' scripts on a built bundle:
#   run-validator.sh VALIDATORS_DIR [--on-screen] SCRIPT BUNDLE [options...]
# The validators are tools kept beside the repository, not part of it: where
# their folder is absent the run is skipped (exit 77, CTest's skip code).
# --on-screen runs the script on the tests' private screen.
set -u

validators=$1
shift

onScreen=0
if [ "${1:-}" = "--on-screen" ]; then
    onScreen=1
    shift
fi

script=$1
shift

if [ ! -x "$validators/$script" ]; then
    echo "skipped: no $script in $validators (CORVANE_VALIDATORS_DIR names the validators' folder)"
    exit 77
fi

if [ "$onScreen" = 1 ]; then
    exec "$(dirname "$0")/../screen/run-on-screen.sh" "$validators/$script" "$@"
fi

exec "$validators/$script" "$@"
