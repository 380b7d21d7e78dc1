#!/bin/sh
# Memory running out at every point of an import of every catalogue fixture, every
# generation (tests/fileio/FbxCatalogueMemorySweepTest.cpp, the disabled test): each
# file's import with every allocation let through up to N and the rest refused, the
# manager torn down under the same limit, under ASan and UBSan.
#   tools/oom-sweep.sh [BUILD_TREE] [JOBS] [POINTS] [TAIL]
# BUILD_TREE defaults to build/sanitize (built beforehand), JOBS (processes side by
# side) to 2, POINTS (the most allowances one file tries; a larger file is swept by a
# stride) to 250. With TAIL (say 3000), only the files whose scene holds characters,
# control sets, constraints, poses or selection sets, each at every allowance from
# TAIL allocations before the end of its import to the end of the teardown after
# it, and the manager's start-up at every allowance from 1 to 300. One process per
# file, so a crash stops only its file. Logs go to BUILD_TREE/oom-sweep/; prints
# each file that failed, the files and points swept and the time taken, and exits
# non-zero when any file failed.
set -u
build_tree=${1:-build/sanitize}
jobs=${2:-2}
points=${3:-250}
tail=${4:-0}
program="$build_tree/tests/tests_fileio"
if [ ! -x "$program" ]; then
    echo "no $program: build the sanitize tree first" >&2
    exit 2
fi
suite='Catalogue/FbxCatalogueMemorySweep.'
filter="$suite*"
[ "$tail" -gt 0 ] && filter="$filter:FbxStartUpMemorySweep.*"
logs="$build_tree/oom-sweep"
rm -rf "$logs"
mkdir -p "$logs"
# A copy: a rebuild while the sweep runs leaves it alone.
cp "$program" "$logs/tests_fileio"
program="$logs/tests_fileio"
start=$(date +%s)
# Each test by its full name: suite, then the name below it.
"$program" --gtest_also_run_disabled_tests --gtest_list_tests --gtest_filter="$filter" |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' >"$logs/tests.txt"
export program logs points tail
xargs -P "$jobs" -I '{}' sh -c '
    log="$logs/$(echo "{}" | tr / _).log"
    VUVUVU_SWEEP_POINTS=$points VUVUVU_SWEEP_TAIL=$tail ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$program" --gtest_also_run_disabled_tests --gtest_filter="{}" >"$log" 2>&1 &&
        grep -q "^\[  PASSED  \] 1 test" "$log" || echo "FAILED {}"
' <"$logs/tests.txt" | sort >"$logs/failed.txt"
end=$(date +%s)
cat "$logs/failed.txt"
# The tests that swept any point, with their points.
grep -H "^points swept: [1-9]" "$logs"/*.log | sed 's|^.*/\(.*\)\.log:points swept: |\1 |' |
    sort >"$logs/swept.txt"
echo "tests run: $(wc -l <"$logs/tests.txt"), swept: $(wc -l <"$logs/swept.txt")," \
    "points: $(awk '{ n += $2 } END { print n + 0 }' "$logs/swept.txt"), failed: $(wc -l <"$logs/failed.txt")," \
    "jobs: $jobs, points per file: $points, tail: $tail, wall seconds: $((end - start))"
[ ! -s "$logs/failed.txt" ]
