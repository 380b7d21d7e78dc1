#!/bin/sh
# How the import answers on every file of a fixture catalogue, strict and relaxed, as
# built from a tree's sources and its sanitizer build:
#   tools/import-answers.sh SOURCE_TREE BUILD_TREE CATALOGUE > answers.txt
# e.g. tools/import-answers.sh . build/sanitize build/sanitize/tests/fixture-catalog.
# The catalogue is copied to a temporary folder first (a read extracts media beside
# its file). Two trees' answers compare with diff: each changed line is a file whose
# answer changed.
set -eu
source_tree=$(cd "$1" && pwd)
build_tree=$(cd "$2" && pwd)
catalogue=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
libs=""
for lib in fbx7 legacy records fileio rigging geomconv geometry animation scenegraph objects fieldfile base; do
    libs="$libs $build_tree/vuvuvu/libvuvuvu_$lib.a"
done
c++ -std=c++20 -O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -I"$source_tree" \
    -isystem /usr/include/libxml2 -o "$work/import-answers" "$here/import-answers.cpp" \
    "$build_tree/vuvuvu/CMakeFiles/vuvuvu_registration.dir/FbxAllSubsystems.cpp.o" $libs -lxml2 -lz -ldeflate -lpthread
cp -r "$catalogue" "$work/catalogue"
cd "$work/catalogue"
mkdir -p "$work/tmp"
find . -name '*.fbx' | sort | TMPDIR="$work/tmp" ASAN_OPTIONS=detect_leaks=0 xargs "$work/import-answers" | sed 's|^\./||'
