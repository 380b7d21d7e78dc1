#!/usr/bin/env python3
"""The built tarvik under every glibc malloc setting, alone and in pairs.

Three scenes of the fixture writer (meshes with normals by polygon vertex, FBX 6.1
NURBS, a skinned and animated two-material scene) are converted at 1.15 x their peak
resident size (measured here first, no setting given, under a line of 4 GiB; or as
--lines sets), under each setting as a GLIBC_TUNABLES entry and, where glibc has one,
as its MALLOC_*_ variable, then under every pair of settings as tunables (the first
value of each, every value of hugetlb). Per run the exit status and the peak resident
size (VmHWM, the child's ru_maxrss) against the line. A run ends exit 0 under its
line or -1 under it; anything else is a fault.

Then two preloaded mallocs built from tools/preload/: one that tells no block's size
(the line cannot be held there: the run converts below its peak, and says so once),
and glibc's refused while the C library opens the Nth output stream (the run names
the memory, as every refusal does).

Then surface scenes, and scenes whose reading reallocates large blocks, with the
program break blocked 0 to 8 MiB (by 1) above where it was as the process started
(tools/preload/block-break.c maps a page there): glibc grows its arena at the break at
first, and by mappings once the break meets the page, after the line opened. Each at
its default line and at 1.05, 1.15 and 1.3 x its peak (measured with the break free),
three runs each: no run ends 0 above its line. --blocked-break runs this part alone.

Then the heap's other shapes: a bind pose and keyed curves under glibc.malloc.hugetlb=2,
with the break blocked at the break itself, with 4, 8, 17 and 32 arenas left full
of free chunks by threads before main (tools/preload/free-arenas.c; malloc_info longer
than 64 KiB from 17 on), and under hugetlb=2 with 4 such arenas. Each at 1.15 and
1.3 x its peak in that shape, three runs each: every run converts under its line.
--heap-shapes runs this part alone.

Then many free arenas: the bind pose with 24 to 64 of them, whose threads' peak before
main is the run's peak (the pose's own is below it), at 0.9 to 1.15 x the peak in that
shape, two runs each: no run ends 0 above its line (one refused there could not have
stayed under it). --many-arenas runs this part alone.

    tools/malloc-sweep.py [--tarvik PATH] [--folder DIR] [--jobs N] [--lines A,B,C]
                          [--no-pairs] [--blocked-break] [--heap-shapes] [--many-arenas]
                          [--markdown FILE]

Each run's address space is capped at its line + 4 GiB, so a setting that would take
tens of GiB ends there. Exit status 0 when no run faulted, 1 otherwise.
"""

import argparse
import concurrent.futures
import os
import resource
import shutil
import subprocess
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
MIB = 1 << 20

# Each setting: its tunable, the values tried alone (the first also in pairs), and its
# MALLOC_*_ variable where glibc reads one.
SETTINGS = [
    ("arena_max", ["64"], "MALLOC_ARENA_MAX"),
    ("arena_test", ["1"], "MALLOC_ARENA_TEST"),
    ("check", ["3"], "MALLOC_CHECK_"),
    ("hugetlb", ["1", "2"], None),
    ("mmap_max", ["0"], "MALLOC_MMAP_MAX_"),
    ("mmap_threshold", ["33554432", "4096"], "MALLOC_MMAP_THRESHOLD_"),
    ("mxfast", ["0", "160"], None),
    ("perturb", ["85", "255"], "MALLOC_PERTURB_"),
    ("tcache_count", ["0", "65535"], None),
    ("tcache_max", ["0", "4096"], None),
    ("tcache_unsorted_limit", ["1"], None),
    ("top_pad", ["1073741824", "0"], "MALLOC_TOP_PAD_"),
    ("trim_threshold", ["1073741824", "0"], "MALLOC_TRIM_THRESHOLD_"),
]

# Settings paired with every value, not the first alone: hugetlb=1 keeps the arena at
# the break, hugetlb=2 has glibc map it instead.
PAIRED_WHOLE = {"hugetlb"}

# name, fixture-writer expression (fbxhostile's names in scope), what it is
SCENES = [
    ("meshes", "normal_meshes(5, 400, 400)", "5 meshes of 400 x 400 quads, normals by polygon vertex"),
    ("nurbs6", "surfaces6('NurbsSurface', 100, 16)", "FBX 6.1: 100 NURBS of order 4 at 16 steps"),
    ("skinned", "skinned_scene(400, 400)", "the converter's skinned two-material scene on 400 x 400 cells"),
]

