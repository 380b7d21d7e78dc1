#!/usr/bin/env python3
"""Fails when a file under vuvuvu/ includes a folder its layer may not see or a
program's folder (a "@program" line of the table), when a folder beside vuvuvu/
that stands on the public API (a "@public" line) includes an internal header of
the library, or when a header is not where the tree says what it is: the umbrella
vuvuvu/vuvuvu.h reaches every public header and no internal one, and no public
header declares anything for tests.

usage: check-layering.py [--table FILE] [--accepted FILE] [SOURCE_ROOT]

SOURCE_ROOT is the folder holding vuvuvu/ (this checkout by default); the table
is tools/layering.txt of this checkout unless --table names another. Every target
sees the whole source root, so a wrong-way include of inline code would still
build; this check keeps it out. A header is internal when it lies in an
internal/ folder, which belongs to the folder above it: the umbrella may not
reach one, directly or through the headers it includes, and every other header
must be reachable from it. Every header outside internal/ is installed, so none
may carry a test hook: a comment saying a declaration is there for tests, a name
made for them (...ForTest, ...Testing), or a friend class the library does not
define (a test's back door). Tests reach internals through internal headers.
Nor may an installed header offer, in a public section, a member function that
tests, benchmarks or fuzz targets call and nothing of the library or of the
program does (matched by class and name: a call counts for the classes its file
names and those related to them), unless the list (tools/api-for-users.txt) keeps
it for the library's users: a read-out or setter that only the tests need belongs
behind a door in an internal/ header. The list holds no stale entry, and a member
it gives the callers stays in the public section of its class in its installed
header. No declaration a caller of an installed header may use (public or
protected, or at namespace scope) names a type the library defines only in an
internal/ header: a caller could do nothing with it.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The umbrella vuvuvu/vuvuvu.h sits in folder "." and counts as a target like any other.
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](vuvuvu/(?:(.+)/)?[^/]+)[">]')
INTERNAL = "internal"


def layer_of(folder):
    """A folder's internal/ belongs to the folder itself."""
    if folder == INTERNAL:
        return "."
    return folder[: -len("/" + INTERNAL)] if folder.endswith("/" + INTERNAL) else folder


def is_internal(header):
    return INTERNAL in pathlib.PurePosixPath(header).parts[:-1]


def load_table(path):
    """({folder: folders it may include}, program folders beside vuvuvu/, folders
    beside vuvuvu/ held to its public headers)."""
    table, programs, public_only, groups = {}, set(), set(), {}
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if line and line[0] == "@program":
            programs.update(line[1:])
        elif line and line[0] == "@public":
            public_only.update(line[1:])
        elif line and line[0] == "@group":
            groups[line[1]] = set(line[2:])
        elif line:
            table[line[0]] = set(line[1:])
    # A group's name in a row stands for its folders.
    for allowed in table.values():
        for name in [name for name in allowed if name in groups]:
            allowed.discard(name)
            allowed.update(groups[name])
    return table, programs, public_only


