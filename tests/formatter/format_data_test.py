#!/usr/bin/env python3
"""scripts/format-data.py: its layout rules, that values survive, and what --check reports."""

import contextlib
import importlib.util
import io
import json
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "format-data.py"
loader_spec = importlib.util.spec_from_file_location("format_data", SCRIPT)
fmt = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(fmt)


class Layout(unittest.TestCase):
    CASES = [
        ("a vector stays on the key's line",
         '{"position": [\n1.5,\n0,\n-3\n], "children": [{"name": "A", "children": [{"name": "B"}]}]}',
         '{\n  "position": [1.5, 0, -3],\n  "children": [\n    {\n      "name": "A",\n'
         '      "children": [{"name": "B"}]\n    }\n  ]\n}\n'),
        ("numbers keep the text they were written with",
         '[0.1, 1.50, 1e5, -0, 0.10000000000000001, 12345678901234567890]',
         '[0.1, 1.50, 1e5, -0, 0.10000000000000001, 12345678901234567890]\n'),
        ("keys keep their order and a duplicate stays for the loader to report",
         '{"z": 1, "a": 2, "z": 3}',
         '{"z": 1, "a": 2, "z": 3}\n'),
        ("text keeps non-ASCII letters and JSON's escapes",
         '["caf\\u00e9", "tab\\there", "quote\\"", "\\/"]',
         '["café", "tab\\there", "quote\\"", "/"]\n'),
        ("empty containers and plain values",
         '{"a": [], "b": {}, "c": null, "d": true, "e": false, "f": ""}',
         '{"a": [], "b": {}, "c": null, "d": true, "e": false, "f": ""}\n'),
        ("three deep is never one line, however short",
         '{"a": {"b": {"c": 1}}}',
         '{\n  "a": {"b": {"c": 1}}\n}\n'),
    ]

    def test_cases(self):
        for name, source, want in self.CASES:
            with self.subTest(name):
                self.assertEqual(fmt.format_text(source), want)

    def test_lines_are_kept_within_the_width(self):
        names = [f"Canvas/Levels/Level{i}" for i in range(1, 21)]
        doc = {"type": "LevelSelectManager", "levelBtns": names, "pos": [1, 2, 3],
               "material": {"color": [0.5, 0.5, 0.5, 1], "texture": "x" * 60}}
        out = fmt.format_text(json.dumps(doc))
        lines = out.splitlines()
        self.assertTrue(all(len(line) <= fmt.WIDTH for line in lines), out)
        self.assertIn('  "pos": [1, 2, 3],', lines)
        # A long list of names fills its lines instead of taking one line per name.
        start = lines.index('  "levelBtns": [')
        end = lines.index('  ],', start)
        self.assertLess(end - start - 1, len(names) / 2, out)
        self.assertTrue(all(line.startswith('    "Canvas') for line in lines[start + 1:end]), out)
        # Too long for one line, the material gets a line per member.
        self.assertIn('  "material": {', lines)
        self.assertIn('    "color": [0.5, 0.5, 0.5, 1],', lines)
        self.assertEqual(json.loads(out), doc)

    def test_a_formatted_file_is_formatted_again_unchanged(self):
        source = json.dumps({"objects": [{"name": f"O{i}", "position": [i, 0.25, -i], "components": [
            {"type": "MeshRenderer", "size": [1, 2, 3], "material": {"color": [0.1, 0.2, 0.3, 1]}}]}
            for i in range(30)], "notes": ["A2:2"] * 80}, indent=1)
        once = fmt.format_text(source)
        self.assertEqual(fmt.format_text(once), once)
        self.assertEqual(json.loads(once), json.loads(source))

    def test_what_is_not_json_is_refused(self):
        for bad in ['{"a": 1,}', '[NaN]', '{"a": Infinity}', '']:
            with self.subTest(bad):
                with self.assertRaises(ValueError):
                    fmt.format_text(bad)


class CheckMode(unittest.TestCase):
    def run_script(self, root, *args):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = fmt.main(["--root", str(root), *args])
        return status, out.getvalue(), err.getvalue()

    def test_check_names_unformatted_files_and_a_run_fixes_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            (root / "data" / "scenes").mkdir(parents=True)
            (root / "tests" / "core").mkdir(parents=True)
            good = root / "data" / "scenes" / "Good.json"
            good.write_text('{"format": 1, "objects": []}\n')
            loose = root / "data" / "scenes" / "Loose.json"
            loose.write_text('{\n "format": 1,\n "position": [\n  0.10,\n  2\n ]\n}')
            broken_fixture = root / "tests" / "core" / "Malformed.json"
            broken_fixture.write_text('{"objects": [}')
            (root / "data" / ".hidden").mkdir()
            (root / "data" / ".hidden" / "x.json").write_text("[\n1]")

            status, out, err = self.run_script(root, "--check")
            self.assertEqual(status, 1)
            self.assertEqual(out.splitlines()[0], "not formatted: " + str(Path("data/scenes/Loose.json")))
            self.assertNotIn("Good.json", out)
            self.assertNotIn("Malformed", out + err)
            self.assertNotIn("hidden", out)

            status, _, _ = self.run_script(root)
            self.assertEqual(status, 0)
            self.assertEqual(loose.read_text(), '{"format": 1, "position": [0.10, 2]}\n')
            self.assertEqual(broken_fixture.read_text(), '{"objects": [}', "a broken fixture is left as it is")
            self.assertEqual(self.run_script(root, "--check")[0], 0)

    def test_broken_game_data_fails_the_check(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            (root / "data").mkdir()
            (root / "data" / "settings.json").write_text('{"volume": }')
            status, _, err = self.run_script(root, "--check")
            self.assertEqual(status, 1)
            self.assertIn(str(Path("data/settings.json")) + ": not JSON", err)


if __name__ == "__main__":
    unittest.main()
