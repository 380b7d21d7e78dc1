#!/usr/bin/env bash
# Converts an FBX scene with tarvik: ./run.sh [file.fbx] [--uemodel] [--rootnomove]
# Installs what the build needs (tools/ensure-deps.sh), builds an optimised tarvik in
# build/run and runs it on the file; the outputs go next to the file. Without a file
# (or when the first argument is an option) it converts a copy of the bundled example,
# examples/tarvik_example.fbx, inside build/run/example/. Exits with tarvik's status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/build/run

"$here/tools/ensure-deps.sh"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
[ -f "$build/CMakeCache.txt" ] && generator=()
log=$build.log
mkdir -p "$build"
echo "Building tarvik in build/run (log: build/run.log) ..."
if ! { cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVUVUVU_TESTS=OFF \
         -DVUVUVU_BENCHMARKS=OFF &&
       cmake --build "$build" --target tarvik -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "The build failed; the whole log is in $log." >&2
  exit 1
fi
tarvik=$build/converter/tarvik

if [ $# -eq 0 ] || [[ $1 == --* ]]; then
  example=$build/example/tarvik_example.fbx
  mkdir -p "$(dirname "$example")"
  rm -f "$example".*
  cp "$here/examples/tarvik_example.fbx" "$example"
  status=0
  "$tarvik" "$example" "$@" || status=$?
  echo "Outputs (in $(dirname "$example")):"
  found=0
  for output in "$example".bin "$example".bin.txt "$example".anm "$example".anm.txt; do
    if [ -f "$output" ]; then
      echo "  $(basename "$output")"
      found=1
    fi
  done
  [ $found -eq 1 ] || echo "  none"
  exit $status
fi

exec "$tarvik" "$@"
