#!/usr/bin/env python3
"""Writes the bundled example, examples/tarvik_example.fbx: the fixture writer's
model scene (tests/fixtures/fbxmodel7.py) as a binary FBX 7.5 file. It is a capped
cylinder of 288 polygons (quads on its side, triangles in its caps) with normals and
UVs, two materials with a file texture each, three bones weighing its points, and
two seconds of animation. ./run.sh converts a copy of it when given no file.

    python3 examples/make_example.py      # rewrites examples/tarvik_example.fbx
"""

import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))

from fbxmodel7 import model_scene  # noqa: E402
from fbxscenes7 import write_forms  # noqa: E402
from fbxwriter import self_check  # noqa: E402


def main():
    self_check()
    files = write_forms("tarvik_example", model_scene(), (("%s.fbx", 7500, True),))
    with open(os.path.join(HERE, "tarvik_example.fbx"), "wb") as f:
        f.write(files["tarvik_example.fbx"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
