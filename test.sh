#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan,
# warnings as errors, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-deps.sh

build_dir=build/sanitize
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
[ -f "$build_dir/CMakeCache.txt" ] && generator=()
jobs=$(nproc)

cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVUVUVU_SANITIZE=ON -DVUVUVU_WERROR=ON
cmake --build "$build_dir" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600