# Surface scenes run with the break blocked: name, expression, what it is.
BLOCKED_SCENES = [
    ("nurbs6_40", "surfaces6('NurbsSurface', 40, 24)", "FBX 6.1: 40 NURBS of order 4 at 24 steps"),
    ("nurbs6", SCENES[1][1], SCENES[1][2]),
    ("nurbs7_60", "surfaces7('NurbsSurface', 60, 24)", "FBX 7.4: 60 NURBS of order 4 at 24 steps"),
    ("stacks_3000", "keyed_curves(3000, 3, 200, stacks=3000)",
     "FBX 7.4: 3,000 stacks, each moving a bone by 3 curves of 200 keys (tables reallocated as it is read)"),
    ("grid_5800", "grid_meshes5(8, 200, 200)", "FBX 5.8: 8 meshes of 200 x 200 quads (arrays reallocated)"),
]
BLOCKED_AT_MIB = tuple(range(9))
BLOCKED_LINES = (1.05, 1.15, 1.3)


def default_line(path):
    """tarvik's line where TARVIK_MEMORY_LIMIT is unset: 64 x the file + 256 MiB."""
    return 64 * os.path.getsize(path) + 256 * MIB


def write_scene(folder, name, expression):
    path = os.path.join(folder, name + ".fbx")
    if not os.path.exists(path):
        code = ("import sys; sys.path.insert(0, %r); from fbxhostile import *; "
                "open(%r, 'wb').write(%s)" % (FIXTURES, path + ".part", expression))
        subprocess.run([sys.executable, "-c", code], check=True, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        os.replace(path + ".part", path)
    return path


def measured_run(tarvik, input_path, line, variables, set_line=True):
    """Converts the input (copied into a folder of its own) under the line (set, or
    the default one, which `line` then tells) and the variables; answers the exit
    status, the peak resident size of tarvik alone (a wrapper process waits for it
    with wait4), its last console line and its standard error."""
    wrapper = ("import os, resource, subprocess, sys\n"
               "cap = int(sys.argv[1])\n"
               "def limit(): resource.setrlimit(resource.RLIMIT_AS, (cap, cap))\n"
               "child = subprocess.Popen(sys.argv[2:], preexec_fn=limit)\n"
               "pid, status, usage = os.wait4(child.pid, 0)\n"
               "child.returncode = 0\n"
               "code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -os.WTERMSIG(status)\n"
               "sys.stderr.write('\\nPEAK %d EXIT %d\\n' % (usage.ru_maxrss * 1024, code))\n")
    environment = {k: v for k, v in os.environ.items()
                   if k != "TARVIK_MEMORY_LIMIT" and k != "GLIBC_TUNABLES" and not k.startswith("MALLOC_")
                   and k not in ("LD_PRELOAD", "FAILING_STREAM", "BLOCK_BREAK_MIB")}
    work = "%s.run-%s" % (input_path, uuid.uuid4().hex)
    os.makedirs(work, exist_ok=True)
    local = os.path.join(work, "in.fbx")
    # A copy, not a link: tarvik locks its input's file, which a run of the same scene
    # beside this one would hold.
    shutil.copyfile(input_path, local)
    # The wrapper runs without the settings; tarvik gets them.
    child_environment = dict(environment)
    if set_line:
        child_environment["TARVIK_MEMORY_LIMIT"] = str(line)
    child_environment.update(variables)
    command = ["env", "-i"] + ["%s=%s" % kv for kv in child_environment.items()] + [tarvik, "in.fbx"]
    done = subprocess.run([sys.executable, "-c", wrapper, str(line + (4 << 30))] + command, cwd=work,
                          env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)
    err = done.stderr.decode(errors="replace")
    peak, status = 0, None
    kept = []
    for l in err.splitlines():
        if l.startswith("PEAK "):
            fields = l.split()
            peak, status = int(fields[1]), int(fields[3])
        elif l.strip():
            kept.append(l)
    lines = [l for l in done.stdout.decode(errors="replace").splitlines() if l.strip()]
    return {"exit": status, "peak": peak, "said": lines[-1] if lines else "", "errors": "\n".join(kept)}


def median_peak(pool, tarvik, path, variables=None):
    """The median peak of three runs under a 4 GiB line, no setting unless given."""
    runs = list(pool.map(lambda _: measured_run(tarvik, path, 4 << 30, variables or {}), range(3)))
    return sorted(r["peak"] for r in runs)[1]


def exit_text(status):
    if status is None:
        return "none"
    return "-1" if status == 255 else ("sig %d" % -status if status < 0 else str(status))


def fault(run, line):
    if run["exit"] is None or run["exit"] < 0:
        return "crash"
    if run["peak"] > line:
        return "OVER"
    if run["exit"] not in (0, 255):
        return "exit %d" % run["exit"]
    return ""


def configurations(pairs):
    configs = [("(none)", {})]
    for tunable, values, variable in SETTINGS:
        for value in values:
            configs.append(("%s=%s" % (tunable, value), {"GLIBC_TUNABLES": "glibc.malloc.%s=%s" % (tunable, value)}))
        if variable:
            for value in values:
                configs.append(("%s=%s" % (variable, value), {variable: value}))
    if pairs:
        def paired(tunable, values):
            return values if tunable in PAIRED_WHOLE else values[:1]
        for i, (a, avalues, _) in enumerate(SETTINGS):
            for b, bvalues, _ in SETTINGS[i + 1:]:
                for avalue in paired(a, avalues):
                    for bvalue in paired(b, bvalues):
                        configs.append(("%s=%s + %s=%s" % (a, avalue, b, bvalue), {
                            "GLIBC_TUNABLES": "glibc.malloc.%s=%s:glibc.malloc.%s=%s" % (a, avalue, b, bvalue)}))
    return configs


def build_preload(folder, name):
    source = os.path.join(HERE, "preload", name + ".c")
    library = os.path.join(folder, name + ".so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-pthread", "-o", library, source, "-ldl"], check=True)
    return library


