#!/usr/bin/env python3
"""Bad files and bad arguments, each run of the game binary with its exit status, its message and
what became of the files involved: a run must never crash, never hang, never touch what is not its
own and never lose what the player had.

usage: bad_inputs.py IRONYARD_BINARY WORK_FOLDER
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys

GAME, WORK = sys.argv[1], sys.argv[2]


def digest(path):
    if os.path.islink(path):
        return "link -> " + os.readlink(path)
    if os.path.isdir(path):
        return "folder " + repr(sorted(os.listdir(path)))
    if not os.path.exists(path):
        return "nothing"
    st = os.stat(path)
    if not os.path.isfile(path):
        return "special %o" % st.st_mode
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w" if isinstance(text, str) else "wb") as f:
        f.write(text)


def nested_scene(depth):
    return '{"objects": [' + '{"name": "N", "children": [' * depth + "]}" * depth + "]}"


def scene(body):
    return lambda d: write(os.path.join(d, "td", "scenes", "Bad.json"), body)


def prefs_file(text):
    return lambda d: write(os.path.join(d, "prefs.json"), text)


def script_file(text):
    return lambda d: write(os.path.join(d, "s.console"), text)


def fifo(name):
    return lambda d: os.mkfifo(os.path.join(d, name))


def folder(name):
    def make(d):
        os.makedirs(os.path.join(d, name, "inside"))
        write(os.path.join(d, name, "inside", "mine.txt"), "the player's")
    return make


def link(name, to):
    return lambda d: os.symlink(to, os.path.join(d, name))


def recording(change=None):
    """A real recording of a few frames of the main menu, then `change` applied to its bytes."""
    def make(d):
        path = os.path.join(d, "replay.iyr")
        subprocess.run([GAME, "--headless", "--prefs", os.path.join(d, "rec", "prefs.json"), "--scene", "MainMenu",
                        "--frames", "5", "--record", path], check=True, capture_output=True, timeout=60)
        if change:
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(change(data))
    return make


def flip_last_frame_byte(data):
    at = len(data) - 12
    return data[:at] + bytes([data[at] ^ 0x40]) + data[at + 1:]


RUN = ["--headless", "--prefs", "{d}/prefs.json"]
REPLAY = RUN + ["--replay", "{d}/replay.iyr"]
UNTOUCHED = {"replay.iyr": "kept", "prefs.json": "absent", "analytics.jsonl": "absent"}
SCENE = RUN + ["--test-data", "{d}/td", "--scene", "Bad", "--frames", "2"]
GOOD_PREFS = '{"format": 1, "values": {"UnlockedLevels": 3}}\n'

# name, how to set up the folder, arguments, exit status, message (a regular expression on the
# output), files that must be exactly as they were, and for each (path, expected) after the run:
# "moved:NAME" (the old content now under NAME), "absent", "kept" (same as before).
CASES = [
    # --- the stored preferences ---
    ("prefs is a folder", folder("prefs.json"), RUN + ["--frames", "1"], 2,
     r"--prefs: .*/prefs\.json is a folder, not a preferences file", {"prefs.json": "kept", "analytics.jsonl": "absent"}),
    ("prefs is a FIFO", fifo("prefs.json"), RUN + ["--frames", "1"], 2,
     r"--prefs: .*/prefs\.json is a FIFO, not a preferences file", {"prefs.json": "kept", "prefs.json.broken-1": "absent"}),
    ("prefs links to a device", link("prefs.json", "/dev/zero"), RUN + ["--frames", "1"], 2,
     r"--prefs: .*/prefs\.json is a device, not a preferences file", {"prefs.json": "kept"}),
    ("prefs is text", prefs_file("my notes\n"), RUN + ["--frames", "1"], 0,
     r"not valid JSON.*kept aside as .*prefs\.json\.broken-1", {"prefs.json": "moved:prefs.json.broken-1"}),
    ("prefs number too large", prefs_file('{"format": 1, "values": {"UnlockedLevels": 1e999}}'), RUN + ["--frames", "1"], 0,
     r"/values/UnlockedLevels: the number 1e999 is too large.*kept aside", {"prefs.json": "moved:prefs.json.broken-1"}),
    ("prefs nested 100000 deep", prefs_file('{"format": 1, "values": {"a": ' + "[" * 100000 + "]" * 100000 + "}}"),
     RUN + ["--frames", "1"], 0, r"nested more than 128 arrays and objects deep.*kept aside",
     {"prefs.json": "moved:prefs.json.broken-1"}),
    ("prefs larger than the cap", prefs_file('{"format": 1, "values": {"a": "' + "x" * (17 << 20) + '"}}'),
     RUN + ["--frames", "1"], 0, r"larger than 16 MiB.*kept aside", {"prefs.json": "moved:prefs.json.broken-1"}),
    ("prefs through a link", lambda d: (write(os.path.join(d, "real", "p.json"), GOOD_PREFS),
                                        os.symlink("real/p.json", os.path.join(d, "prefs.json")),
                                        write(os.path.join(d, "s.console"), "prefs.set Extra 5\n")),
     RUN + ["--script", "{d}/s.console"], 0, r"", {"prefs.json": "kept"}),
    # --- the player's bindings beside them ---
    ("bindings number too large", lambda d: write(os.path.join(d, "bindings.json"), '{"format": 1, "deadZone": 1e999}'),
     RUN + ["--frames", "1"], 0, r"bindings\.json: /deadZone: the number 1e999 is too large", {"bindings.json": "kept"}),
    ("bindings is a FIFO", fifo("bindings.json"), RUN + ["--frames", "1"], 0,
     r"bindings\.json: /: cannot open the file \(it is a FIFO, not a regular file\)", {"bindings.json": "kept"}),
    # --- scripts ---
    ("script is a folder", folder("s.console"), RUN + ["--script", "{d}/s.console"], 2,
     r"s\.console: cannot open the file \(it is a folder\)", {"s.console": "kept"}),
    ("script is /dev/zero", None, RUN + ["--script", "/dev/zero"], 2,
     r"/dev/zero: cannot open the file \(it is a device, not a regular file\)", {}),
    ("script is a FIFO", fifo("s.console"), RUN + ["--script", "{d}/s.console"], 2,
     r"s\.console: cannot open the file \(it is a FIFO, not a regular file\)", {"s.console": "kept"}),
    ("script larger than the cap", script_file("# " + "x" * (17 << 20) + "\n"), RUN + ["--script", "{d}/s.console"], 2,
     r"s\.console: the file is larger than 16 MiB", {"s.console": "kept"}),
    ("console frames out of range", script_file("frames 4294967297\n"), RUN + ["--script", "{d}/s.console"], 2,
     r"s\.console:1: frames needs a whole number: \"4294967297\" is outside 0 to 2147483647", {}),
    ("console wait nan", script_file("wait nan\n"), RUN + ["--script", "{d}/s.console"], 2,
     r"s\.console:1: wait needs a number of seconds: \"nan\" is not a finite number", {}),
    # --- command-line numbers ---
    ("frames empty", None, RUN + ["--frames", ""], 2, r"--frames: \"\" is not a whole number", {}),
    ("frames too large", None, RUN + ["--frames", "99999999999999999999999"], 2,
     r"--frames: \"99999999999999999999999\" is outside 0 to 2147483647", {}),
    ("seconds nan", None, RUN + ["--seconds", "nan"], 2, r"--seconds: \"nan\" is not a finite number", {}),
    ("seconds inf", None, RUN + ["--seconds", "inf"], 2, r"--seconds: \"inf\" is not a finite number", {}),
    ("seconds 1e400", None, RUN + ["--seconds", "1e400"], 2, r"--seconds: \"1e400\" is outside 0 to", {}),
    ("seed negative", None, RUN + ["--seed", "-1"], 2, r"--seed: \"-1\" is not a whole number", {}),
    # --- scenes ---
    ("scene number too large", scene('{"objects": [{"name": "A", "position": [1e999, 0, 0]}]}'), SCENE, 2,
     r"Bad\.json: /objects/0/position/0: the number 1e999 is too large", {"td/scenes/Bad.json": "kept"}),
    ("scene format past any int", scene('{"format": 4294967297, "objects": []}'), SCENE, 2,
     r"Bad\.json: /format: format 4294967297 is newer than this build understands \(1\)", {}),
    ("scene empty field name", scene('{"objects": [{"name": "C", "components": [{"type": "Camera"}], "set": {":Camera.": 1}}]}'),
     SCENE, 2, r"Bad\.json: /objects/0/set/:Camera\.: ", {}),
    ("scene children 100000 deep", scene(nested_scene(100000)), SCENE, 2,
     r"Bad\.json: /: nested more than 128 arrays and objects deep", {}),
    ("scene children 60 deep", scene(nested_scene(60)), SCENE, 2, r"Bad\.json: .*/children: objects nested more than 48 deep", {}),
    # --- recordings and replays ---
    ("replay of another format", recording(lambda b: b.replace(b'"format":1', b'"format":7', 1)), REPLAY, 2,
     r"replay\.iyr: the replay has format 7; this build plays format 1 only", UNTOUCHED),
    ("replay of other data", recording(lambda b: re.sub(rb'"dataVersion":"[0-9a-f]+"', b'"dataVersion":"00000000deadbeef"', b)),
     REPLAY, 2, r"recorded with data version 00000000deadbeef but this game's data is version [0-9a-f]{16} .*cannot be replayed",
     UNTOUCHED),
    ("replay truncated", recording(lambda b: b[:-20]), REPLAY, 2, r"replay\.iyr: the replay is truncated: its end marker is missing",
     UNTOUCHED),
    ("replay cut in its header", recording(lambda b: b[:30]), REPLAY, 2, r"truncated or corrupt: its header line does not end",
     UNTOUCHED),
    ("replay with a changed byte", recording(flip_last_frame_byte), REPLAY, 2,
     r"the replay is corrupt: its checksum does not match", UNTOUCHED),
    ("replay of garbage", lambda d: write(os.path.join(d, "replay.iyr"), bytes(range(256)) * 8), REPLAY, 2,
     r"replay\.iyr: this is not an ironyard replay", UNTOUCHED),
    ("replay empty", lambda d: write(os.path.join(d, "replay.iyr"), ""), REPLAY, 2, r"this is not an ironyard replay", UNTOUCHED),
    ("replay is a FIFO", fifo("replay.iyr"), REPLAY, 2, r"replay\.iyr: cannot open the file \(it is a FIFO", UNTOUCHED),
    ("replay with a script", recording(), REPLAY + ["--script", "{d}/s.console"], 2,
     r"--replay cannot be combined with --script", UNTOUCHED),
    ("record over a file", recording(), RUN + ["--scene", "MainMenu", "--frames", "2", "--record", "{d}/replay.iyr"], 2,
     r"--record .*replay\.iyr: a regular file is there already; it is left alone \(give --overwrite", {"replay.iyr": "kept"}),
    ("record onto a folder", folder("replay.iyr"), RUN + ["--frames", "2", "--overwrite", "--record", "{d}/replay.iyr"], 2,
     r"--record .*replay\.iyr: a folder is there already; it is left alone", {"replay.iyr": "kept"}),
    ("hash every 0", None, RUN + ["--hash-every", "0"], 2, r"--hash-every: \"0\" is outside 1 to 2147483647", {}),
    ("expect hash not hex", None, RUN + ["--expect-hash", "xyz"], 2, r"--expect-hash: \"xyz\" is not a hash of 16 hex digits", {}),
    ("window too small", None, RUN + ["--window", "32x720"], 2, r"--window: \"32x720\" is not a size WxH with both from 64 to 16384", {}),
    ("window not a size", None, RUN + ["--window", "wide"], 2, r"--window: \"wide\" is not a size WxH", {}),
    ("replay with a window", recording(), REPLAY + ["--window", "640x360"], 2,
     r"--replay cannot be combined with --window", UNTOUCHED),
    ("scene is a FIFO", lambda d: (os.makedirs(os.path.join(d, "td", "scenes")), os.mkfifo(os.path.join(d, "td", "scenes", "Bad.json"))),
     SCENE, 2, r"cannot load scene \"Bad\": it is not registered", {}),
]


def run_case(name, setup, args, want_status, want_message, files):
    d = os.path.join(WORK, re.sub(r"[^a-z0-9]+", "-", name))
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    if setup:
        setup(d)
    before = {f: digest(os.path.join(d, f)) for f in files}
    argv = [GAME] + [a.replace("{d}", d) for a in args]
    try:
        p = subprocess.run(argv, capture_output=True, timeout=60,
                           env=dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_PICTURES_DIR=d))
    except subprocess.TimeoutExpired:
        return ["did not finish within 60 s (blocked?)"]
    out = (p.stdout + p.stderr).decode("utf-8", "replace")
    problems = []
    if p.returncode != want_status:
        problems.append("exit status %d, expected %d" % (p.returncode, want_status))
    if want_message and not re.search(want_message, out, re.S):
        problems.append("no message matching %r" % want_message)
    for f, what in files.items():
        path = os.path.join(d, f)
        if what == "kept" and digest(path) != before[f]:
            problems.append("%s changed: %s -> %s" % (f, before[f], digest(path)))
        elif what == "absent" and os.path.lexists(path):
            problems.append("%s was created" % f)
        elif what.startswith("moved:"):
            to = os.path.join(d, what[len("moved:"):])
            if digest(to) != before[f]:
                problems.append("%s was not kept aside as %s unchanged" % (f, to))
    if name == "prefs through a link":
        if not os.path.islink(os.path.join(d, "prefs.json")):
            problems.append("the link was replaced")
        saved = open(os.path.join(d, "real", "p.json")).read()
        if '"UnlockedLevels": 3' not in saved or '"Extra": 5' not in saved:
            problems.append("the save did not go through the link: " + saved)
    if problems:
        problems.append("output:\n" + out[-2000:])
    return problems


def main():
    os.makedirs(WORK, exist_ok=True)
    failed = 0
    for case in CASES:
        problems = run_case(*case)
        print(("FAIL " if problems else "ok   ") + case[0])
        for p in problems:
            print("     " + p)
        failed += bool(problems)
    print("%d of %d cases failed" % (failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
