#!/usr/bin/env python3
"""Plays a sample game in a real window and records the session.

    tools/record_solution.py PLAN.args OUT.args [GAME]

Run from the repository root after a build. The keys of PLAN.args (its --hold
and --tap lines, turns counted from 1) are pressed with xdotool in a window of
build/quorvelin --record OUT.args GAME on a private Xvfb, the program run from
a copy in an empty folder, so no configuration or save of the build's is
carried. GAME defaults to PLAN's command line (a path relative to the
repository root). The program is paced by watching it: strace reports each of
its 25 ms end-of-turn sleeps, and the keys for a turn are sent during the sleep
before it. The enemies' speeds come from the seed, the time of day the
program starts at: while the title shows, quorvelin-replay checks that PLAN's
keys clear from that seed, and a program whose seed they do not clear from is
closed and started again. The program is closed once PLAN's last turn has
passed. QV_RECORD_LOG=1 prints each key sent.
"""
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

XDO_KEYS = {"Space": "space", "Left": "Left", "Right": "Right", "Up": "Up", "Down": "Down",
            "Return": "Return", "Escape": "Escape"}


def read_plan(path):
    game, turns, downs, ups = None, 0, {}, {}
    for line in open(path, encoding="utf-8").read().splitlines():
        if not line or line.startswith("#"):
            continue
        if not line.startswith("--"):
            game = line
        elif m := re.fullmatch(r"--turns (\d+)", line):
            turns = int(m[1])
        elif m := re.fullmatch(r"--hold (\w+)@(\d+)-(\d+)", line):
            # Down for turns a..b: pressed in the sleep before a, let go in the sleep before b + 1.
            downs.setdefault(int(m[2]), []).append(XDO_KEYS[m[1]])
            ups.setdefault(int(m[3]) + 1, []).append(XDO_KEYS[m[1]])
        elif m := re.fullmatch(r"--tap (\w+)@(\d+)", line):
            # Pressed and let go within the sleep before the turn.
            downs.setdefault(int(m[2]), []).append(XDO_KEYS[m[1]])
            ups.setdefault(int(m[2]), []).append(XDO_KEYS[m[1]])
    return game, turns, downs, ups


def clears(plan_path, seed):
    """Whether PLAN's keys reach the clear when the game starts from `seed`, run by quorvelin-replay."""
    lines = [line for line in open(plan_path, encoding="utf-8").read().splitlines()
             if line and not line.startswith(("#", "--seed", "--close", "--inactive"))]
    with tempfile.TemporaryDirectory() as folder:
        with open(folder + "/plan.args", "w", encoding="utf-8") as f:
            f.write("\n".join(lines[:1] + [f"--seed {seed}"] + lines[1:]) + "\n")
        os.mkdir(folder + "/program")
        out = subprocess.run(["build/quorvelin-replay", "--program-dir", folder + "/program", "--state", "all",
                              folder + "/plan.args"], capture_output=True, text=True).stdout
    return '"mode":7,' in out


def main():
    plan_path, out_path = sys.argv[1], os.path.abspath(sys.argv[2])
    game, turns, downs, ups = read_plan(plan_path)
    if len(sys.argv) > 3:
        game = sys.argv[3]
    folder = tempfile.mkdtemp(prefix="qv-record-")
    program = os.path.join(folder, "quorvelin")
    shutil.copy("build/quorvelin", program)

    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, text=True)
    display = ":" + xvfb.stdout.readline().strip()
    env = dict(os.environ, DISPLAY=display, GSETTINGS_BACKEND="memory", SDL_AUDIODRIVER="dummy")

    def xdo(*words):
        return subprocess.run(["xdotool", *words], env=env, capture_output=True, text=True, timeout=10).stdout

    # strace traces the main thread only (no -f): its one 25 ms sleep a turn ends each turn.
    # The seed is the time of day in milliseconds, read just before the time zone file is first opened.
    tracer = subprocess.Popen(["strace", "-qq", "-tt", "-e", "trace=openat,nanosleep,clock_nanosleep",
                               "-o", "/dev/stdout", program, "--scale", "1", "--record", out_path, game],
                              env=env, stdout=subprocess.PIPE, bufsize=0)
    pid = None
    while pid is None:
        try:
            # strace's child is the program once it has run it.
            for child in open(f"/proc/{tracer.pid}/task/{tracer.pid}/children").read().split():
                if open(f"/proc/{child}/cmdline").read().split("\0")[0] == program:
                    pid = int(child)
        except OSError:
            pass
        time.sleep(0.001)
    try:
        window = xdo("search", "--sync", "--pid", str(pid)).split("\n")[0]
        xdo("windowfocus", "--sync", window)

        # The plan is moved later, as a whole, when the window came too late for its first turn.
        first = min(list(downs) + list(ups))
        shift = None
        ended = 0  # turns whose sleep has returned
        started = time.monotonic()
        pending = b""
        seeds = None
        while ended + 1 < turns + 10 + (shift or 0):
            chunk = os.read(tracer.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            ended += sum(1 for line in lines if b"tv_nsec=25000000" in line and b"resumed" not in line)
            for line in lines:
                if m := re.match(rb"(\d+):(\d+):(\d+)\.(\d{3})(\d{3}) openat\(.*localtime", line):
                    h, mi, se, ms, us = map(int, m.groups())
                    seed = ((h * 60 + mi) * 60 + se) * 1000 + ms
                    seeds = [seed - 1, seed] if us < 300 else [seed]
            if select.select([tracer.stdout], [], [], 0)[0]:
                continue  # more has come: not yet caught up
            if shift is None:
                # On the title, before any key: this plan must clear from whichever seed it is.
                if seeds is None:
                    continue
                if not all(clears(plan_path, seed) for seed in seeds):
                    print(f"seed {seeds}: the plan does not clear from it", file=sys.stderr)
                    return False
                shift = max(0, ended + 5 - first)
                done = first - 1  # the plan's turns whose keys have been sent
            # Turn ended + 1 is running; the keys for the turn after it go in this turn's sleep.
            words = []
            while done < ended + 2 - shift:
                done += 1
                for key in ups.get(done, []):
                    if key not in downs.get(done, []):
                        words += ["keyup", key]
                for key in downs.get(done, []):
                    words += ["keydown", key]
                    if key in ups.get(done, []):
                        words += ["sleep", "0.003", "keyup", key]
            if words:
                time.sleep(0.003)  # past the turn's own look at the keys
                sent = time.monotonic()
                xdo(*words)
                if os.environ.get("QV_RECORD_LOG"):
                    print(f"turn {done + shift}: {' '.join(words)} ({(time.monotonic() - sent) * 1000:.0f} ms)",
                          file=sys.stderr)
        print(f"seed {seeds}: {ended} turns watched, plan moved by {shift}, in {time.monotonic() - started:.1f} s",
              file=sys.stderr)
        return True
    finally:
        os.kill(pid, signal.SIGTERM)
        tracer.wait(timeout=10)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(folder)


if __name__ == "__main__":
    for attempt in range(1, 201):
        if main():
            print(f"recorded on try {attempt}", file=sys.stderr)
            break
    else:
        sys.exit(1)
