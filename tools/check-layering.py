#!/usr/bin/env python3
"""Fails when a file under vuvuvu/ includes a folder its layer may not see or a
program's folder (a "@program" line of the table), or when the umbrella header
vuvuvu/vuvuvu.h exports a header marked internal.

usage: check-layering.py [--table FILE] [SOURCE_ROOT]

SOURCE_ROOT is the folder holding vuvuvu/ (this checkout by default); the table
is tools/layering.txt of this checkout unless --table names another. Every target
sees the whole source root, so a wrong-way include of inline code would still
build; this check keeps it out. A header is internal when its opening comment
says "Internal to the library"; the umbrella may not reach one at all, directly
or through the headers it includes.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The umbrella vuvuvu/vuvuvu.h sits in folder "." and counts as a target like any other.
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](vuvuvu/(?:(.+)/)?[^/]+)[">]')
INTERNAL = "Internal to the library"


def load_table(path):
    """({folder: folders it may include}, program folders beside vuvuvu/)."""
    table, programs = {}, set()
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if line and line[0] == "@program":
            programs.update(line[1:])
        elif line:
            table[line[0]] = set(line[1:])
    return table, programs


def program_includes(source_root, programs):
    """Includes of a program's folder from inside vuvuvu/: the library never sees them."""
    if not programs:
        return
    pattern = re.compile(r'^\s*#\s*include\s*[<"]((%s)/[^">]+)[">]' % "|".join(map(re.escape, sorted(programs))))
    folder_root = source_root / "vuvuvu"
    for path in sorted(folder_root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = pattern.match(line)
            if match:
                yield f"{path.relative_to(source_root)}:{number}: the library may not include {match.group(2)}/"


def wrong_way_includes(source_root, table):
    folder_root = source_root / "vuvuvu"
    for path in sorted(folder_root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.relative_to(folder_root).as_posix()
        allowed = table.get(folder, set())
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(2) or "."
            if target == folder or "*" in allowed or target in allowed:
                continue
            shown = "vuvuvu/vuvuvu.h" if target == "." else f"vuvuvu/{target}/"
            yield f"{path.relative_to(source_root)}:{number}: {folder} may not include {shown}"


def opening_comment(path):
    lines = path.read_text().splitlines()
    start = 1 if lines and lines[0].strip() == "#pragma once" else 0
    comment = []
    for line in lines[start:]:
        if not line.startswith("//"):
            break
        comment.append(line)
    return " ".join(comment)


def included_headers(source_root, path):
    """(line number, vuvuvu/... path) of each library header the file includes."""
    for number, line in enumerate(path.read_text().splitlines(), 1):
        match = INCLUDE.match(line)
        if match and (source_root / match.group(1)).is_file():
            yield number, match.group(1)


def internal_exports(source_root):
    """Every internal header the umbrella reaches, with the chain of includes to it,
    each reached header walked once."""
    umbrella = source_root / "vuvuvu" / "vuvuvu.h"
    if not umbrella.is_file():
        return
    seen = set()
    for number, first in included_headers(source_root, umbrella):
        pending = [(first, [first])]
        while pending:
            header, chain = pending.pop()
            if header in seen:
                continue
            seen.add(header)
            if INTERNAL in opening_comment(source_root / header):
                through = "".join(f" through {step}" for step in chain[:-1])
                yield f"vuvuvu/vuvuvu.h:{number}: exports {header}{through}, which is internal to the library"
                continue
            for _, below in included_headers(source_root, source_root / header):
                pending.append((below, chain + [below]))


def main(arguments):
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--table", type=pathlib.Path, default=ROOT / "tools" / "layering.txt",
                        help="the allowed table (default: tools/layering.txt)")
    parser.add_argument("source_root", nargs="?", type=pathlib.Path, default=ROOT,
                        help="the folder holding vuvuvu/ (default: this checkout)")
    options = parser.parse_args(arguments)
    if not (options.source_root / "vuvuvu").is_dir():
        parser.error(f"{options.source_root} holds no vuvuvu/ folder")
    table, programs = load_table(options.table)
    failures = list(wrong_way_includes(options.source_root, table))
    failures += program_includes(options.source_root, programs)
    failures += internal_exports(options.source_root)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
