#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets into OUT, from the files of the fixture writers
in CATALOGUE (a folder per writer, as the test build writes them) or, without one, by
running the writers into a folder of their own:

    python3 fuzz/write_seeds.py OUT [CATALOGUE]

    OUT/block    field blocks: fbxwriter's catalogue, each file behind a mode byte
    OUT/file     whole field files, each behind a mode byte
    OUT/import   whole scenes of every reader (FBX 7 binary 32 and 64 bit and text,
                 FBX 6.1, FBX 5.8 and 5.0), up to 32 KB each
    OUT/text     value texts: numbers as writers and other programs spell them

fuzz/build.sh writes them for a fuzzing run; tests_converter replays every target over
its own seeds once, so that a target that stops on one of them fails the tests.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
WRITERS = HERE.parent / "tests" / "fixtures"
SCENE_WRITERS = (
    "fbxscenes7 fbxobjects7 fbxdocument7 fbxgeometry7 fbxmodel7 fbxcurves fbxextras7 fbxmedia7 fbxrigging7 "
    "fbxrigscene7 fbxconverter fbxscenes6 fbxgeometry6 fbxmodels6 fbxconverter6 fbxsurfaces6 fbxtakes6 "
    "fbxextras6 fbxmedia6 fbxconstraints fbxposes fbxcharacters fbxdecisions fbxscenes5 fbxmodels5"
).split()
TEXTS = [
    "-1.0", "-1,-1.0,4294967295.0", "1.5,2.5e3,-7", "+7.0E+0", " 12", "0x1p3", "1.#INF,-1.#IND,1.#QNAN0",
    "inf,-Infinity,nan", "nan(1)", "1e-400,1e400,4.9e-324", "-9223372036854775808", "18446744073709551616",
    "7.038531e-26", '"2.5"x', "1e", "-.5",
    # Whole values past 2^63 and at the ends of 64 bits, spelled as reals and as digits.
    "1e19,9.3e18,-9.2e18", "-9223372036854775808.0,18446744073709551615,2e19",
]
# Records of 64 bits in a file of version 7.5 or later.
WIDE = ("7500", "7600", "7700", "8000")
LARGEST_SCENE = 32768


def write_seeds(out, catalogue):
    for kind in ("block", "file", "import", "text"):
        shutil.rmtree(out / kind, ignore_errors=True)
        (out / kind).mkdir(parents=True)
    # Field blocks: mode bit 0 for 64-bit records, bit 1 for a byte-swapped file.
    for file in sorted((catalogue / "fbxwriter").glob("*.fbx")):
        mode = (1 if "7500" in file.stem else 0) + (2 if "swapped" in file.stem else 0)
        (out / "block" / file.stem).write_bytes(bytes([mode]) + file.read_bytes())
    # Whole field files: mode bit 0 for 64-bit records.
    for writer in ("fbxwriter", "fbxfieldfiles"):
        for file in sorted((catalogue / writer).iterdir()):
            mode = 1 if any(version in file.name for version in WIDE) else 0
            (out / "file" / file.name).write_bytes(bytes([mode]) + file.read_bytes())
    # Whole scenes: every scene writer of the fixture catalogue, small files only.
    for writer in SCENE_WRITERS:
        for file in sorted((catalogue / writer).glob("*.fbx")):
            if file.stat().st_size <= LARGEST_SCENE:
                shutil.copyfile(file, out / "import" / f"{writer}-{file.name}")
    for number, text in enumerate(TEXTS):
        (out / "text" / str(number)).write_bytes(text.encode())


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    if len(sys.argv) == 3:
        write_seeds(out, pathlib.Path(sys.argv[2]))
        return
    with tempfile.TemporaryDirectory() as folder:
        catalogue = pathlib.Path(folder)
        for writer in ["fbxwriter", "fbxfieldfiles"] + SCENE_WRITERS:
            (catalogue / writer).mkdir()
            subprocess.run([sys.executable, str(WRITERS / f"{writer}.py"), str(catalogue / writer)], check=True,
                           stdout=subprocess.DEVNULL)
        write_seeds(out, catalogue)


if __name__ == "__main__":
    main()
