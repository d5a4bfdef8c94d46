#!/usr/bin/env python3
"""Writes the game's JSON data (data/ and the fixtures under tests/) compactly, the same way every time.

    scripts/format-data.py            rewrite every file that is not formatted
    scripts/format-data.py --check    list the files that are not formatted; exit 1 if there are any
    scripts/format-data.py FILE...    only these files (or folders)

The rules, so a hand-written file can match them:
- two spaces of indentation, keys in the order they were written, a final newline;
- a value nested at most two deep (a vector, a colour, a list of names, a small component such as
  {"type": "BoxCollider", "size": [20, 1, 20]}) stays on one line when that line fits in 100 columns;
- a list of plain values (numbers, strings, booleans, null) too long for one line is filled line by line;
- everything else has one member per line;
- numbers are written exactly as they were (0.1 stays 0.1, 1.50 stays 1.50); strings are rewritten
  with JSON's own escapes and non-ASCII text left as it is.

A file under tests/ that is not JSON is a deliberately broken fixture and is left alone; under data/
it is an error. Standard library only: CI and every developer machine have python3 and nothing more.
"""

import argparse
import json
import os
import sys
from pathlib import Path

WIDTH = 100
INDENT = "  "
FOLDERS = ("data", "tests")


class Number(str):
    """A number kept as the text it was written as, so formatting never changes a value's digits."""


class Members(list):
    """An object's (key, value) pairs in file order; duplicates are kept for the game's loader to report."""


def _refuse_constant(name):
    raise ValueError(f"{name} is not JSON")


def parse(text):
    return json.loads(text, parse_float=Number, parse_int=Number, parse_constant=_refuse_constant,
                      object_pairs_hook=Members)


def is_scalar(v):
    return not isinstance(v, list)  # Members is a list too


def scalar_text(v):
    if isinstance(v, Number):
        return str(v)
    if v is True:
        return "true"
    if v is False:
        return "false"
    if v is None:
        return "null"
    return json.dumps(v, ensure_ascii=False)


def key_text(k):
    return json.dumps(k, ensure_ascii=False) + ": "


def children(v):
    return [x for _, x in v] if isinstance(v, Members) else v


def depth(v):
    if is_scalar(v):
        return 0
    return 1 + max((depth(x) for x in children(v)), default=0)


def one_line(v):
    if is_scalar(v):
        return scalar_text(v)
    if isinstance(v, Members):
        return "{" + ", ".join(key_text(k) + one_line(x) for k, x in v) + "}"
    return "[" + ", ".join(one_line(x) for x in v) + "]"


def write(v, level, prefix, suffix, out):
    pad = INDENT * level
    if is_scalar(v) or not v or depth(v) <= 2:
        line = pad + prefix + one_line(v) + suffix
        if is_scalar(v) or not v or len(line) <= WIDTH:
            out.append(line)
            return
    inner = INDENT * (level + 1)
    if not isinstance(v, Members) and all(is_scalar(x) for x in v):
        out.append(pad + prefix + "[")
        line = ""
        for i, x in enumerate(v):
            item = scalar_text(x) + ("," if i + 1 < len(v) else "")
            if line and len(inner) + len(line) + 1 + len(item) > WIDTH:
                out.append(inner + line)
                line = item
            else:
                line = line + " " + item if line else item
        out.append(inner + line)
        out.append(pad + "]" + suffix)
        return
    opening, closing = ("{", "}") if isinstance(v, Members) else ("[", "]")
    out.append(pad + prefix + opening)
    entries = v if isinstance(v, Members) else [(None, x) for x in v]
    for i, (k, x) in enumerate(entries):
        write(x, level + 1, key_text(k) if k is not None else "", "," if i + 1 < len(entries) else "", out)
    out.append(pad + closing + suffix)


def same(a, b):
    """Equal values with equal number texts and keys in the same order."""
    if type(a) is not type(b):
        return False
    if is_scalar(a):
        return a == b
    if isinstance(a, Members):
        return len(a) == len(b) and all(ka == kb and same(xa, xb) for (ka, xa), (kb, xb) in zip(a, b))
    return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))


def format_text(text):
    """The formatted text of a JSON document; ValueError when it is not JSON."""
    doc = parse(text)
    out = []
    write(doc, 0, "", "", out)
    result = "\n".join(out) + "\n"
    if not same(parse(result), doc):
        raise AssertionError("formatting changed a value; the file is left as it was")
    return result


def json_files(root, given):
    if not given:
        given = [root / f for f in FOLDERS]
    found = []
    for p in given:
        p = Path(p)
        if p.is_file():
            found.append(p)
        elif p.is_dir():
            for dirpath, dirnames, filenames in os.walk(p):
                dirnames[:] = [d for d in dirnames if not d.startswith(".")]
                found += [Path(dirpath) / f for f in filenames if f.endswith(".json")]
    return sorted(set(found))


def shown(path, root):
    try:
        return str(path.resolve().relative_to(root.resolve()))
    except ValueError:
        return str(path)


def is_fixture(path, root):
    return shown(path, root).split(os.sep)[0] == "tests"


def main(argv=None):
    parser = argparse.ArgumentParser(description="Write the game's JSON data compactly and stably.")
    parser.add_argument("--check", action="store_true", help="only list unformatted files; exit 1 if any")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent,
                        help="the project folder whose data/ and tests/ are formatted (default: this script's project)")
    parser.add_argument("paths", nargs="*", type=Path, help="files or folders (default: data/ and tests/)")
    args = parser.parse_args(argv)

    unformatted, broken, changed = [], [], 0
    files = json_files(args.root, args.paths)
    for path in files:
        name = shown(path, args.root)
        try:
            text = path.read_text(encoding="utf-8")
            want = format_text(text)
        except (ValueError, UnicodeDecodeError) as e:
            if not is_fixture(path, args.root):
                broken.append(f"{name}: not JSON: {e}")
            continue
        if want == text:
            continue
        if args.check:
            unformatted.append(name)
        else:
            path.write_text(want, encoding="utf-8", newline="\n")
            changed += 1
    for line in broken:
        print(line, file=sys.stderr)
    if args.check:
        for name in unformatted:
            print(f"not formatted: {name}")
        if unformatted:
            print(f"{len(unformatted)} of {len(files)} JSON files are not formatted: run scripts/format-data.py")
    else:
        print(f"formatted {changed} of {len(files)} JSON files")
    return 1 if unformatted or broken else 0


if __name__ == "__main__":
    sys.exit(main())