def internal_includes(source_root, folders):
    """Includes of an internal/ header of the library from a folder held to the public API."""
    for folder in sorted(folders):
        for path in sorted((source_root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if match and is_internal(match.group(1)):
                    yield (f"{path.relative_to(source_root)}:{number}: {folder}/ stands on the public API and "
                           f"may not include {match.group(1)}")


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
        folder = layer_of(path.parent.relative_to(folder_root).as_posix())
        allowed = table.get(folder, set())
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = layer_of(match.group(2) or ".")
            if target == folder or "*" in allowed or target in allowed:
                continue
            shown = "vuvuvu/vuvuvu.h" if target == "." else f"vuvuvu/{target}/"
            yield f"{path.relative_to(source_root)}:{number}: {folder} may not include {shown}"


def included_headers(source_root, path):
    """(line number, vuvuvu/... path) of each library header the file includes."""
    for number, line in enumerate(path.read_text().splitlines(), 1):
        match = INCLUDE.match(line)
        if match and (source_root / match.group(1)).is_file():
            yield number, match.group(1)


def umbrella_reach(source_root):
    """(headers the umbrella reaches, failures): every reached header walked once; an
    internal one fails with the chain of includes to it."""
    umbrella = source_root / "vuvuvu" / "vuvuvu.h"
    seen, failures = set(), []
    for number, first in included_headers(source_root, umbrella):
        pending = [(first, [first])]
        while pending:
            header, chain = pending.pop()
            if header in seen:
                continue
            seen.add(header)
            if is_internal(header):
                through = "".join(f" through {step}" for step in chain[:-1])
                failures.append(f"vuvuvu/vuvuvu.h:{number}: exports {header}{through}, which is internal")
                continue
            for _, below in included_headers(source_root, source_root / header):
                pending.append((below, chain + [below]))
    return seen, failures


def misplaced_headers(source_root):
    """An internal header the umbrella exports, and a public one it does not reach."""
    if not (source_root / "vuvuvu" / "vuvuvu.h").is_file():
        return []
    reached, failures = umbrella_reach(source_root)
    for path in sorted((source_root / "vuvuvu").rglob("*.h")):
        header = path.relative_to(source_root).as_posix()
        if header != "vuvuvu/vuvuvu.h" and header not in reached and not is_internal(header):
            failures.append(f"{header}: not reachable from vuvuvu/vuvuvu.h: include it there or move it "
                            f"into an {INTERNAL}/ folder")
    return failures


# What gives a declaration away as made for tests: in a comment, words saying so;
# in code, a name built for them.
TEST_HOOK_WORDS = re.compile(r"\b(?:for|by|of) (?:the )?tests?\b|\btests'|\bfor testing\b|\btest hooks?\b",
                             re.IGNORECASE)
TEST_HOOK_NAME = re.compile(r"\b\w*(?:ForTests?|ForTesting|Testing|TESTING|_for_tests?)\w*")
FRIEND_CLASS = re.compile(r"\bfriend\s+(?:class|struct)\s+(\w+)\s*;")
CLASS_DEFINITION = re.compile(r"\b(?:class|struct)\s+(?:\[\[.*?\]\]\s*|alignas\(.*?\)\s*)*(\w+)\s*(?:final\s*)?[:{]")


def code_and_comments(path):
    """(line number, code, comment) of each line, comments split off by // and /* */."""
    in_block = False
    for number, line in enumerate(path.read_text().splitlines(), 1):
        code, comment = "", ""
        rest = line
        while rest:
            if in_block:
                end = rest.find("*/")
                comment += rest if end < 0 else rest[:end]
                rest = "" if end < 0 else rest[end + 2:]
                in_block = end < 0
                continue
            line_comment, block = rest.find("//"), rest.find("/*")
            if line_comment >= 0 and (block < 0 or line_comment < block):
                code, comment = code + rest[:line_comment], comment + rest[line_comment + 2:]
                break
            if block >= 0:
                code += rest[:block]
                rest, in_block = rest[block + 2:], True
                continue
            code += rest
            break
        yield number, code, comment


def defined_classes(source_root):
    """The class and struct names the library defines anywhere under vuvuvu/."""
    names = set()
    for path in (source_root / "vuvuvu").rglob("*"):
        if path.suffix in (".h", ".cpp"):
            code = "\n".join(code for _, code, _ in code_and_comments(path))
            names.update(CLASS_DEFINITION.findall(code))
    return names


def test_hooks(source_root):
    """Declarations of installed headers that are there for tests."""
    defined = defined_classes(source_root)
    for path in sorted((source_root / "vuvuvu").rglob("*.h")):
        header = path.relative_to(source_root).as_posix()
        if is_internal(header):
            continue
        for number, code, comment in code_and_comments(path):
            where = f"{header}:{number}: installed header"
            if TEST_HOOK_WORDS.search(comment):
                yield f"{where} says a declaration is for tests: move it into an {INTERNAL}/ header"
            name = TEST_HOOK_NAME.search(code)
            if name:
                yield f"{where} declares {name.group(0)}, named for tests: move it into an {INTERNAL}/ header"
            for friend in FRIEND_CLASS.findall(code):
                if friend not in defined:
                    yield f"{where} befriends {friend}, which the library does not define"


# Folders whose code only probes the library: what they alone call is no part of
# what the library, or a program built on it, needs.
PROBES = ("tests", "bench", "fuzz")
CALLERS = ("vuvuvu", "converter") + PROBES
CLASS_HEAD = re.compile(r"^\s*(?:template\s*<.*>\s*)?(class|struct)\s+(?:\[\[.*?\]\]\s*|alignas\(.*?\)\s*)*(\w+)"
                        r"\s*(?:final\s*)?(?::([^;{]*))?(?:\{.*)?$")
ACCESS = re.compile(r"^\s*(public|protected|private)\s*:")
# A member function declared: specifiers, a return type, then its name and "(".
MEMBER = re.compile(r"^\s*(?:(?:static|virtual|inline|constexpr|explicit|\[\[nodiscard\]\])\s+)*"
                    r"[\w:<>,\s*&]+?[\s*&](\w+)\s*\(")
NOT_A_MEMBER = re.compile(r"^\s*(?:return|using|typedef|enum|friend|static_assert|#)\b")
CALL = re.compile(r"(?<![\w~])(\w+)\s*\(")
# An out-of-line definition: at the start of a line, a qualified name and "(".
DEFINITION = re.compile(r"^(?!return\b)[\w:<>,*&][\w:<>,*&\s]*?\b(\w+)::(\w+)\s*\(")
QUALIFIED = re.compile(r"\b(\w+)::(\w+)\b")
WORD = re.compile(r"\b[A-Za-z_]\w*\b")
BASE_NAME = re.compile(r"^\s*(?:(?:public|protected|private|virtual)\s+)*(?:\w+::)*(\w+)")
# A declaration that names a type without using it: a forward declaration, a friend.
NAMES_ONLY = re.compile(r"^\s*(?:(?:class|struct|union|enum(?:\s+class)?)\s+\w+\s*(?::\s*[\w:]+\s*)?$|friend\b|"
                        r"namespace\b|using\s+namespace\b|static_assert\b|#)")
NAMESPACE_HEAD = re.compile(r"^\s*(?:inline\s+)?namespace\b")
TYPE_DEFINITION = re.compile(r"^\s*(?:template\s*<.*>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+"
                             r"(?:\[\[.*?\]\]\s*|alignas\(.*?\)\s*)*(\w+)")
TYPE_ALIAS = re.compile(r"^\s*(?:template\s*<.*>\s*)?using\s+(\w+)\s*=")


def declarations(path):
    """(line, text, frames) of each declaration of a header, text cut at its first "{"
    (which it keeps) or ";" and frames the classes around it, innermost last, as [name, access,
    offered]: offered when every enclosing section is public or protected. Bodies
    of functions, enumerators and initialisers are not walked."""
    frames, stack = [], []  # stack: the kind of each open brace
    text, first, directive = "", 0, False
    for number, code, _ in code_and_comments(path):
        # A preprocessor line, with the lines its backslashes continue it onto.
        directive = directive or code.lstrip().startswith("#")
        if directive:
            directive = code.rstrip().endswith("\\")
            continue
        access = ACCESS.match(code)
        if access and stack and stack[-1] == "class":
            frames[-1][1] = access.group(1)
            code = code[access.end():]
        for character in code:
            walked = not stack or stack[-1] in ("namespace", "class")
            if character == "{":
                head = text.strip()
                if walked and head:
                    yield first, head + " {", [list(frame) for frame in frames]
                kind = "block"
                if walked and NAMESPACE_HEAD.match(head):
                    kind = "namespace"
                elif walked and CLASS_HEAD.match(" ".join(head.split())):
                    kind = "class"
                    name = CLASS_HEAD.match(" ".join(head.split()))
                    offered = not frames or (frames[-1][2] and frames[-1][1] != "private")
                    frames.append([name.group(2), "private" if name.group(1) == "class" else "public", offered])
                stack.append(kind)
                text = ""
            elif character == "}":
                if stack and stack.pop() == "class":
                    frames.pop()
                text = ""
            elif walked and character == ";":
                if text.strip():
                    yield first, text.strip(), [list(frame) for frame in frames]
                text = ""
            elif walked:
                if not text.strip() and not character.isspace():
                    first = number
                text += character
        if not stack or stack[-1] in ("namespace", "class"):
            text += "\n" if text.strip() else ""


def is_offered(frames):
    """A declaration a caller of the installed header may use."""
    return not frames or (frames[-1][2] and frames[-1][1] != "private")


def public_members(source_root):
    """({(installed header, class, member function name): first line}, {(header, line):
    (class, name) declared there}, {class: its direct bases}) of the functions the public
    sections of installed headers declare, constructors left out: an overload's line
    declares too."""
    members, lines, bases = {}, {}, {}
    for path in sorted((source_root / "vuvuvu").rglob("*.h")):
        header = path.relative_to(source_root).as_posix()
        internal = is_internal(header)
        for number, text, frames in declarations(path):
            head = CLASS_HEAD.match(" ".join(text.split()))
            if head and head.group(3):
                bases.setdefault(head.group(2), set()).update(
                    base.group(1) for base in map(BASE_NAME.match, head.group(3).split(",")) if base)
            if internal or not frames or frames[-1][1] != "public" or head:
                continue
            member = MEMBER.match(text)
            if member and not NOT_A_MEMBER.match(text) and member.group(1) != frames[-1][0]:
                members.setdefault((header, frames[-1][0], member.group(1)), number)
                lines[(header, number)] = (frames[-1][0], member.group(1))
    return members, lines, bases


def load_accepted(path):
    """{(header, class, name): given} of each public member the list keeps for the
    library's users: a line is "given" or "kept", a header, a class and names;
    given members are operations the library's contract offers its callers."""
    accepted = {}
    if path.is_file():
        for number, line in enumerate(path.read_text().splitlines(), 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) < 4 or words[0] not in ("given", "kept"):
                raise SystemExit(f"{path}:{number}: a line is given or kept, a header, a class and names")
            kind, header, owner, *names = words
            accepted.update(((header, owner, name), kind == "given") for name in names)
    return accepted


def related_classes(bases):
    """{class: the class, the classes derived from it and those it derives from}:
    a call through any of them may reach the class's member (an override is called
    through its base)."""
    related = {}
    for derived, direct in bases.items():
        pending, seen = list(direct), set()
        while pending:
            base = pending.pop()
            if base in seen:
                continue
            seen.add(base)
            related.setdefault(base, {base}).add(derived)
            related.setdefault(derived, {derived}).add(base)
            pending.extend(bases.get(base, ()))
    return related


def members_only_probes_call(source_root, accepted):
    """Public members of installed headers that tests, benchmarks or fuzz targets call
    and nothing of the library or its program does: a read-out or setter left in the
    installed tree for them. A call counts for a class's member when the calling file
    names the class or a class it derives from or that derives from it, or qualifies
    the call with one of them; so a member is not taken for used because an unrelated
    class has one of the same name.
    Then each entry of the list that no longer keeps anything: a member that is gone,
    that the library calls, or that nothing calls."""
    members, declared, bases = public_members(source_root)
    related = related_classes(bases)
    owners = {}
    for _, owner, name in members:
        owners.setdefault(name, set()).add(owner)
    called = {}  # (class, name) -> [by the library or program, by a probe]
    for folder in CALLERS:
        probe = folder in PROBES
        for path in sorted((source_root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative = path.relative_to(source_root).as_posix()
            rows = list(code_and_comments(path))
            words = set(WORD.findall("\n".join(code for _, code, _ in rows)))
            for number, code, _ in rows:
                # A declaration's own name, and a definition's, is no call of it; nor
                # is a call of the same name in its inline body (a forwarder to a
                # member's member) a call of the member declared.
                declaring, skipped = declared.get((relative, number), (None, None))
                defined = DEFINITION.match(code)
                if defined and not probe:
                    skipped = defined.group(2)
                qualified = {}
                for mention in QUALIFIED.finditer(code):
                    qualified[mention.start(2)] = mention.group(1)
                    if mention.group(2) in owners and mention.group(2) != skipped:
                        # Named with its class, called or not (a function handed over).
                        for owner in owners[mention.group(2)]:
                            if mention.group(1) in related.get(owner, {owner}):
                                called.setdefault((owner, mention.group(2)), [False, False])[probe] = True
                for call in CALL.finditer(code):
                    name = call.group(1)
                    if name == skipped:
                        skipped = None
                        continue
                    if name not in owners or call.start(1) in qualified:
                        continue
                    for owner in owners[name]:
                        if owner == declaring and name == declared[(relative, number)][1]:
                            continue
                        if not words.isdisjoint(related.get(owner, {owner})):
                            called.setdefault((owner, name), [False, False])[probe] = True
    needed = set()
    for (header, owner, name), number in sorted(members.items()):
        by_library, by_probe = called.get((owner, name), (False, False))
        if not by_probe or by_library:
            continue
        needed.add((header, owner, name))
        if (header, owner, name) not in accepted:
            yield (f"{header}:{number}: installed header offers {owner}::{name}, which only tests, benchmarks or "
                   f"fuzz targets call: move it behind a door in an {INTERNAL}/ header, or list it in "
                   f"tools/api-for-users.txt when it is there for the library's users")
    for (header, owner, name), given in sorted(accepted.items()):
        if (header, owner, name) not in members:
            if given:
                yield (f"tools/api-for-users.txt: {owner}::{name} is given to the library's callers, but the "
                       f"public section of {owner} in {header} does not declare it: an operation for callers "
                       f"belongs in the installed header, not behind a door in an {INTERNAL}/ header")
            else:
                yield (f"tools/api-for-users.txt: {owner}::{name} is kept for users, but the public section of "
                       f"{owner} in {header} does not declare it: take the entry out")
        elif not given and (header, owner, name) not in needed:
            yield (f"tools/api-for-users.txt: {owner}::{name} is kept for users, but the library calls it or "
                   f"nothing does: take the entry out")


def internal_types(source_root):
    """Types the library defines at namespace scope in internal/ headers alone."""
    inside, outside = set(), set()
    for path in sorted((source_root / "vuvuvu").rglob("*.h")):
        names = inside if is_internal(path.relative_to(source_root).as_posix()) else outside
        for _, text, frames in declarations(path):
            if frames:
                continue
            found = TYPE_DEFINITION.match(text) or TYPE_ALIAS.match(text)
            if found and (TYPE_ALIAS.match(text) or not NAMES_ONLY.match(text) or "{" in text):
                names.add(found.group(1))
    return inside - outside


def internal_types_offered(source_root):
    """Declarations a caller of an installed header may use that name an internal
    type: a caller could not use them."""
    hidden = internal_types(source_root)
    for path in sorted((source_root / "vuvuvu").rglob("*.h")):
        header = path.relative_to(source_root).as_posix()
        if is_internal(header):
            continue
        for number, text, frames in declarations(path):
            if not is_offered(frames) or NAMES_ONLY.match(text):
                continue
            named = sorted(hidden.intersection(WORD.findall(text)))
            if named:
                what = " ".join(text.split())
                yield (f"{header}:{number}: installed declaration names the internal type {', '.join(named)}: "
                       f"make what it hands out usable from the installed headers, or take it out of "
                       f"them ({what[:90]})")


def main(arguments):
    parser = argparse.ArgumentParser(description=" ".join(__doc__.split("\n\n")[0].split()))
    parser.add_argument("--table", type=pathlib.Path, default=ROOT / "tools" / "layering.txt",
                        help="the allowed table (default: tools/layering.txt)")
    parser.add_argument("--accepted", type=pathlib.Path, default=ROOT / "tools" / "api-for-users.txt",
                        help="the public members kept for the library's users though only tests, benchmarks "
                             "and fuzz targets call them (default: tools/api-for-users.txt)")
    parser.add_argument("source_root", nargs="?", type=pathlib.Path, default=ROOT,
                        help="the folder holding vuvuvu/ (default: this checkout)")
    options = parser.parse_args(arguments)
    if not (options.source_root / "vuvuvu").is_dir():
        parser.error(f"{options.source_root} holds no vuvuvu/ folder")
    table, programs, public_only = load_table(options.table)
    failures = list(wrong_way_includes(options.source_root, table))
    failures += program_includes(options.source_root, programs)
    failures += internal_includes(options.source_root, public_only)
    failures += misplaced_headers(options.source_root)
    failures += test_hooks(options.source_root)
    failures += internal_types_offered(options.source_root)
    failures += members_only_probes_call(options.source_root, load_accepted(options.accepted))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
