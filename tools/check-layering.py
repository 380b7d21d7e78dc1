#!/usr/bin/env python3
"""Fails when a file under vuvuvu/ includes a folder its layer may not see.

The allowed table is tools/layering.txt. Every target sees the whole source root,
so a wrong-way include of inline code would still build; this check keeps it out.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]vuvuvu/(.+)/[^/]+[">]')


def load_table(path):
    table = {}
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if line:
            table[line[0]] = set(line[1:])
    return table


def main():
    table = load_table(ROOT / "tools" / "layering.txt")
    source_root = ROOT / "vuvuvu"
    failures = []
    for path in sorted(source_root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.relative_to(source_root).as_posix()
        allowed = table.get(folder, set())
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target == folder or "*" in allowed or target in allowed:
                continue
            failures.append(f"{path.relative_to(ROOT)}:{number}: {folder} may not include vuvuvu/{target}/")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
