#!/usr/bin/env python3
"""Tables pasted into the tests by hand against the scripts that print them: every
*_expected.py below tests/ is run again, and each printed line's numbers must stand,
in order, in a test source that names the script. Only fractional numbers are
compared, to the digits printed (whole ones are indices, flags and zero entries found everywhere), lines
opening with "//" are labels, and a tolerance or two may stand between two values, as
in EXPECT_NEAR(a, 1.5, 1e-6)."""
import contextlib
import io
import pathlib
import re
import runpy
import sys
import tempfile
import unittest

TESTS = pathlib.Path(__file__).resolve().parents[1]
GAP = 2  # other fractional numbers allowed between two of one printed line
NUMBER = re.compile(r"(?<![\w.])-?(?:0[xX][0-9a-fA-F]*\.?[0-9a-fA-F]*[pP][-+]?\d+"
                    r"|(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?)[fFlL]?(?![\w.])")


def fractions(text):
    """The fractional numbers of a text, each with its last printed place."""
    values = []
    for token in NUMBER.findall(text):
        token = token.rstrip("fFlL")
        if "x" in token.lower():
            value, place = float.fromhex(token), 0.0
        else:
            value = float(token)
            mantissa, _, exponent = token.lower().partition("e")
            decimals = len(mantissa.partition(".")[2])
            place = 10.0 ** (int(exponent or 0) - decimals)
        if not value.is_integer():
            values.append((value, place))
    return values


def same(a, b):
    """Equal to the coarser of the two printings (a table may round what its script printed);
    hexadecimal floats, exact on both sides, exactly."""
    place = max(a[1], b[1])
    return a[0] == b[0] if place == 0 else abs(a[0] - b[0]) <= 0.5 * place + 4e-16 * abs(a[0])


def stands_in(line, source):
    """True when the values of `line` appear in order in `source`, at most GAP apart."""
    for start in range(len(source)):
        if not same(line[0], source[start]):
            continue
        at = start
        for value in line[1:]:
            following = [i for i in range(at + 1, min(at + 2 + GAP, len(source))) if same(value, source[i])]
            if not following:
                break
            at = following[0]
        else:
            return True
    return False


def printed(script):
    out = io.StringIO()
    saved = sys.argv
    sys.argv = [str(script)]
    try:
        with contextlib.redirect_stdout(out):
            runpy.run_path(str(script), run_name="__main__")
    except SystemExit as stop:
        if stop.code:
            raise
    finally:
        sys.argv = saved
    return out.getvalue()


def mismatches(root):
    """One message per printed line that no naming source holds, per script below root."""
    sources = [path for path in sorted(root.rglob("*")) if path.suffix in (".cpp", ".h")]
    texts = {path: path.read_text(errors="replace") for path in sources}
    problems = []
    for script in sorted(root.rglob("*_expected.py")):
        naming = [path for path in sources if script.name in texts[path]]
        if not naming:
            problems.append(f"{script.relative_to(root)}: no test source names it")
            continue
        held = [fractions(texts[path]) for path in naming]
        for line in printed(script).splitlines():
            values = [] if line.lstrip().startswith("//") else fractions(line)
            if values and not any(stands_in(values, source) for source in held):
                names = ", ".join(str(path.relative_to(root)) for path in naming)
                problems.append(f"{script.relative_to(root)}: not in {names}: {line.strip()}")
    return problems


class ExpectedTablesTest(unittest.TestCase):
    def test_every_pasted_table_matches_its_script(self):
        self.assertEqual(mismatches(TESTS), [])

    def test_a_drifted_or_unnamed_table_is_reported(self):
        script = 'print("    {1, 0.25, %.6f, %s}," % (1 / 3, float.hex(0.1)))\nprint("// a label: 1e-6 and 0.5")\n'
        drifted = ["demo_expected.py: not in DemoTest.cpp: {1, 0.25, 0.333333, 0x1.999999999999ap-4},"]
        cases = [
            ("const double k[] = {1, 0.25, 0.333333, 0x1.999999999999ap-4};  // demo_expected.py", []),
            # Rounded further than printed, and tolerances between the values.
            ("// demo_expected.py\nEXPECT_NEAR(a, 0.25, 1e-6);\nEXPECT_NEAR(b, 0.33333, 1e-5);\n"
             "EXPECT_EQ(c, 0x1.999999999999ap-4);", []),
            ("const double k[] = {1, 0.25, 0.333334, 0x1.999999999999ap-4};  // demo_expected.py", drifted),
            ("const double k[] = {1, 0.25, 0.333333, 0x1.999999999999bp-4};  // demo_expected.py", drifted),
            ("const double k[] = {0.333333, 0.25, 0x1.999999999999ap-4};  // demo_expected.py", drifted),
            ("const double k[] = {1, 0.25, 0.333333, 0x1.999999999999ap-4};",
             ["demo_expected.py: no test source names it"]),
        ]
        for source, expected in cases:
            with self.subTest(source=source), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                (root / "demo_expected.py").write_text(script)
                (root / "DemoTest.cpp").write_text(source)
                self.assertEqual(mismatches(root), expected)

if __name__ == "__main__":
    unittest.main()
