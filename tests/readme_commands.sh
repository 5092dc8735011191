#!/usr/bin/env bash
# The README's Testing commands work as shown: the build they configure has
# the tests, and every ctest and GoogleTest filter in them finds at least
# one test of this build.
#
#   readme_commands.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The indented command lines of the Testing section.
commands=$(awk '/^## Testing/ {in_section = 1; next} /^## / {in_section = 0}
                in_section && /^    / {sub(/^    /, ""); print}' "$source/README.md")
[ -n "$commands" ] || { echo "FAILED: no commands in the README's Testing section" >&2; exit 1; }

found=0
while IFS= read -r line; do
    if [[ "$line" == cmake\ -S* ]]; then
        # tools/setup configures without the tests; the README's line must
        # switch them on again in the same build directory.
        [[ "$line" == *-DQUORVANTELLE_TESTS=ON* ]] || fail "configures without -DQUORVANTELLE_TESTS=ON: $line"
    elif [[ "$line" =~ ^ctest\ .*-R\ ([^ ]+) ]]; then
        pattern=${BASH_REMATCH[1]}
        count=$(ctest --test-dir "$build" -N -R "$pattern" | awk '/^Total Tests:/ {print $3}')
        [ "${count:-0}" -gt 0 ] || fail "ctest -R $pattern finds no test"
        found=$((found + 1))
    elif [[ "$line" =~ ^build/tests/([a-z0-9_]+)\ --gtest_filter=\'([^\']+)\' ]]; then
        program=$build/tests/${BASH_REMATCH[1]} filter=${BASH_REMATCH[2]}
        [ -x "$program" ] || { fail "no test program $program"; continue; }
        count=$("$program" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
        [ "$count" -gt 0 ] || fail "$program --gtest_filter='$filter' finds no test"
        found=$((found + 1))
    else
        fail "a command this check does not know: $line"
    fi
done <<<"$commands"
[ "$found" -gt 0 ] || fail "no test filter in the README's Testing section"
[ "$failures" -eq 0 ] || exit 1
echo "the README's Testing commands: $found filters, each finds tests"
