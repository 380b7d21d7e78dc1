#!/bin/sh
# Memory running out at every point of an import of every catalogue fixture, every
# generation (tests/fileio/FbxCatalogueMemorySweepTest.cpp, the disabled test): each
# file's import with every allocation let through up to N and the rest refused, the
# manager torn down under the same limit, under ASan and UBSan.
#   tools/oom-sweep.sh [BUILD_TREE] [JOBS] [POINTS]
# BUILD_TREE defaults to build/sanitize (built beforehand), JOBS (processes side by
# side) to 3, POINTS (the most allowances one file tries; a larger file is swept by a
# stride) to 250. One process per file, so a crash stops only its file. Logs go to
# BUILD_TREE/oom-sweep/; prints each file that failed, the count swept and the time
# taken, and exits non-zero when any file failed.
set -u
build_tree=${1:-build/sanitize}
jobs=${2:-3}
points=${3:-250}
program="$build_tree/tests/tests_fileio"
if [ ! -x "$program" ]; then
    echo "no $program: build the sanitize tree first" >&2
    exit 2
fi
suite='Catalogue/FbxCatalogueMemorySweep.'
logs="$build_tree/oom-sweep"
rm -rf "$logs"
mkdir -p "$logs"
# A copy: a rebuild while the sweep runs leaves it alone.
cp "$program" "$logs/tests_fileio"
program="$logs/tests_fileio"
start=$(date +%s)
"$program" --gtest_also_run_disabled_tests --gtest_list_tests --gtest_filter="$suite*" |
    sed -n 's/^  \([^ ]*\).*/\1/p' >"$logs/tests.txt"
export program suite logs points
xargs -P "$jobs" -I '{}' sh -c '
    log="$logs/$(echo "{}" | tr / _).log"
    VUVUVU_SWEEP_POINTS=$points ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$program" --gtest_also_run_disabled_tests --gtest_filter="${suite}{}" >"$log" 2>&1 &&
        grep -q "^\[  PASSED  \] 1 test" "$log" || echo "FAILED {}"
' <"$logs/tests.txt" | sort >"$logs/failed.txt"
end=$(date +%s)
cat "$logs/failed.txt"
echo "files swept: $(wc -l <"$logs/tests.txt"), failed: $(wc -l <"$logs/failed.txt"), jobs: $jobs," \
    "points per file: $points, wall seconds: $((end - start))"
[ ! -s "$logs/failed.txt" ]
