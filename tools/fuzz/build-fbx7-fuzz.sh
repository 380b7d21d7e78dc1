#!/bin/sh
# Builds the FBX 7 import fuzz target with clang's libFuzzer (not part of ./test.sh):
#   tools/fuzz/build-fbx7-fuzz.sh BUILD_DIR
# then run, e.g.:  BUILD_DIR/fuzz-fbx7 -max_total_time=300 CORPUS_DIR
# A corpus to start from: the fixture catalogue of a test build (tests/fixture-catalog).
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:?build folder}
flags="-O1 -g -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$flags" -DVUVUVU_TESTS=OFF > /dev/null
# The library alone: the converter and the benchmarks are no part of the target.
targets=$(cd "$build_dir" && ninja -t targets all | sed -n 's/^\(vuvuvu_[a-z0-9]*\): phony$/\1/p')
cmake --build "$build_dir" -j"${JOBS:-4}" --target $targets
# The registration object first (it fills the class tables before main), then every
# subsystem archive.
libs="$(find "$build_dir/vuvuvu" -name 'FbxAllSubsystems.cpp.o') $(find "$build_dir/vuvuvu" -name 'libvuvuvu_*.a')"
clang++ -std=c++20 -O1 -g -fsanitize=address,undefined,fuzzer -I"$source_dir" -isystem /usr/include/libxml2 \
  "$source_dir/tools/fuzz/FbxFbx7ImportFuzz.cpp" -Wl,--start-group $libs -Wl,--end-group \
  -lxml2 -lz -lpthread -o "$build_dir/fuzz-fbx7"
echo "$build_dir/fuzz-fbx7"
