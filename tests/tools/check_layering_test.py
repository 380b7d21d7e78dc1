#!/usr/bin/env python3
"""The layering check against small planted source trees, judged by the real table."""
import contextlib
import importlib.util
import io
import pathlib
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layering.py"
# The check is loaded once and run in this process: a fresh interpreter a case cost
# ten times the check of a planted tree.
_SPEC = importlib.util.spec_from_file_location("check_layering", SCRIPT)
CHECK = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(CHECK)


def run_main(arguments):
    """The check's exit status and standard error, as a run of the script gives them."""
    errors = io.StringIO()
    with contextlib.redirect_stderr(errors):
        try:
            code = CHECK.main(arguments)
        except SystemExit as leaving:
            # As the interpreter ends on it: a message is printed and exits 1.
            code = leaving.code
            if code is not None and not isinstance(code, int):
                print(code, file=sys.stderr)
                code = 1
    return code or 0, errors.getvalue()


def run_check(files, beside=None, accepted=None):
    """Writes {path below vuvuvu/: lines after #pragma once}, and {path beside vuvuvu/:
    lines} of `beside`, into a fresh tree and checks it; `accepted` is the text of the
    list of members kept for users (an empty one when None: the real one names the
    real tree)."""
    with tempfile.TemporaryDirectory() as root:
        planted = {pathlib.Path("vuvuvu", relative): text for relative, text in files.items()}
        planted.update({pathlib.Path(relative): text for relative, text in (beside or {}).items()})
        for relative, include in planted.items():
            path = pathlib.Path(root, relative)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f"#pragma once\n{include}\n")
        pathlib.Path(root, "accepted.txt").write_text(accepted or "")
        options = ["--accepted", str(pathlib.Path(root, "accepted.txt"))]
        return run_main([*options, root])


