#!/usr/bin/env bash
# The suite's tests run with a temporary directory of their own; before
# them it is made empty, after them it must still be empty and no program
# of this build may still run: every test removes what it makes and waits
# for what it starts.
#
#   leftovers.sh start DIR
#   leftovers.sh check DIR PROGRAM...
set -euo pipefail
mode=$1 dir=$2
shift 2

case "$mode" in
start)
    rm -rf "$dir"
    mkdir -p "$dir"
    ;;
check)
    failures=0
    left=$({ find "$dir" -mindepth 1 -maxdepth 1 -printf "%f\n" 2>/dev/null || true; } | sort | head -20)
    if [ -n "$left" ]; then
        echo "FAILED: the tests left these in $dir:" >&2
        echo "$left" >&2
        failures=1
    fi
    for program in "$@"; do
        for exe in /proc/[0-9]*/exe; do
            if [ "$(readlink "$exe" 2>/dev/null)" = "$program" ]; then
                pid=${exe#/proc/}
                pid=${pid%/exe}
                echo "FAILED: $program still runs (pid $pid)" >&2
                kill -KILL "$pid" 2>/dev/null || true
                failures=1
            fi
        done
    done
    rm -rf "$dir"
    exit $failures
    ;;
*)
    echo "usage: leftovers.sh start DIR | check DIR PROGRAM..." >&2
    exit 2
    ;;
esac
