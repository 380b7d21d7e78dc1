#!/usr/bin/env bash
# Fails, naming the first lines that differ, when a C++ file of the library, the
# program, the tests, the benchmarks or the fuzz targets is not laid out as the
# repository's .clang-format says. `clang-format -i FILE` lays one out.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find vuvuvu converter tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  printf '%s\n' "$report" | grep -E '^[^ ].*(warning|error):' | head -20 >&2 || true
  echo "Files not laid out as .clang-format says; run clang-format -i on them." >&2
  exit 1
fi
