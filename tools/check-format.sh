#!/usr/bin/env bash
# Fails, naming the first lines that differ, when a C++ file of the library, the
# program, the tests, the benchmarks or the fuzz targets is not laid out as the
# repository's .clang-format says. The tree is laid out by clang-format 14 (Debian's
# clang-format-14, which tools/ensure-deps.sh installs); another version lays some
# code out otherwise, so the check runs that one whatever `clang-format` is on the
# path. `clang-format-14 -i FILE` lays one out.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "$formatter is missing (tools/ensure-deps.sh installs it)." >&2
  exit 1
fi
mapfile -d '' files < <(find vuvuvu converter tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if ! report=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1); then
  printf '%s\n' "$report" | grep -E '^[^ ].*(warning|error):' | head -20 >&2 || true
  echo "Files not laid out as .clang-format says; run $formatter -i on them." >&2
  exit 1
fi
