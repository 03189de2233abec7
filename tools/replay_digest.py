#!/usr/bin/python3
"""Runs a recorded replay (tests/replays/NAME.args) through quorvelin-replay
and reports when the stage was cleared and the digest of the final state,
the same digest the replay test compares with NAME.digest.

Usage: replay_digest.py REPLAY-TOOL ARGS-FILE [--write]

An args file holds one replay option a line ("--hold Right@20-300"); a line
that does not start with "--" is the game file, relative to the repository;
lines starting with # are comments. --write stores the digest beside the
args file: do that only when a change to the game or the program is meant
to change the recorded run."""

import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
import tempfile

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MODE_CLEAR_HIT, MODE_CLEAR_SHOWN = 4, 7


def fnv1a(text):
    h = 1469598103934665603
    for byte in text.encode("utf-8"):
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def replay_arguments(args_file):
    options, command_line = [], []
    with open(args_file, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line or line.startswith("#"):
                continue
            if line.startswith("--"):
                name, _, value = line.partition(" ")
                options.append(name)
                if value:
                    options.append(value)
            else:
                command_line.append(os.path.join(REPO, line))
    return options, command_line


def stable_state(line):
    """The state line without the game folder, which depends on where the
    repository lies."""
    start = line.index('"gameFolder":')
    return line[:start] + line[line.index(",", start + 1):]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    tool, args_file = sys.argv[1], sys.argv[2]
    options, command_line = replay_arguments(args_file)
    with tempfile.TemporaryDirectory() as program_dir:
        run = subprocess.run([tool, "--program-dir", program_dir, "--state", "all", "--log", *options,
                              "--", *command_line], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"quorvelin-replay ended with status {run.returncode}: {run.stderr.strip()}")
    clear_turn = shown_turn = None
    problems, last = [], None
    for line in run.stdout.splitlines():
        record = json.loads(line)
        if record.get("event") in ("failure", "msgbox"):
            problems.append(line)
        if not record.get("state"):
            continue
        last = line
        if record["mode"] == MODE_CLEAR_HIT and clear_turn is None:
            clear_turn = record["turn"]
        if record["mode"] == MODE_CLEAR_SHOWN and shown_turn is None:
            shown_turn = record["turn"]
    for p in problems:
        print("problem:", p)
    if last is None:
        sys.exit("no state was printed")
    digest = fnv1a(stable_state(last))
    print(f"goal reached in turn {clear_turn}, clear shown from turn {shown_turn}, "
          f"last turn {json.loads(last)['turn']}, digest {digest}")
    if shown_turn is None or problems:
        sys.exit(1)
    if "--write" in sys.argv[3:]:
        with open(os.path.splitext(args_file)[0] + ".digest", "w") as f:
            f.write(digest + "\n")


if __name__ == "__main__":
    main()