def blocked_break(args, pool, say):
    """The surface scenes with the break blocked after the line opened; answers the
    number of runs that faulted."""
    blocker = build_preload(args.folder, "block-break")
    paths = [write_scene(args.folder, name, expression) for name, expression, _ in BLOCKED_SCENES]
    peaks = [median_peak(pool, args.tarvik, path) for path in paths]
    jobs = []
    for (name, _, what), path, peak in zip(BLOCKED_SCENES, paths, peaks):
        lines = [(default_line(path), False, "default")] + [(int(f * peak), True, "%.2f x" % f) for f in BLOCKED_LINES]
        for line, set_line, label in lines:
            for mib in BLOCKED_AT_MIB:
                variables = {"LD_PRELOAD": blocker, "BLOCK_BREAK_MIB": str(mib)}
                runs = [pool.submit(measured_run, args.tarvik, path, line, variables, set_line) for _ in range(3)]
                jobs.append((name, peak, label, line, mib, runs))
    say("")
    say("| scene | peak MiB | line | line MiB | blocked at MiB | exits | peaks MiB | fault |")
    say("|---|---:|---|---:|---:|---|---|---|")
    faults = 0
    for name, peak, label, line, mib, runs in jobs:
        done = [r.result() for r in runs]
        flags = sorted({fault(r, line) for r in done} - {""})
        faults += sum(1 for r in done if fault(r, line))
        say("| %s | %.1f | %s | %.1f | %d | %s | %s | %s |" % (
            name, peak / MIB, label, line / MIB, mib, " ".join(exit_text(r["exit"]) for r in done),
            " ".join("%.1f" % (r["peak"] / MIB) for r in done), ", ".join(flags)))
    say("")
    say("%d runs with the break blocked faulted" % faults)
    return faults


# Scenes run in the heap's other shapes: name, expression, what it is.
SHAPE_SCENES = [
    ("pose_400000", "big_pose(400000)", "1,000 bones and one bind pose of 400,000 entries"),
    ("stacks_3000", BLOCKED_SCENES[3][1], BLOCKED_SCENES[3][2]),
]
SHAPE_LINES = (1.15, 1.3)


