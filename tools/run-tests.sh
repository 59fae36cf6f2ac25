#!/bin/bash
# Runs the suite of a CTest preset; the tests that failed are run once more on their own, so a rare
# crash of the sanitizers' own leak tracer under load does not fail the run. The first failure
# stays in the log above, and the last line names every test that failed first and passed when
# run again (nothing after the colon when none did), so that a flaky test is seen and mended.
#
# run-tests.sh <preset> <jobs> [more ctest options, such as -R <regex>]
set -u
preset=$1
jobs=$2
# The presets build in build/<preset> (CMakePresets.json).
failed=build/$preset/Testing/Temporary/LastTestsFailed.log
# ctest names the failed tests there as "<number>:<name>", one a line.
names() { [ -f "$1" ] && cut -d: -f2- "$1" | sort -u; }

rm -f "$failed"
ctest --preset "$preset" -j "$jobs" "${@:3}"
status=$?
first=$(names "$failed")
if [ "$status" -ne 0 ] && [ -n "$first" ]; then
    echo "== running the failed tests once more =="
    ctest --preset "$preset" --rerun-failed
    status=$?
    [ "$status" -eq 0 ] && rm -f "$failed"
fi
still=$(names "$failed")
passed_again=$(comm -23 <(echo "$first" | sed '/^$/d') <(echo "$still" | sed '/^$/d') | tr '\n' ' ')
echo "Passed only when run again: ${passed_again% }"
exit "$status"
