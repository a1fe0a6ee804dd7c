#!/usr/bin/env python3
"""The hidden-game benchmark: what the game costs while nobody sees it.

    bench/hidden.py --orvenna BUILD/orvenna [--rounds 5] [--window 6] [--out DIR]

It brings up its own Xvfb, openbox and a tray (tint2, so that the boss key hides the window
rather than minimising it), the local publisher site with its beacons, and signs in as a
player in a fresh home. Then, in interleaved rounds, it measures the CPU of the game's process
tree (the launcher, the game host and their engine processes, from /proc) over a window of
seconds in three states, in a rotating order:

  playing     the launcher window shown, the game animating (the reference);
  boss key    the window hidden by the boss key (F10);
  minimised   the window minimised by the window manager (as a taskbar does).

For each state it reports the share of one core (median, minimum, maximum), the ratio of the
medians to playing, and the frames per second the game page reported meanwhile. It writes the
table to OUT/hidden.txt and the raw figures to OUT/hidden.json. Goal: under 2 % of a core while
hidden by the boss key.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from clients import (LOGIN_TITLE, PAGE_TIMEOUT, BenchError, Desktop, Measure, Site, fresh_env,
                     kill_tree, start, type_sign_in, wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))
STATES = ["playing", "boss key", "minimised"]
GOAL_HIDDEN_PCT = 2.0
# After a change of state, before the measuring window: the window manager and the engine
# settle, and the last frames drawn before the change are not counted.
SETTLE_SECONDS = 2.0

TINT2_CONFIG = """panel_items = S
panel_size = 100% 32
panel_position = bottom center horizontal
panel_layer = top
wm_menu = 0
strut_policy = follow_size
autohide = 0
disable_transparency = 1
systray_icon_size = 24
"""


class Tray:
    def __init__(self, desktop, workdir):
        config = os.path.join(workdir, "tint2rc")
        with open(config, "w") as f:
            f.write(TINT2_CONFIG)
        self.process = subprocess.Popen(["tint2", "-c", config], env=desktop.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The panel's window stands for the tray: xdotool cannot ask a selection's owner.
        wait_for(lambda: desktop.xdotool("search", "--onlyvisible", "--class", "tint2").split(),
                 20, "the tray")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def launcher_window(desktop):
    """The launcher's main window: the widest viewable window with the launcher's title."""
    best, best_width = None, 0
    for window in desktop.xdotool("search", "--onlyvisible", "--name",
                                  f"^{LOGIN_TITLE}$").split():
        geometry = desktop.xdotool("getwindowgeometry", window)
        for line in geometry.splitlines():
            if "Geometry:" in line:
                width = int(line.split()[-1].split("x")[0])
                if width > best_width:
                    best, best_width = window, width
    return best if best_width >= 1000 else None


def sign_in(desktop, site, env, orvenna):
    process, t0 = start([orvenna, "1"], env)
    wait_for(lambda: site.first_beacon_time("login-page-load", t0), PAGE_TIMEOUT,
             "the login page")
    signed = type_sign_in(desktop)
    wait_for(lambda: site.first_beacon_time("game-page-load", signed), PAGE_TIMEOUT,
             "the game page in the game host")
    return process, wait_for(lambda: launcher_window(desktop), 20, "the launcher window")


def viewable(desktop, window):
    return "Map State: IsViewable" in subprocess.run(
        ["xwininfo", "-id", window], env=desktop.env, capture_output=True, text=True).stdout


def enter(desktop, window, state):
    if state == "boss key":
        desktop.xdotool("key", "F10")
        wait_for(lambda: not viewable(desktop, window), 10, "the window hidden")
    elif state == "minimised":
        desktop.xdotool("windowminimize", "--sync", window)


def leave(desktop, window, state):
    if state == "boss key":
        desktop.xdotool("key", "F10")
    elif state == "minimised":
        desktop.xdotool("windowactivate", "--sync", window)
    wait_for(lambda: viewable(desktop, window), 10, "the window shown again")


def measure_state(desktop, site, measure, window, state):
    enter(desktop, window, state)
    time.sleep(SETTLE_SECONDS)
    start_time = time.time()
    cpu = measure.cpu_percent()
    rates = [float(b["value"]) for b in site.beacons("game-fps", start_time)
             if b["value"] is not None]
    leave(desktop, window, state)
    time.sleep(SETTLE_SECONDS)
    return {"cpu_pct": cpu, "fps": statistics.mean(rates) if rates else 0.0,
            "fps_reports": len(rates)}


def format_report(runs, rounds, window):
    lines = [f"Hidden game: CPU of the game's process tree (launcher, game host, engine "
             f"processes) by window state; {rounds} interleaved rounds, {window:g} s windows",
             f"{time.strftime('%Y-%m-%d')}  {platform.node()}  {platform.release()}", "",
             f"{'state':<12}{'CPU % core: median':>20}{'min':>8}{'max':>8}{'/playing':>10}"
             f"{'game fps':>10}"]
    reference = statistics.median(r["cpu_pct"] for r in runs["playing"])
    for state in STATES:
        cpu = [r["cpu_pct"] for r in runs[state]]
        fps = statistics.median(r["fps"] for r in runs[state])
        ratio = statistics.median(cpu) / reference if reference else float("nan")
        lines.append(f"{state:<12}{statistics.median(cpu):>20.2f}{min(cpu):>8.2f}"
                     f"{max(cpu):>8.2f}{ratio:>10.3f}{fps:>10.1f}")
    hidden = statistics.median(r["cpu_pct"] for r in runs["boss key"])
    lines += ["", f"hidden by the boss key: {hidden:.2f} % of a core (goal: under "
              f"{GOAL_HIDDEN_PCT:g} %): {'met' if hidden < GOAL_HIDDEN_PCT else 'NOT met'}"]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orvenna", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--window", type=float, default=6.0,
                        help="seconds over which CPU is measured")
    parser.add_argument("--out", default=os.path.join(HERE, "results"))
    args = parser.parse_args()

    workdir = tempfile.mkdtemp(prefix="hidden-bench-")
    desktop = tray = site = process = None
    runs = {state: [] for state in STATES}
    try:
        desktop = Desktop(workdir)
        tray = Tray(desktop, workdir)
        site = Site()
        home = tempfile.mkdtemp(dir=workdir, prefix="home-")
        process, window = sign_in(desktop, site, fresh_env(desktop, home, site), args.orvenna)
        measure = Measure(site, process.pid, args.window)
        time.sleep(4)  # the page's first seconds: its load, the host's start
        for round_no in range(args.rounds):
            order = STATES[round_no % 3:] + STATES[:round_no % 3]
            for state in order:
                figures = measure_state(desktop, site, measure, window, state)
                runs[state].append(figures)
                print(f"round {round_no + 1} {state}: " +
                      ", ".join(f"{k}={v:.2f}" for k, v in figures.items()), file=sys.stderr)
    finally:
        if process is not None:
            kill_tree(process.pid, process)
        for part in (site, tray, desktop):
            if part is not None:
                part.stop()
        shutil.rmtree(workdir, ignore_errors=True)

    report = format_report(runs, args.rounds, args.window)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "hidden.txt"), "w") as f:
        f.write(report)
    with open(os.path.join(args.out, "hidden.json"), "w") as f:
        json.dump(runs, f, indent=1)
    print(report, end="")


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit(f"hidden benchmark: {error}")