def heap_shapes(args, pool, say):
    """The shape scenes in each shape at 1.15 and 1.3 x their peak there; answers the
    number of runs that faulted or did not convert."""
    blocker = build_preload(args.folder, "block-break")
    arenas = build_preload(args.folder, "free-arenas")
    shapes = [("hugetlb=2", {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=2"}),
              ("break blocked at +0 MiB", {"LD_PRELOAD": blocker, "BLOCK_BREAK_MIB": "0"})]
    shapes += [("%d free arenas" % n, {"LD_PRELOAD": arenas, "FREE_ARENAS": str(n), "FREE_ARENA_PAIRS": pairs})
               for n, pairs in ((4, "8"), (8, "8"), (17, "8"), (32, "2"))]
    shapes.append(("hugetlb=2 and 4 free arenas", {"GLIBC_TUNABLES": "glibc.malloc.hugetlb=2", "LD_PRELOAD": arenas,
                                                   "FREE_ARENAS": "4", "FREE_ARENA_PAIRS": "8"}))
    paths = [write_scene(args.folder, name, expression) for name, expression, _ in SHAPE_SCENES]
    jobs = []
    for (name, _, _), path in zip(SHAPE_SCENES, paths):
        for label, variables in shapes:
            peak = median_peak(pool, args.tarvik, path, variables)
            for factor in SHAPE_LINES:
                line = int(factor * peak)
                runs = [pool.submit(measured_run, args.tarvik, path, line, variables) for _ in range(3)]
                jobs.append((name, label, peak, factor, line, runs))
    say("")
    say("| scene | shape | peak MiB | line | line MiB | exits | peaks MiB | fault |")
    say("|---|---|---:|---|---:|---|---|---|")
    faults = 0
    for name, label, peak, factor, line, runs in jobs:
        done = [r.result() for r in runs]
        flags = sorted({fault(r, line) or ("refused" if r["exit"] != 0 else "") for r in done} - {""})
        faults += sum(1 for r in done if fault(r, line) or r["exit"] != 0)
        say("| %s | %s | %.1f | %.2f x | %.1f | %s | %s | %s |" % (
            name, label, peak / MIB, factor, line / MIB, " ".join(exit_text(r["exit"]) for r in done),
            " ".join("%.1f" % (r["peak"] / MIB) for r in done), ", ".join(flags)))
    say("")
    say("%d runs in the heap's other shapes faulted or were refused" % faults)
    return faults


MANY_ARENAS = (24, 28, 32, 40, 48, 64)
MANY_ARENA_LINES = (0.9, 0.95, 1.0, 1.05, 1.1, 1.15)


def many_arenas(args, pool, say):
    """The pose with many free arenas left before main; answers the number of runs
    that faulted (ended 0 above the line among them)."""
    arenas = build_preload(args.folder, "free-arenas")
    path = write_scene(args.folder, SHAPE_SCENES[0][0], SHAPE_SCENES[0][1])
    jobs = []
    for count in MANY_ARENAS:
        variables = {"LD_PRELOAD": arenas, "FREE_ARENAS": str(count), "FREE_ARENA_PAIRS": "8"}
        peak = median_peak(pool, args.tarvik, path, variables)
        for factor in MANY_ARENA_LINES:
            line = int(factor * peak)
            runs = [pool.submit(measured_run, args.tarvik, path, line, variables) for _ in range(2)]
            jobs.append((count, peak, factor, line, runs))
    say("")
    say("| free arenas | peak MiB | line | line MiB | exits | peaks MiB | fault |")
    say("|---:|---:|---|---:|---|---|---|")
    # The threads' peak comes before main: a run refused over its line could not have
    # stayed under it, and only one that converts above it is a fault.
    def arena_fault(run, line):
        flag = fault(run, line)
        return "" if flag == "OVER" and run["exit"] == 255 else flag

    faults = 0
    for count, peak, factor, line, runs in jobs:
        done = [r.result() for r in runs]
        flags = sorted({arena_fault(r, line) for r in done} - {""})
        faults += sum(1 for r in done if arena_fault(r, line))
        say("| %d | %.1f | %.2f x | %.1f | %s | %s | %s |" % (
            count, peak / MIB, factor, line / MIB, " ".join(exit_text(r["exit"]) for r in done),
            " ".join("%.1f" % (r["peak"] / MIB) for r in done), ", ".join(flags)))
    say("")
    say("%d runs with many free arenas faulted" % faults)
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tarvik", default=os.path.join(ROOT, "build", "release", "converter", "tarvik"))
    parser.add_argument("--folder", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "vuvuvu-malloc-sweep"))
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--lines", help="the three lines in bytes, in place of 1.15 x the measured peaks")
    parser.add_argument("--no-pairs", action="store_true")
    parser.add_argument("--blocked-break", action="store_true", help="only the runs with the break blocked")
    parser.add_argument("--heap-shapes", action="store_true", help="only the runs in the heap's other shapes")
    parser.add_argument("--many-arenas", action="store_true", help="only the runs with many free arenas")
    parser.add_argument("--markdown", help="also write the tables to this file")
    args = parser.parse_args(argv)
    args.tarvik = tarvik = os.path.abspath(args.tarvik)
    os.makedirs(args.folder, exist_ok=True)
    out = []

    def say(text=""):
        print(text, flush=True)
        out.append(text)

    def finish(faulted):
        if args.markdown:
            with open(args.markdown, "w") as f:
                f.write("\n".join(out) + "\n")
        return 1 if faulted else 0

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs))
    say("tarvik: %s" % tarvik)
    if args.blocked_break:
        return finish(blocked_break(args, pool, say))
    if args.heap_shapes:
        return finish(heap_shapes(args, pool, say))
    if args.many_arenas:
        return finish(many_arenas(args, pool, say))
    paths = [write_scene(args.folder, name, expression) for name, expression, _ in SCENES]
    if args.lines:
        lines = [int(v) for v in args.lines.split(",")]
        peaks = [0] * len(lines)
    else:
        peaks = [median_peak(pool, tarvik, path) for path in paths]
        lines = [int(1.15 * p) for p in peaks]
    say("")
    say("| scene | what | peak MiB (no setting, 4 GiB line) | line MiB |")
    say("|---|---|---:|---:|")
    for (name, _, what), peak, line in zip(SCENES, peaks, lines):
        say("| %s | %s | %s | %.1f |" % (name, what, "%.1f" % (peak / MIB) if peak else "-", line / MIB))
    say("")

    configs = configurations(not args.no_pairs)
    jobs = {}
    for index, (label, variables) in enumerate(configs):
        for scene, (path, line) in enumerate(zip(paths, lines)):
            jobs[(index, scene)] = pool.submit(measured_run, tarvik, path, line, variables)
    say("| setting | " + " | ".join("%s exit | %s peak MiB" % (n, n) for n, _, _ in SCENES) + " | fault |")
    say("|---|" + "---:|---:|" * len(SCENES) + "---|")
    faults = 0
    for index, (label, _) in enumerate(configs):
        cells, flags = [], []
        for scene, line in enumerate(lines):
            run = jobs[(index, scene)].result()
            flag = fault(run, line)
            if flag:
                flags.append("%s %s" % (SCENES[scene][0], flag))
            cells.append("%s | %.1f" % (exit_text(run["exit"]), run["peak"] / MIB))
        faults += bool(flags)
        say("| %s | %s | %s |" % (label, " | ".join(cells), ", ".join(flags)))
    say("")
    say("%d of %d settings took a run past its line or ended it otherwise than 0 or -1" % (faults, len(configs)))

    # The preloaded mallocs.
    say("")
    say("| preloaded malloc | scene | line MiB | exit | peak MiB | said | standard error |")
    say("|---|---|---:|---:|---:|---|---|")
    preload_faults = 0
    unsized = build_preload(args.folder, "no-block-size")
    for scene, (path, peak, line) in enumerate(zip(paths, peaks, lines)):
        # Below the run's peak: where the line is not held, nothing refuses on it.
        low = max(32 * MIB, int(0.5 * line))
        run = measured_run(tarvik, path, low, {"LD_PRELOAD": unsized})
        bad = run["exit"] != 0 or "not held" not in run["errors"]
        preload_faults += bad
        say("| no block size%s | %s | %.1f | %s | %.1f | %s | %s |" % (
            " (FAULT)" if bad else "", SCENES[scene][0], low / MIB, exit_text(run["exit"]), run["peak"] / MIB,
            run["said"], run["errors"].replace("\n", " / ")))
    # The skinned scene writes all four outputs: the model, the animation and their summaries.
    failing = build_preload(args.folder, "failing-stream")
    for stream in range(1, 5):
        run = measured_run(tarvik, paths[2], lines[2], {"LD_PRELOAD": failing, "FAILING_STREAM": str(stream)})
        bad = run["exit"] != 255 or "past the memory" not in run["said"]
        preload_faults += bad
        say("| C library refused at output stream %d%s | %s | %.1f | %s | %.1f | %s | %s |" % (
            stream, " (FAULT)" if bad else "", SCENES[2][0], lines[2] / MIB, exit_text(run["exit"]),
            run["peak"] / MIB, run["said"], run["errors"].replace("\n", " / ")))
    say("")
    say("%d preloaded runs faulted" % preload_faults)
    blocked_faults = blocked_break(args, pool, say)
    shape_faults = heap_shapes(args, pool, say)
    arena_faults = many_arenas(args, pool, say)
    return finish(faults or preload_faults or blocked_faults or shape_faults or arena_faults)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
