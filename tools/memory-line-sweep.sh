#!/bin/sh
# Every memory line from START MiB to a file's peak, one MiB apart, on scenes whose
# meshes are split by material: each run of the release tarvik must end 0 (converted)
# or 255 (-1, refused with its message); anything else (134 for an abort, 139 for a
# crash) is a fault. The scenes, made by tests/fixtures/fbxconverter.py: a grid of
# 350 x 350 cells of two materials, one mesh of 895,000 quads on four points of two
# materials, and the catalogue's scenes of two materials.
#   tools/memory-line-sweep.sh [TARVIK] [JOBS] [START] [END_PERCENT]
# TARVIK defaults to build/release/converter/tarvik (built beforehand), JOBS (runs
# side by side) to 4, START to 32, END_PERCENT (the last line, in percent of the
# peak) to 100. Each run converts a copy of its input in a folder of
# its own. The peak is the resident size of a run at TARVIK_MEMORY_LIMIT=4G. Prints a
# line per scene (peak, runs, exits 0 and 255, the smallest line that converts) and
# every other exit, and exits non-zero when there was one.
set -u
tarvik=${1:-build/release/converter/tarvik}
jobs=${2:-4}
start=${3:-32}
end_percent=${4:-100}
if [ ! -x "$tarvik" ]; then
    echo "no $tarvik: build the release tree first" >&2
    exit 2
fi
tarvik=$(cd "$(dirname "$tarvik")" && pwd)/$(basename "$tarvik")
fixtures=$(cd "$(dirname "$0")/../tests/fixtures" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/memory-line-sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/runs"
python3 "$fixtures/fbxconverter.py" --split grid 350 350 "$work/in/grid350_2materials.fbx" || exit 2
python3 "$fixtures/fbxconverter.py" --split shared 895000 "$work/in/shared895000quads_2materials.fbx" || exit 2
python3 "$fixtures/fbxconverter.py" "$work/in" converter7_7400.fbx converter7_ascii_7400.fbx \
    converter7_packed_7500.fbx converter7_repeatweight_2materials_ascii_7400.fbx || exit 2

export tarvik work
failed=0
for input in "$work"/in/*.fbx; do
    scene=$(basename "$input")
    folder="$work/runs/peak"
    mkdir -p "$folder"
    cp "$input" "$folder/"
    TARVIK_MEMORY_LIMIT=4G /usr/bin/time -f "%M" -o "$folder/peak.txt" "$tarvik" "$folder/$scene" >/dev/null 2>&1
    peak_status=$?
    peak=$(( ($(tail -n 1 "$folder/peak.txt") + 1023) / 1024 ))
    rm -rf "$folder"
    end=$(( (peak * end_percent + 99) / 100 ))
    [ "$end" -lt "$start" ] && end=$start
    seq "$start" "$end" | sed "s/^/$scene /" >"$work/lines.txt"
    xargs -P "$jobs" -L 1 sh -c '
        folder=$(mktemp -d "$work/runs/run.XXXXXX")
        cp "$work/in/$0" "$folder/"
        TARVIK_MEMORY_LIMIT="$1M" "$tarvik" "$folder/$0" >"$folder/console.txt" 2>&1
        status=$?
        if [ "$status" -ne 0 ] && [ "$status" -ne 255 ]; then
            tail -n 3 "$folder/console.txt" | sed "s/^/    /" >"$work/console_$0_$1.txt"
        fi
        echo "$0 $1 $status"
        rm -rf "$folder"
    ' <"$work/lines.txt" | sort -k2,2n >"$work/results.txt"
    runs=$(wc -l <"$work/results.txt")
    passed=$(awk '$3 == 0' "$work/results.txt" | wc -l)
    refused=$(awk '$3 == 255' "$work/results.txt" | wc -l)
    smallest=$(awk '$3 == 0 { print $2 "M"; exit }' "$work/results.txt")
    echo "$scene: peak ${peak} MiB (exit $peak_status at 4G), lines ${start}M..${end}M: $runs runs," \
        "exit 0: $passed, exit 255: $refused, smallest line converting: ${smallest:-none}"
    awk '$3 != 0 && $3 != 255 { print "  FAULT: line " $2 "M exit " $3 }' "$work/results.txt"
    for console in "$work"/console_"$scene"_*.txt; do
        [ -e "$console" ] && cat "$console"
    done
    [ "$(awk '$3 != 0 && $3 != 255' "$work/results.txt" | wc -l)" -eq 0 ] || failed=1
done
exit $failed
