#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (not part of ./test.sh).
#   fuzz/build.sh && ./build/fuzz/FbxFieldBlockFuzz -max_total_time=300 build/fuzz/corpus
# The corpus is seeded with the fixture writer's catalog, each file behind a mode byte.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out/corpus"
sources=(vuvuvu/base/*.cpp vuvuvu/base/platform/*.cpp vuvuvu/fieldfile/*.cpp)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. -I/usr/include/libxml2 \
  fuzz/FbxFieldBlockFuzz.cpp "${sources[@]}" -lz -lxml2 -lpthread -o "$out/FbxFieldBlockFuzz"
# Whole-file opening, binary and text: ./build/fuzz/FbxFieldFileFuzz build/fuzz/file-corpus
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. -I/usr/include/libxml2 \
  fuzz/FbxFieldFileFuzz.cpp "${sources[@]}" -lz -lxml2 -lpthread -o "$out/FbxFieldFileFuzz"
seeds=$(mktemp -d)
python3 tests/fixtures/fbxwriter.py "$seeds"
for file in "$seeds"/*.fbx; do
  name=$(basename "$file" .fbx)
  mode='\x00'
  case "$name" in *7500*) mode='\x01' ;; esac
  case "$name" in *swapped*) mode=$(printf '\\x%02x' $(( ${mode:3:1} + 2 ))) ;; esac
  { printf "$mode"; tail -c +1 "$file"; } > "$out/corpus/$name"
done
# Whole files behind a mode byte: bit 0 set for 64-bit records.
mkdir -p "$out/file-corpus"
python3 tests/fixtures/fbxfieldfiles.py "$seeds"
for file in "$seeds"/*; do
  name=$(basename "$file")
  mode='\x00'
  case "$name" in *7500*|*7600*|*7700*|*8000*) mode='\x01' ;; esac
  { printf "$mode"; cat "$file"; } > "$out/file-corpus/$name"
done
rm -rf "$seeds"
echo "built $out/FbxFieldBlockFuzz and $out/FbxFieldFileFuzz"
