#!/usr/bin/env bash
# Installs what is missing, checks the layering and the layout of every C++ file
# (tools/check-format.sh), builds the library and the tests
# with AddressSanitizer and UBSan and runs the whole test suite. The optimised build
# with the benchmarks (and no tests) is built too (not run), so that it cannot rot
# unseen. Warnings are errors in both. CMAKE_BUILD_PARALLEL_LEVEL caps the jobs. Its
# last line is what the run cost: CPU-seconds (user and system time of this script
# and everything it ran) and wall seconds.
set -euo pipefail
cd "$(dirname "$0")"

report_cost() {
  # `times` in a pipeline would report the pipeline's subshell, so it writes a file.
  local record cpu
  record=$(mktemp)
  times >"$record"
  cpu=$(awk '{ for (i = 1; i <= 2; ++i) { split($i, part, "m"); sum += part[1] * 60 + part[2] } }
             END { printf "%.0f", sum }' "$record")
  rm -f "$record"
  echo "test.sh cost: ${cpu} CPU-seconds, ${SECONDS} s wall"
}
trap report_cost EXIT
tools/ensure-deps.sh
python3 tools/check-layering.py
tools/check-format.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# configure_and_build FOLDER CMAKE_ARGUMENTS...: a folder keeps the generator it
# was first configured with; Ninja when present, else CMake's default.
configure_and_build() {
  local build_dir=$1
  shift
  local generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  [ -f "$build_dir/CMakeCache.txt" ] && generator=()
  cmake -S . -B "$build_dir" "${generator[@]}" -DVUVUVU_WERROR=ON "$@"
  cmake --build "$build_dir" -j "$jobs"
}

# -g1: the line tables the sanitizers' stack traces need, without the descriptions of
# variables, which cost a third of the library's compile time and half its objects.
configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DVUVUVU_SANITIZE=ON
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DVUVUVU_SANITIZE=OFF -DVUVUVU_BENCHMARKS=ON \
  -DVUVUVU_TESTS=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Half as many tests as build jobs at once (two at least): past that the sanitized
# tests took more CPU for no less wall time. On 8 cores, -j8 took 1,043 CPU-seconds
# in 141 s, -j4 534 in 148 s.
test_jobs=$((jobs / 2 > 2 ? jobs / 2 : 2))
ctest --test-dir build/sanitize --output-on-failure -j "$test_jobs" --timeout 600