class CheckLayeringTest(unittest.TestCase):
    def test_wrong_way_includes_fail_and_name_the_line(self):
        cases = [
            ("base/platform/FbxPlanted.cpp", '#include "vuvuvu/base/containers/FbxCharString.h"', "vuvuvu/base/"),
            ("base/platform/FbxPlanted.h", "#  include <vuvuvu/base/memory/FbxMemory.h>", "vuvuvu/base/"),
            ("fieldfile/FbxPlanted.cpp", '#include "vuvuvu/base/platform/internal/FbxPlatformText.h"',
             "vuvuvu/base/platform/"),
            ("base/memory/FbxPlanted.h", '#include "vuvuvu/fieldfile/FbxFieldFile.h"',
             "vuvuvu/fieldfile/"),
            ("base/memory/FbxPlanted.cpp", '#include "vuvuvu/vuvuvu.h"', "vuvuvu/vuvuvu.h"),
            # Inside base/, a floor sees only those below it.
            ("base/memory/FbxPlanted.cpp", '#include "vuvuvu/base/files/FbxDiskFile.h"', "vuvuvu/base/files/"),
            ("base/status/FbxPlanted.h", '#include "vuvuvu/base/text/internal/FbxNamePool.h"',
             "vuvuvu/base/text/"),
            # A folder the table does not list may include nothing outside itself.
            ("unlisted/FbxPlanted.cpp", '#include "vuvuvu/base/memory/FbxMemory.h"', "vuvuvu/base/"),
            # The library never reaches up into the program built on it.
            ("fileio/FbxPlanted.cpp", '#include "converter/ConvertMain.h"', "converter/"),
            ("vuvuvu.h", '# include <converter/ConversionRecords.h>', "converter/"),
        ]
        for relative, include, named in cases:
            with self.subTest(relative=relative, include=include):
                code, errors = run_check({"base/files/FbxGood.cpp": '#include "vuvuvu/base/memory/FbxMemory.h"',
                                          relative: include})
                self.assertEqual(code, 1)
                self.assertIn(f"vuvuvu/{relative}:2:", errors)
                self.assertIn(f"may not include {named}", errors)
                self.assertNotIn("FbxGood", errors)

    def test_downward_and_own_folder_includes_pass(self):
        code, errors = run_check({
            "base/platform/FbxPlatformFiles.cpp": '#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"',
            "base/files/FbxDiskFile.cpp": '#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"',
            "fieldfile/FbxFieldFile.cpp": '#include "vuvuvu/base/memory/FbxMemory.h"',
            "vuvuvu.h": '#include "vuvuvu/fieldfile/FbxFieldFile.h"',
        })
        self.assertEqual((code, errors), (0, ""))

    def test_the_program_includes_no_internal_header(self):
        library = {
            "base/files/FbxDiskFile.h": "// Files.",
            "base/platform/internal/FbxPlatformFiles.h": "// The system's files.",
            "vuvuvu.h": '#include "vuvuvu/base/files/FbxDiskFile.h"',
        }
        public = '#include "vuvuvu/base/files/FbxDiskFile.h"'
        internal = '#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"'
        # Tests, benchmarks and fuzz targets may probe a private part.
        allowed = {"converter/OutputFile.cpp": public, "tests/base/FbxPlanted.cpp": internal,
                   "bench/FbxPlantedBench.cpp": internal, "fuzz/FbxPlantedFuzz.cpp": internal}
        self.assertEqual(run_check(library, allowed), (0, ""))
        for relative in ("converter/OutputFile.cpp", "converter/sub/Planted.h"):
            with self.subTest(relative=relative):
                code, errors = run_check(library, {**allowed, relative: f"{public}\n{internal}"})
                self.assertEqual(code, 1)
                self.assertIn(f"{relative}:3: converter/ stands on the public API and may not include "
                              "vuvuvu/base/platform/internal/FbxPlatformFiles.h", errors)
                self.assertNotIn("Planted", errors.replace(relative, ""))

    def test_umbrella_exports_no_internal_header(self):
        files = {
            "fieldfile/FbxFieldFile.h": "// The read API.",
            "fieldfile/internal/FbxScratchPool.h": "// Buffers kept for reuse.",
            "vuvuvu.h": '#include "vuvuvu/fieldfile/FbxFieldFile.h"',
        }
        self.assertEqual(run_check(files), (0, ""))
        files["vuvuvu.h"] += '\n#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"'
        code, errors = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("vuvuvu/vuvuvu.h:3: exports vuvuvu/fieldfile/internal/FbxScratchPool.h", errors)
        self.assertNotIn("FbxFieldFile", errors)

    def test_umbrella_reaches_no_internal_header_through_another(self):
        files = {
            "fieldfile/FbxFieldFile.h": '// The read API.\n#include "vuvuvu/fieldfile/FbxFieldValues.h"',
            "fieldfile/FbxFieldValues.h": '// Values.\n#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"',
            "fieldfile/internal/FbxScratchPool.h": "// Buffers kept for reuse.",
            "fieldfile/FbxFieldFile.cpp": '#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"',
            "vuvuvu.h": '#include "vuvuvu/fieldfile/FbxFieldFile.h"',
        }
        code, errors = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("vuvuvu/vuvuvu.h:2: exports vuvuvu/fieldfile/internal/FbxScratchPool.h through "
                      "vuvuvu/fieldfile/FbxFieldFile.h through vuvuvu/fieldfile/FbxFieldValues.h", errors)
        # A source file may include what it likes of its own folder and its internal/.
        files["fieldfile/FbxFieldValues.h"] = "// Values."
        self.assertEqual(run_check(files), (0, ""))

    def test_every_header_outside_internal_is_reachable_from_the_umbrella(self):
        files = {
            "fieldfile/FbxFieldFile.h": "// The read API.",
            "fieldfile/FbxFieldValues.h": "// Values.",
            "vuvuvu.h": '#include "vuvuvu/fieldfile/FbxFieldFile.h"',
        }
        code, errors = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("vuvuvu/fieldfile/FbxFieldValues.h: not reachable from vuvuvu/vuvuvu.h", errors)
        self.assertNotIn("FbxFieldFile.h", errors)
        # An internal/ folder sits in its folder's layer: it sees what the folder sees.
        files["fieldfile/internal/FbxFieldValues.h"] = '// Values.\n#include "vuvuvu/base/memory/FbxMemory.h"'
        del files["fieldfile/FbxFieldValues.h"]
        files["base/internal/FbxPlanted.h"] = '// Wrong way.\n#include "vuvuvu/fieldfile/FbxFieldFile.h"'
        code, errors = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("vuvuvu/base/internal/FbxPlanted.h:3: base may not include vuvuvu/fieldfile/", errors)
        self.assertNotIn("FbxFieldValues", errors)

    def test_installed_headers_carry_no_test_hooks(self):
        hooks = [
            ("// How many slots were taken (for tests).", "says a declaration is for tests"),
            ("uint32_t Fresh(); /* for testing only */", "says a declaration is for tests"),
            ("// The tests' look at the copy on write.", "says a declaration is for tests"),
            ("uint32_t FreshSlotsForTest();", "declares FreshSlotsForTest, named for tests"),
            ("void ResetForTesting();", "declares ResetForTesting, named for tests"),
            ("class A { friend struct CurveAccess; };", "befriends CurveAccess, which the library does not define"),
        ]
        for line, named in hooks:
            with self.subTest(line=line):
                code, errors = run_check({"objects/FbxPlanted.h": line})
                self.assertEqual(code, 1)
                self.assertIn(f"vuvuvu/objects/FbxPlanted.h:2: installed header {named}", errors)
                # An internal header is the library's own: it may serve the tests.
                self.assertEqual(run_check({"objects/internal/FbxPlanted.h": line}), (0, ""))

    def test_words_and_friends_of_the_library_pass(self):
        code, errors = run_check({
            "objects/FbxPlanted.h": "// The tests a flag word selects; a class test of an object.\n"
                                    "bool TestFlag(int bits);\nbool FbxNurbsCurveDataTest();\n"
                                    "class FbxManager { friend struct FbxManagerAccess; friend class FbxOther; };",
            "objects/FbxOther.h": "class FbxOther final : public FbxBase {};",
            "objects/FbxPlanted.cpp": "struct FbxManagerAccess {\n};",
        })
        self.assertEqual((code, errors), (0, ""))


    def test_installed_members_only_probes_call_fail(self):
        # A curve whose search hint is read out in public: line 5 of the header.
        library = {
            "animation/FbxCurve.h": "class FbxCurve final {\npublic:\n    float Evaluate(double time) const;\n"
                                    "    int32_t SearchHint() const { return mHint; }\n\nprivate:\n"
                                    "    int32_t Hint() const;\n    int32_t mHint = 0;\n};\n"
                                    "struct FbxCurveKey {\n    float Value() const;\n};",
            "animation/FbxCurve.cpp": "float FbxCurve::Evaluate(double time) const { return Hint() + time; }\n"
                                      "int32_t FbxCurve::SearchHint() const {\n    return mHint;\n}",
            "vuvuvu.h": '#include "vuvuvu/animation/FbxCurve.h"',
        }
        used = {"converter/Sample.cpp": "const FbxCurve& curve = Curve(); FbxCurveKey key;\n"
                                        "float a = curve.Evaluate(0.0) + key.Value();"}
        found = "vuvuvu/animation/FbxCurve.h:5: installed header offers FbxCurve::SearchHint, which only tests"
        for prober in ("tests/animation/FbxCurveTest.cpp", "bench/FbxCurveBench.cpp", "fuzz/FbxCurveFuzz.cpp"):
            with self.subTest(prober=prober):
                code, errors = run_check(library, {**used, prober: "FbxCurve curve;\nEXPECT_EQ(curve.SearchHint(), 0);"})
                self.assertEqual(code, 1)
                self.assertIn(found, errors)
                # Members the program calls, and private ones, are not the probes' alone.
                self.assertNotIn("Evaluate", errors)
                self.assertNotIn("Value", errors)
                self.assertNotIn("offers Hint", errors)
        calls = {**used, "tests/animation/FbxCurveTest.cpp": "FbxCurve curve;\ncurve.SearchHint(); curve.Hint();"}
        # A member of a struct is public unless it says otherwise.
        code, errors = run_check(library, {"tests/animation/FbxCurveTest.cpp": "FbxCurveKey key;\nkey.Value();"})
        self.assertIn("vuvuvu/animation/FbxCurve.h:12: installed header offers FbxCurveKey::Value, which only tests",
                      errors)
        passing = {
            "a caller in the library": ({"animation/FbxCurveWalk.cpp": "FbxCurve* curve = First();\n"
                                                                       "int32_t h = curve->SearchHint();"}, None),
            "a caller in the program": ({"converter/Hint.cpp": "int32_t h = FbxCurve::First()->SearchHint();"}, None),
            "kept for users": ({}, "# kept\nkept vuvuvu/animation/FbxCurve.h FbxCurve SearchHint\n"),
        }
        for why, (more, accepted) in passing.items():
            with self.subTest(why=why):
                files = {**library, **{k: v for k, v in more.items() if not k.startswith("converter/")}}
                beside = {**calls, **{k: v for k, v in more.items() if k.startswith("converter/")}}
                self.assertEqual(run_check(files, beside, accepted), (0, ""))
        # Behind a door in an internal header, the tests may read what they like.
        door = {**library, "animation/internal/FbxCurveReads.h": library["animation/FbxCurve.h"]}
        door["animation/FbxCurve.h"] = "// The curve."
        self.assertEqual(run_check(door, {"tests/animation/FbxCurveTest.cpp": "FbxCurve curve;\ncurve.SearchHint();"}),
                         (0, ""))


    def test_members_are_told_apart_by_class(self):
        # Two classes with a Stream(): the program calls the peripheral's, the tests
        # alone the temporary file's, which must not pass for used.
        library = {
            "base/files/FbxPeripheral.h": "class FbxPeripheral {\npublic:\n    FbxStream* Stream();\n};",
            "base/FbxTmpFile.h": "class FbxTmpFile final {\npublic:\n    FbxStream* Stream();\n};",
            "vuvuvu.h": '#include "vuvuvu/base/files/FbxPeripheral.h"\n#include "vuvuvu/base/FbxTmpFile.h"',
        }
        beside = {"converter/Output.cpp": "FbxPeripheral* peripheral = Open();\nperipheral->Stream();",
                  "tests/base/FbxTmpFileTest.cpp": "FbxTmpFile file;\nfile.Stream();"}
        code, errors = run_check(library, beside, accepted="")
        self.assertEqual(code, 1)
        self.assertIn("vuvuvu/base/FbxTmpFile.h:4: installed header offers FbxTmpFile::Stream, which only tests",
                      errors)
        self.assertNotIn("FbxPeripheral::Stream", errors)
        # A call through a base reaches an override; a class named with the call counts.
        derived = {**library, "base/FbxTmpFile.h": "class FbxTmpFile final : public FbxPeripheral {\npublic:\n"
                                                   "    FbxStream* Stream() override;\n};"}
        self.assertEqual(run_check(derived, beside, accepted=""), (0, ""))
        qualified = {**beside, "converter/Output.cpp": "auto* stream = Open()->FbxTmpFile::Stream();"}
        self.assertEqual(run_check(library, qualified, accepted=""), (0, ""))

    def test_stale_entries_of_the_kept_list_fail(self):
        library = {
            "animation/FbxCurve.h": "class FbxCurve final {\npublic:\n    int32_t SearchHint() const;\n"
                                    "    float Evaluate(double time) const;\n};",
            "vuvuvu.h": '#include "vuvuvu/animation/FbxCurve.h"',
        }
        beside = {"converter/Sample.cpp": "FbxCurve curve;\ncurve.Evaluate(0.0);",
                  "tests/animation/FbxCurveTest.cpp": "FbxCurve curve;\ncurve.SearchHint();"}
        keeps = "kept vuvuvu/animation/FbxCurve.h FbxCurve SearchHint\n"
        self.assertEqual(run_check(library, beside, keeps), (0, ""))
        stale = {
            "a member the program calls": ("Evaluate", "the library calls it or nothing does"),
            "a member gone": ("Rewind", "does not declare it: take the entry out"),
        }
        for why, (name, said) in stale.items():
            with self.subTest(why=why):
                code, errors = run_check(library, beside, f"{keeps}kept vuvuvu/animation/FbxCurve.h FbxCurve {name}\n")
                self.assertEqual(code, 1)
                self.assertIn(f"FbxCurve::{name} is kept for users", errors)
                self.assertIn(said, errors)
                self.assertNotIn("SearchHint", errors)

    def test_members_given_to_callers_stay_in_the_installed_header(self):
        given = "given vuvuvu/fieldfile/FbxFieldFile.h FbxFieldFile SetVersion7Mode IsVersion7Mode\n"
        public = "class FbxFieldFile {\npublic:\n    void SetVersion7Mode(bool on);\n    bool IsVersion7Mode() const;\n};"
        files = {"fieldfile/FbxFieldFile.h": public, "vuvuvu.h": '#include "vuvuvu/fieldfile/FbxFieldFile.h"'}
        # Given members may be called by the library too, or by nothing yet.
        beside = {"converter/Open.cpp": "FbxFieldFile file;\nfile.SetVersion7Mode(true);"}
        self.assertEqual(run_check(files, beside, given), (0, ""))
        moved = {
            "behind a door": ({"fieldfile/FbxFieldFile.h": "class FbxFieldFile {\npublic:\n"
                                                          "    bool IsVersion7Mode() const;\n"
                                                          "private:\n    friend struct FbxFieldReadProtocol;\n};",
                               "fieldfile/internal/FbxFieldReadProtocol.h":
                                   "struct FbxFieldReadProtocol {\n"
                                   "    static void SetVersion7Mode(FbxFieldFile& file, bool on);\n};"}),
            "made private": ({"fieldfile/FbxFieldFile.h": "class FbxFieldFile {\npublic:\n"
                                                         "    bool IsVersion7Mode() const;\nprivate:\n"
                                                         "    void SetVersion7Mode(bool on);\n};"}),
        }
        for why, planted in moved.items():
            with self.subTest(why=why):
                code, errors = run_check({**files, **planted}, {}, given)
                self.assertEqual(code, 1)
                self.assertIn("FbxFieldFile::SetVersion7Mode is given to the library's callers", errors)
                self.assertNotIn("IsVersion7Mode", errors)

    def test_installed_declarations_name_no_internal_type(self):
        internal = {"objects/internal/FbxLinkPoint.h": "class FbxLinkPoint {\npublic:\n    int32_t Count() const;\n};\n"
                                                       "struct FbxPointerSet;\nusing FbxPointHook = void (*)();",
                    "scenegraph/internal/FbxPointerSet.h": "struct FbxPointerSet {\n    int32_t n;\n};"}
        header = "scenegraph/FbxNode.h"
        umbrella = {"vuvuvu.h": '#include "vuvuvu/scenegraph/FbxNode.h"'}
        offered = [
            "class FbxNode {\npublic:\n    FbxLinkPoint* Point() const;\n};",
            "class FbxNode {\npublic:\n    void Convert(double rate,\n                 FbxPointerSet& done);\n};",
            "class FbxNode {\nprotected:\n    virtual bool Accepts(const FbxLinkPoint* peer) const;\n};",
            "struct FbxEntry {\n    FbxLinkPoint* point;\n};",
            "FbxPointHook HookOf(int32_t kind);",
            "class FbxNode : public FbxPointerSet {\n};",
        ]
        for code_text in offered:
            with self.subTest(code=code_text):
                code, errors = run_check({**internal, **umbrella, header: code_text})
                self.assertEqual(code, 1)
                self.assertIn(f"vuvuvu/{header}:", errors)
                self.assertIn("installed declaration names the internal type", errors)
        # Forward declarations, friends, private members, and the internal headers
        # themselves may name them.
        allowed = ("class FbxLinkPoint;\nstruct FbxPointerSet;\nclass FbxNode {\npublic:\n    int32_t Count() const;\n"
                   "private:\n    friend class FbxLinkPoint;\n    FbxLinkPoint* mPoint;\n"
                   "    void Convert(FbxPointerSet& done);\n    class Face {\n    public:\n"
                   "        bool Accepts(const FbxLinkPoint* peer) const;\n    };\n};")
        self.assertEqual(run_check({**internal, **umbrella, header: allowed}), (0, ""))


if __name__ == "__main__":
    unittest.main()
