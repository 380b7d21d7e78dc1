#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (not part of ./test.sh) into build/fuzz:
# the library and the converter compiled with AddressSanitizer and UBSan, fuzzer
# coverage where fuzz/CMakeLists.txt says, then the five targets. Writes the seeds with the fixture writers
# into build/fuzz/seeds/{block,file,import,text} (fuzz/write_seeds.py says which).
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

rm -rf "$out/seeds"
PYTHONDONTWRITEBYTECODE=1 python3 fuzz/write_seeds.py "$out/seeds"
mkdir -p "$out/corpus/block" "$out/corpus/file" "$out/corpus/import" "$out/corpus/convert" "$out/corpus/text"
echo "built $out/{FbxFieldBlockFuzz,FbxFieldFileFuzz,FbxTextValueFuzz,FbxImportFuzz,TarvikConvertFuzz};" \
  "seeds in $out/seeds: $(ls "$out/seeds/block" | wc -l) block, $(ls "$out/seeds/file" | wc -l) file," \
  "$(ls "$out/seeds/import" | wc -l) import, $(ls "$out/seeds/text" | wc -l) text"
