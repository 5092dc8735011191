#!/usr/bin/env bash
# What a start of the program costs, against the least the same work can
# cost, printed as ratios in one run:
#
#   - a scripted run, /usr/bin/printf 'E\033' | quorvantelle on a local
#     device (/dev/null as LPT1:), against /usr/bin/printf of the bytes the
#     program sends for E (ESC &l0O CR LF) to the same device;   goal <= 3x
#   - quorvantelle --version against /bin/true;
#   - the peak resident set of the scripted run (GNU time's maximum RSS);
#                                                                 goal <= 4 MB
#
#   benchmarks/startup.sh [PROGRAM] [RUNS]    default build/quorvantelle, 300
#
# Each figure is the whole of RUNS runs in a row, the best of three such
# rounds, so that a busy moment counts less. Run it on a quiet machine,
# against a build of the default type (RelWithDebInfo) or the package's.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/quorvantelle}
runs=${2:-300}
[ -x "$program" ] || { echo "benchmarks/startup.sh: no program at $program (build it first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "benchmarks/startup.sh: needs GNU time (Debian's time package)" >&2; exit 2; }
export QUORVANTELLE_LPT1=/dev/null

scripted_run() { /usr/bin/printf 'E\033' | "$program" >/dev/null; }
printf_run() { /usr/bin/printf '\033&l0O\r\n' >/dev/null; }
version_run() { "$program" --version >/dev/null; }
true_run() { /bin/true; }

# Microseconds for RUNS calls of $1, the best of three rounds.
best_time() {
    local best= round start elapsed i
    for round in 1 2 3; do
        start=${EPOCHREALTIME/./}
        for ((i = 0; i < runs; i++)); do "$1"; done
        elapsed=$(( ${EPOCHREALTIME/./} - start ))
        if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    done
    echo "$best"
}

# "A / B" with both per run in milliseconds, and their ratio.
compare() {
    local name=$1 goal=$2 a b
    a=$(best_time "$3")
    b=$(best_time "$4")
    awk -v name="$name" -v goal="$goal" -v a="$a" -v b="$b" -v runs="$runs" 'BEGIN {
        printf "%-36s %6.2fx  (%.3f ms against %.3f ms a run)%s\n", name, a / b, a / runs / 1000, b / runs / 1000, goal
    }'
}

# The scripted run's code is checked before anything is timed.
status=0
/usr/bin/printf 'E\033' | "$program" >/dev/null || status=$?
[ "$status" -eq 0 ] || { echo "benchmarks/startup.sh: the scripted run ended with status $status" >&2; exit 1; }

echo "$program, $runs runs each, best of 3 rounds"
compare "scripted run / printf of its bytes" "   goal <= 3x" scripted_run printf_run
compare "--version / /bin/true" "" version_run true_run
peak=$( { /usr/bin/printf 'E\033' | /usr/bin/time -f '%M' "$program" >/dev/null; } 2>&1 | tail -n 1)
awk -v kib="$peak" 'BEGIN { printf "%-36s %6.2f MB (%d KiB)   goal <= 4 MB\n", "peak RSS of the scripted run", kib / 1024, kib }'
