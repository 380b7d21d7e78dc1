#!/bin/sh
# Names one file system takes for one, and names it refuses, on real vfat and exFAT
# mounts over FUSE: a manual check (CI has no FUSE; run as root, with fusefat,
# dosfstools, exfat-fuse and exfatprogs installed).
#   tools/fuse-names.sh [TARVIK]
# TARVIK defaults to build/sanitize/converter/tarvik. Makes a vfat and an exFAT image
# in a folder of its own under $TMPDIR (exfat-fuse run as root mounts only a block
# device: its image goes through a loop device), mounts each, and converts there,
# each over an earlier set of outputs and media:
#   case.fbx     two embedded files whose names differ only by case;
#   refused.fbx  an embedded file whose name holds a '|', which vfat refuses;
#   <long>.fbx   an input whose name fits (250 letters) but whose outputs' do not.
# For each it prints the exit status, the lines the run printed, whether every
# earlier file is as it was, the media extracted, and any run folder left. A sound
# run either fails (exit 255, the names said) with the earlier set as it was, or
# exits 0 with every embedded file extracted under a name of its own; never a folder
# left. Exits non-zero when any case shows otherwise.
set -u
tarvik=$(realpath "${1:-build/sanitize/converter/tarvik}")
here=$(dirname "$(realpath "$0")")
fixtures="$here/../tests/fixtures"
if [ ! -x "$tarvik" ]; then
    echo "no $tarvik: build it first" >&2
    exit 2
fi
for tool in fusefat mkfs.vfat mkfs.exfat mount.exfat-fuse fusermount losetup; do
    command -v "$tool" >/dev/null || { echo "no $tool" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/fuse-names.XXXXXX")
loop=
cleanup() {
    for mount in "$work/vfat" "$work/exfat"; do
        mountpoint -q "$mount" && fusermount -u "$mount"
    done
    [ -n "$loop" ] && losetup -d "$loop"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

long=$(printf 'L%.0s' $(seq 1 246))
python3 - "$fixtures" "$work" "$long" <<'EOF'
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])
from fbxconverter import converter_scene, embedded_file
from fbxfieldfiles import header_extension
from fbxwriter import Record, Section, build_file

def scene(names):
    embedding = Record("Embedding", [], [embedded_file(n, 4, [n[:4].encode()]) for n in names])
    records = converter_scene().records(True) + ([embedding] if names else [])
    return build_file([Section(records)], 7500, header_extension=header_extension(7500, tc_definition=127))

work, long = sys.argv[2], sys.argv[3]
for name, media in (("case", ["Skin.png", "skin.png"]), ("refused", ["sk|in.png"]), (long, [])):
    with open("%s/%s.fbx" % (work, name), "wb") as f:
        f.write(scene(media))
EOF

mkfs.vfat -C "$work/vfat.img" 65536 >/dev/null
truncate -s 64M "$work/exfat.img"
mkfs.exfat "$work/exfat.img" >/dev/null
mkdir "$work/vfat" "$work/exfat"
fusefat -o rw+ "$work/vfat.img" "$work/vfat" >/dev/null
loop=$(losetup -f --show "$work/exfat.img")
mount.exfat-fuse "$loop" "$work/exfat" >/dev/null 2>&1

# The folder's files and their bytes, the input excepted.
snapshot() {
    (cd "$1" && find . -path ./"$2" -prune -o -type f -print | LC_ALL=C sort | while read -r f; do
        printf '%s %s\n' "$f" "$(md5sum < "$f" | cut -c1-32)"
    done)
}

failed=0
for fs in vfat exfat; do
    for stem in case refused "$long"; do
        case $stem in case) media=2 ;; refused) media=1 ;; *) media=0 ;; esac
        folder="$work/$fs/$(echo "$stem" | cut -c1-8)"
        mkdir "$folder"
        cp "$work/$stem.fbx" "$folder/"
        mkdir "$folder/$stem.fbm"
        echo earlier > "$folder/$stem.fbm/skin.png"
        for ending in bin bin.txt anm anm.txt; do
            echo "earlier $ending" > "$folder/$stem.fbx.$ending" 2>/dev/null
        done
        before=$(snapshot "$folder" "$stem.fbx")
        said=$(cd "$folder" && "$tarvik" "$stem.fbx" 2>&1)
        status=$?
        after=$(snapshot "$folder" "$stem.fbx")
        left=$(cd "$folder" && ls -A | grep '\.tarvik-' || true)
        same=yes
        [ "$before" = "$after" ] || same=no
        extracted=$(cd "$folder" && find "$stem.fbm" -type f | LC_ALL=C sort | tr '\n' ' ')
        echo "== $fs $(echo "$stem" | cut -c1-12): exit $status, earlier set as it was: $same," \
            "media: ${extracted:-none}, run folders left: ${left:-none}"
        echo "$said" | grep -v '^Start\|^Finish\|^Output' | sed 's/^/   /'
        sound=yes
        [ -n "$left" ] && sound=no
        [ "$status" -ne 0 ] && [ "$same" = no ] && sound=no
        [ "$status" -eq 0 ] && [ "$(echo "$extracted" | wc -w)" -ne "$media" ] && sound=no
        if [ "$sound" = no ]; then
            echo "   NOT SOUND"
            failed=1
            if [ "$status" -ne 0 ] && [ "$same" = no ]; then
                echo "$before" > "$work/before"
                echo "$after" > "$work/after"
                diff "$work/before" "$work/after" | sed 's/^/   /'
            fi
        fi
    done
done
exit $failed
