#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (not part of ./test.sh) into build/fuzz:
# the library and the converter compiled with AddressSanitizer and UBSan, fuzzer
# coverage where fuzz/CMakeLists.txt says, then the five targets. Writes the seeds with the fixture writers:
#   build/fuzz/seeds/block    field blocks: the fixture catalogue, each file behind a mode byte
#   build/fuzz/seeds/file     whole field files, each behind a mode byte
#   build/fuzz/seeds/import   whole scenes of every reader (FBX 7 binary 32 and 64 bit
#                             and text, FBX 6.1, FBX 5.8 and 5.0), up to 32 KB each
#   build/fuzz/seeds/text     value texts: numbers as writers and other programs spell them
# Then, e.g. (a corpus folder first, which the run fills, then the seeds):
#   build/fuzz/FbxImportFuzz -entropic_feature_frequency_threshold=16 -max_total_time=600 \
#       -timeout=10 -rss_limit_mb=2560 -max_len=65536 build/fuzz/corpus/import build/fuzz/seeds/import
#   build/fuzz/TarvikConvertFuzz -close_fd_mask=1 ... build/fuzz/corpus/convert build/fuzz/seeds/import
#   build/fuzz/FbxTextValueFuzz -max_total_time=600 -max_len=64 build/fuzz/corpus/text build/fuzz/seeds/text
# (fuzz/README.md says why the threshold)
# JOBS caps the build's jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
flags="-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
[ -f "$out/CMakeCache.txt" ] && generator=()
CC=clang CXX=clang++ cmake -S . -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$flags" \
  -DVUVUVU_FUZZ=ON -DVUVUVU_TESTS=OFF -DVUVUVU_BENCHMARKS=OFF >/dev/null
cmake --build "$out" -j "${JOBS:-4}" --target vuvuvu_fuzz

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
rm -rf "$out/seeds"
mkdir -p "$out/seeds/block" "$out/seeds/file" "$out/seeds/import" "$out/seeds/text" "$out/corpus/block" \
  "$out/corpus/file" "$out/corpus/import" "$out/corpus/convert" "$out/corpus/text"
export PYTHONDONTWRITEBYTECODE=1

# Field blocks: mode bit 0 for 64-bit records, bit 1 for a byte-swapped file.
mkdir "$seeds/catalog"
python3 tests/fixtures/fbxwriter.py "$seeds/catalog" >/dev/null
for file in "$seeds/catalog"/*.fbx; do
  name=$(basename "$file" .fbx)
  mode=0
  case "$name" in *7500*) mode=1 ;; esac
  case "$name" in *swapped*) mode=$((mode + 2)) ;; esac
  { printf "\\x0$mode"; cat "$file"; } >"$out/seeds/block/$name"
done

# Whole field files: mode bit 0 for 64-bit records.
mkdir "$seeds/fieldfiles"
python3 tests/fixtures/fbxfieldfiles.py "$seeds/fieldfiles" >/dev/null
for file in "$seeds/catalog"/* "$seeds/fieldfiles"/*; do
  name=$(basename "$file")
  mode=0
  case "$name" in *7500* | *7600* | *7700* | *8000*) mode=1 ;; esac
  { printf "\\x0$mode"; cat "$file"; } >"$out/seeds/file/$name"
done

# Whole scenes: every scene writer of the fixture catalogue, small files only.
for writer in fbxscenes7 fbxobjects7 fbxdocument7 fbxgeometry7 fbxmodel7 fbxcurves fbxextras7 fbxmedia7 \
  fbxrigging7 fbxrigscene7 fbxconverter fbxscenes6 fbxgeometry6 fbxmodels6 fbxconverter6 fbxsurfaces6 \
  fbxtakes6 fbxextras6 fbxmedia6 fbxconstraints fbxposes fbxcharacters fbxdecisions fbxscenes5 fbxmodels5; do
  mkdir "$seeds/$writer"
  python3 "tests/fixtures/$writer.py" "$seeds/$writer" >/dev/null
  for file in "$seeds/$writer"/*.fbx; do
    if [ "$(stat -c %s "$file")" -le 32768 ]; then cp "$file" "$out/seeds/import/$writer-$(basename "$file")"; fi
  done
done
# Value texts, one a file.
seed=0
for text in "-1.0" "-1,-1.0,4294967295.0" "1.5,2.5e3,-7" "+7.0E+0" " 12" "0x1p3" "1.#INF,-1.#IND,1.#QNAN0" \
  "inf,-Infinity,nan" "nan(1)" "1e-400,1e400,4.9e-324" "-9223372036854775808" "18446744073709551616" \
  "7.038531e-26" "\"2.5\"x" "1e" "-.5"; do
  printf '%s' "$text" >"$out/seeds/text/$seed"
  seed=$((seed + 1))
done
echo "built $out/{FbxFieldBlockFuzz,FbxFieldFileFuzz,FbxTextValueFuzz,FbxImportFuzz,TarvikConvertFuzz};" \
  "seeds in $out/seeds: $(ls "$out/seeds/block" | wc -l) block, $(ls "$out/seeds/file" | wc -l) file," \
  "$(ls "$out/seeds/import" | wc -l) import, $(ls "$out/seeds/text" | wc -l) text"
