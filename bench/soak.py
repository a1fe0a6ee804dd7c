#!/usr/bin/env python3
"""The soak benchmark: what a long session of play leaves behind.

    bench/soak.py --orvenna BUILD/orvenna [--minutes 30] [--action-every 20]
        [--sample-every 10] [--reselect-every 600] [--out DIR] [--chart PNG]

It brings up its own Xvfb, openbox and a tray (tint2), the local publisher site with its
beacons, and signs in as a player in a fresh home: the game page animates in the game host.
Then, for MINUTES, it plays the player's part with xdotool: every ACTION_EVERY seconds one
action of a fixed rotation

  refresh      the caption's 刷新 button;
  clear cache  the caption's 清除缓存 button, then the wait overlay is waited for until it goes;
  boss key     the caption's 老板键 button hides the window, the boss key (F10) shows it;
  full screen  the caption's 全屏 button, then F11 in the launcher window leaves it;
  restore      the caption's restore button, then its maximise button;
  F5           the reload key in the game page;

and every RESELECT_EVERY seconds instead the caption's 选服 button and its question confirmed:
the launcher ends, a fresh launcher process starts at the splash, and the player signs in again.

Every SAMPLE_EVERY seconds it samples every process of the session (those started with this
run's publisher address), grouped by role: the launcher, the game host, and the engine's web
and network processes of each. Per role: PSS (from smaps_rollup), open descriptors, threads and
CPU; per X client of the launcher and the game host: windows, pixmaps, pictures and the rest
that the X-Resource extension counts (xrestop). A role's value at a sample is the sum over its
live processes, so a server re-selection hands the series from the old launcher and game host
to the new ones; the samples from the 选服 click until the new game page has played for a
while (the transition) are kept in the raw figures but left out of the fits and of the start
and end figures, because old and new processes overlap and the login's engine runs then.

It writes OUT/soak.txt (the slope of each role's PSS after the first 5 minutes by least
squares, in MB per hour; descriptors, threads and X resources at the start and at the end;
crashes; stuck overlays), OUT/soak.json (every sample) and draws the series into PNG.
Goal: the launcher's and the game host's PSS grow by less than 5 MB an hour; their descriptors
and threads end where they started; no crash; no stuck overlay.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from clients import (CLK_TCK, PAGE_TIMEOUT, BenchError, Desktop, Site, fresh_env,
                     kill_tree, start, type_sign_in, wait_for)
from hidden import Tray, launcher_window, viewable

HERE = os.path.dirname(os.path.abspath(__file__))
ACTIONS = ["refresh", "clear cache", "boss key", "full screen", "restore", "F5"]
OURS = ["launcher", "game host"]
ROLES = OURS + ["launcher web", "launcher network", "host web", "host network", "other"]
OVERLAY_TITLE = "^缓存清理中"
# The figures before this are the start-up's (caches filling, the engine's first pages).
WARM_UP_SECONDS = 300
# After the new game page loaded, before a re-selection's transition ends.
TRANSITION_SETTLE_SECONDS = 20
# The wait overlay goes when its cleaning ends; one still up this long after is stuck.
OVERLAY_TIMEOUT = 60
GOAL_MB_PER_HOUR = 5.0
# Start and end figures: the least over the first and the last minute of the samples kept.
EDGE_SECONDS = 60

# Caption buttons: left edge as offset from the window's right edge, width, height.
BUTTONS = {
    "maximise": (57, 28, 26), "restore": (57, 28, 26), "full screen": (192, 85, 24),
    "boss key": (294, 97, 24), "clear cache": (384, 85, 24), "refresh": (448, 59, 24),
    "servers": (512, 59, 24),
}
MESSAGE_BOX_HEIGHT = 151
MESSAGE_OK = (32, 78, 25)  # x in the box, width, height; its top is 55 above the box's bottom


# ----- the session's processes -----

def read(path, mode="r"):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None


def session_processes(marker):
    """pid -> (parent, comm, cmdline) of the processes whose environment holds marker."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        environ = read(f"/proc/{name}/environ", "rb")
        if not environ or marker not in environ.split(b"\0"):
            continue
        stat = read(f"/proc/{name}/stat")
        cmdline = read(f"/proc/{name}/cmdline", "rb")
        if not stat or cmdline is None:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        state = stat[stat.rindex(")") + 2:].split()[0]
        if state == "Z":
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        found[int(name)] = (ppid, comm, cmdline.decode(errors="replace").split("\0"))
    return found


def roles_of(processes):
    """pid -> role. The launcher and the game host are our program; an engine process belongs
    to the nearest of them among its ancestors."""
    ours = {}
    for pid, (_, comm, argv) in processes.items():
        if comm.startswith("WebKit") or not argv or not argv[0]:
            continue
        name = os.path.basename(argv[0])
        if name == "orvenna" or name.startswith("orvenna"):
            ours[pid] = "game host" if any("-frameWnd=" in a for a in argv) \
                else "launcher"
    roles = {}
    for pid, (ppid, comm, _) in processes.items():
        if pid in ours:
            roles[pid] = ours[pid]
            continue
        owner = ppid
        while owner in processes and owner not in ours:
            owner = processes[owner][0]
        kind = "web" if "Web" in comm[6:] else "network" if "Network" in comm else None
        if owner in ours and kind:
            roles[pid] = ("launcher " if ours[owner] == "launcher" else "host ") + kind
        else:
            roles[pid] = "other"
    return roles


def pss_kib(pid):
    text = read(f"/proc/{pid}/smaps_rollup")
    if not text:
        return 0
    for line in text.splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


def threads(pid):
    text = read(f"/proc/{pid}/status") or ""
    match = re.search(r"^Threads:\s+(\d+)", text, re.M)
    return int(match.group(1)) if match else 0


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def ticks(pid):
    text = read(f"/proc/{pid}/stat")
    if not text:
        return 0
    fields = text.rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


XRES_FIELDS = ["windows", "GCs", "fonts", "pixmaps", "pictures", "glyphsets", "colormaps",
               "passive grabs", "cursors", "unknowns", "pixmap bytes"]


def x_resources(desktop):
    """pid -> {field: count} of the X clients whose windows name their process (_NET_WM_PID),
    as xrestop reads them through the X-Resource extension; pixmap bytes in KiB."""
    out = subprocess.run(["xrestop", "-b", "-m", "1"], env=desktop.env, capture_output=True,
                         text=True, timeout=30).stdout
    summed, current = {}, None
    for line in out.splitlines():
        header = re.match(r"^\d+ - .*\( PID:\s*(\S+)\s*\):$", line)
        if header:
            pid = header.group(1)
            current = summed.setdefault(int(pid), {f: 0 for f in XRES_FIELDS}) \
                if pid.isdigit() else None
            continue
        if current is None or ":" not in line:
            continue
        key, value = (part.strip() for part in line.split(":", 1))
        number = value.lstrip("~")
        if key in XRES_FIELDS and number.isdigit():
            current[key] += int(number) // 1024 if key == "pixmap bytes" else int(number)
    return summed


class Sampler(threading.Thread):
    """Samples the session's processes every few seconds until stopped."""

    def __init__(self, desktop, marker, every, t0, soak):
        super().__init__(daemon=True)
        self.desktop, self.marker, self.every, self.t0, self.soak = desktop, marker, every, t0, soak
        self.samples = []
        self.stopping = threading.Event()
        self.last_ticks = {}
        self.error = None

    def run(self):
        try:
            while not self.stopping.is_set():
                self.samples.append(self.sample())
                self.stopping.wait(self.every)
        except Exception as error:  # reported by the main thread
            self.error = error

    def sample(self):
        now = time.time()
        processes = session_processes(self.marker)
        roles = roles_of(processes)
        xres = x_resources(self.desktop)
        figures = {role: {"pss_kib": 0, "fds": 0, "threads": 0, "cpu_ticks": 0, "pids": []}
                   for role in ROLES}
        x = {role: {field: 0 for field in XRES_FIELDS} for role in ROLES}
        current_ticks = {}
        for pid, role in roles.items():
            entry = figures[role]
            entry["pids"].append(pid)
            entry["pss_kib"] += pss_kib(pid)
            entry["fds"] += descriptors(pid)
            entry["threads"] += threads(pid)
            current_ticks[pid] = ticks(pid)
            entry["cpu_ticks"] += current_ticks[pid] - self.last_ticks.get(pid, current_ticks[pid])
            if pid in xres:
                for field in XRES_FIELDS:
                    x[role][field] += xres[pid][field]
        self.last_ticks = current_ticks
        # The flag spans the overlay's whole time up, so read on both sides of the look it
        # tells a stuck overlay from a cleaning at work.
        cleaning = self.soak.cleaning
        overlay_up = self.soak.overlay_mapped()
        cleaning = cleaning or self.soak.cleaning
        return {"t": now - self.t0, "transition": self.soak.in_transition,
                "overlay_up": overlay_up, "cleaning": cleaning, "roles": figures, "x": x}


# ----- the player -----

class Soak:
    def __init__(self, desktop, site, env, orvenna):
        self.desktop, self.site, self.env, self.orvenna = desktop, site, env, orvenna
        self.in_transition = True
        self.cleaning = False
        self.window = None
        self.process = None
        self.launcher_pid = None
        self.host_pid = None
        self.events = []
        self.crashes = []
        self.stuck_overlays = []
        self.t0 = time.time()

    def note(self, what):
        self.events.append({"t": time.time() - self.t0, "event": what})
        print(f"{time.time() - self.t0:7.1f} s  {what}", file=sys.stderr)

    def overlay_mapped(self):
        return bool(self.desktop.xdotool("search", "--onlyvisible", "--name", OVERLAY_TITLE)
                    .split())

    def our_pids(self, role):
        processes = session_processes(self.marker())
        return [pid for pid, r in roles_of(processes).items() if r == role]

    def marker(self):
        return f"ORVENNA_PUBLISHER={self.site.base}".encode()

    def first_sign_in(self):
        self.process, started = start([self.orvenna, "1"], self.env)
        self.play(started)

    def play(self, since):
        """From a launcher at its login page to the game playing; follows the processes."""
        wait_for(lambda: self.site.first_beacon_time("login-page-load", since), PAGE_TIMEOUT,
                 "the login page")
        signed = type_sign_in(self.desktop)
        wait_for(lambda: self.site.first_beacon_time("game-page-load", signed), PAGE_TIMEOUT,
                 "the game page in the game host")
        self.window = wait_for(lambda: launcher_window(self.desktop), 20, "the launcher window")
        launchers = wait_for(lambda: self.our_pids("launcher"), 10, "the launcher process")
        hosts = wait_for(lambda: self.our_pids("game host"), 10, "the game host process")
        self.launcher_pid, self.host_pid = launchers[0], hosts[0]
        self.note(f"playing: launcher {self.launcher_pid}, game host {self.host_pid}")

    def alive(self):
        """Notes a crash: our launcher or game host gone outside a re-selection."""
        for role, pid in (("launcher", self.launcher_pid), ("game host", self.host_pid)):
            stat = read(f"/proc/{pid}/stat")
            if not stat or stat[stat.rindex(")") + 2] == "Z":
                self.crashes.append({"t": time.time() - self.t0, "role": role, "pid": pid})
                self.note(f"CRASH: the {role} ({pid}) is gone")
                return False
        return True

    def geometry(self):
        text = self.desktop.xdotool("getwindowgeometry", self.window)
        position = re.search(r"Position: (-?\d+),(-?\d+)", text)
        size = re.search(r"Geometry: (\d+)x(\d+)", text)
        return (int(position.group(1)), int(position.group(2)), int(size.group(1)),
                int(size.group(2)))

    def click(self, x, y):
        self.desktop.xdotool("mousemove", "--sync", str(x), str(y))
        # The button takes a press once it has seen the pointer come in (its hover picture).
        time.sleep(0.5)
        self.desktop.xdotool("click", "1")
        time.sleep(0.2)
        # Away from the strip, so that no tooltip stays up between actions.
        self.desktop.xdotool("mousemove", "--sync", "640", "500")

    def button(self, name):
        offset, width, height = BUTTONS[name]
        x, y, window_width, _ = self.geometry()
        self.click(x + window_width - offset + width // 2, y + 3 + height // 2)

    def key(self, name):
        self.desktop.xdotool("windowactivate", "--sync", self.window)
        self.desktop.xdotool("key", name)

    def width(self):
        return self.geometry()[2]

    def act(self, action):
        if action == "refresh":
            since = time.time()
            self.button("refresh")
            wait_for(lambda: self.site.first_beacon_time("game-page-load", since), PAGE_TIMEOUT,
                     "the game page reloaded by 刷新")
        elif action == "clear cache":
            self.cleaning = True
            self.button("clear cache")
            try:
                # A short cleaning may be over before the overlay is seen.
                wait_for(self.overlay_mapped, 5, "the overlay", interval=0.05)
            except BenchError:
                pass
            try:
                wait_for(lambda: not self.overlay_mapped(), OVERLAY_TIMEOUT, "the overlay gone",
                         interval=0.2)
            except BenchError:
                self.stuck_overlays.append({"t": time.time() - self.t0})
                self.note("STUCK: the wait overlay is still up")
            self.cleaning = False
        elif action == "boss key":
            self.button("boss key")
            wait_for(lambda: not viewable(self.desktop, self.window), 10, "the window hidden")
            time.sleep(2)
            self.desktop.xdotool("key", "F10")
            wait_for(lambda: viewable(self.desktop, self.window), 10, "the window shown")
        elif action == "full screen":
            self.button("full screen")
            wait_for(lambda: self.geometry()[3] == 800, 10, "full screen")
            time.sleep(2)
            self.key("F11")
            wait_for(lambda: self.geometry()[3] < 800, 10, "full screen left")
        elif action == "restore":
            self.button("restore")
            wait_for(lambda: self.width() < 1280, 10, "the restored window")
            time.sleep(2)
            self.button("maximise")
            wait_for(lambda: self.width() == 1280, 10, "the maximised window")
        elif action == "F5":
            since = time.time()
            self.key("F5")
            wait_for(lambda: self.site.first_beacon_time("game-page-load", since), PAGE_TIMEOUT,
                     "the game page reloaded by F5")

    def reselect(self):
        self.in_transition = True
        old = self.launcher_pid
        since = time.time()
        self.button("servers")
        question = wait_for(lambda: self.desktop.xdotool(
            "search", "--onlyvisible", "--name", "^选服$").split(), 10, "the 选服 question")[0]
        text = self.desktop.xdotool("getwindowgeometry", question)
        bx, by = map(int, re.search(r"Position: (-?\d+),(-?\d+)", text).groups())
        ok_x, ok_width, ok_height = MESSAGE_OK
        self.click(bx + ok_x + ok_width // 2, by + MESSAGE_BOX_HEIGHT - 55 + ok_height // 2)
        wait_for(lambda: not os.path.exists(f"/proc/{old}") or
                 (read(f"/proc/{old}/stat") or "Z)  Z").rsplit(")", 1)[1].split()[0] == "Z",
                 30, "the old launcher ended")
        self.play(since)
        time.sleep(TRANSITION_SETTLE_SECONDS)
        self.in_transition = False

    def run(self, minutes, action_every, reselect_every):
        end = self.t0 + minutes * 60
        next_reselect = self.t0 + reselect_every
        turn = 0
        time.sleep(TRANSITION_SETTLE_SECONDS)
        self.in_transition = False
        next_action = time.time() + action_every
        while time.time() < end:
            time.sleep(max(0.0, min(next_action, end) - time.time()))
            if time.time() >= end:
                break
            if not self.alive():
                break
            if time.time() >= next_reselect:
                self.note("选服: server re-selection and a new sign-in")
                self.reselect()
                next_reselect += reselect_every
            else:
                action = ACTIONS[turn % len(ACTIONS)]
                self.note(action)
                self.act(action)
                turn += 1
            next_action += action_every
            while next_action < time.time():
                next_action += action_every
        self.alive()


# ----- the report -----

def fit_slope(points):
    """Least-squares slope of (seconds, value) points, per hour."""
    if len(points) < 3:
        return float("nan")
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    mx, my = statistics.mean(xs), statistics.mean(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return 3600 * sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else float("nan")


def steady(samples):
    return [s for s in samples if not s["transition"]]


def summarise(samples, every):
    kept = steady(samples)
    late = [s for s in kept if s["t"] >= WARM_UP_SECONDS]
    # An action holds things for its few seconds (the overlay's window and pictures, a page's
    # reload); the least over a minute is what stays.
    first = [s for s in kept if s["t"] <= kept[0]["t"] + EDGE_SECONDS]
    last = [s for s in kept if s["t"] >= kept[-1]["t"] - EDGE_SECONDS]
    rows = {}
    for role in ROLES:
        if not any(s["roles"][role]["pids"] for s in kept):
            continue
        mb = [(s["t"], s["roles"][role]["pss_kib"] * 1024 / 1e6) for s in late]
        cpu = [100.0 * s["roles"][role]["cpu_ticks"] / CLK_TCK / every for s in kept[1:]]
        row = {"slope_mb_per_hour": fit_slope(mb),
               "cpu_pct_median": statistics.median(cpu) if cpu else 0.0}
        for key, name in (("pss_kib", "pss_mb"), ("fds", "fds"), ("threads", "threads")):
            scale = 1024 / 1e6 if key == "pss_kib" else 1
            row[f"{name}_start"] = min(s["roles"][role][key] for s in first) * scale
            row[f"{name}_end"] = min(s["roles"][role][key] for s in last) * scale
        rows[role] = row
    x = {role: {edge: {field: min(s["x"][role][field] for s in window) for field in XRES_FIELDS}
                for edge, window in (("start", first), ("end", last))} for role in OURS}
    return rows, x


def format_report(samples, events, crashes, stuck, args, load):
    rows, x = summarise(samples, args.sample_every)
    kept = steady(samples)
    reselections = sum(1 for e in events if e["event"].startswith("选服"))
    actions = sum(1 for e in events if e["event"] in ACTIONS)
    lines = [
        f"Soak: {args.minutes:g} minutes of play, one action every {args.action_every:g} s in "
        f"the rotation {', '.join(ACTIONS)};",
        f"a server re-selection and new sign-in every {args.reselect_every / 60:g} minutes; "
        f"samples every {args.sample_every:g} s",
        f"{datetime.date.today()}  {platform.node()}  {platform.release()}  load average "
        f"{load[0]:.2f} at the start, {load[1]:.2f} at the end (2 cores, shared)",
        "",
        f"actions: {actions}, re-selections: {reselections}, samples: {len(samples)} "
        f"({len(samples) - len(kept)} in re-selection transitions, left out)",
        "A role's figure is the sum over its live processes at a sample: the series goes on from",
        "the old launcher and game host to the new ones after a re-selection. Samples from the",
        f"选服 click until the new game page has played {TRANSITION_SETTLE_SECONDS} s are left "
        "out. Slope: least squares",
        f"over the samples after the first {WARM_UP_SECONDS // 60} minutes. Start and end: the "
        "least over the first and",
        f"the last {EDGE_SECONDS} s of the samples kept (an action holds things for a few "
        "seconds: the overlay's window, a reload).",
        "",
        f"{'role':<18}{'PSS MB/h':>10}{'PSS MB':>16}{'fds':>12}{'threads':>12}{'CPU %':>8}",
        f"{'':<18}{'slope':>10}{'start → end':>16}{'start → end':>12}{'start → end':>12}"
        f"{'median':>8}",
    ]
    for role, r in rows.items():
        slope = r["slope_mb_per_hour"]
        lines.append(
            f"{role:<18}{'too short' if slope != slope else f'{slope:.2f}':>10}"
            f"{r['pss_mb_start']:>8.1f} → {r['pss_mb_end']:<5.1f}"
            f"{r['fds_start']:>6} → {r['fds_end']:<3}{r['threads_start']:>6} → "
            f"{r['threads_end']:<3}{r['cpu_pct_median']:>8.1f}")
    lines += ["", "X resources (X-Resource extension), start → end:"]
    for role in OURS:
        parts = [f"{field} {x[role]['start'][field]} → {x[role]['end'][field]}"
                 for field in XRES_FIELDS if x[role]["start"][field] or x[role]["end"][field]]
        lines.append(f"  {role:<10} " + ", ".join(parts).replace("pixmap bytes", "pixmap KiB"))
    lines.append("")
    goals = []
    for role in OURS:
        r = rows.get(role)
        if r is None:
            continue
        goals.append((f"{role} PSS grows by less than {GOAL_MB_PER_HOUR:g} MB/h "
                      f"({r['slope_mb_per_hour']:.2f})",
                      r["slope_mb_per_hour"] < GOAL_MB_PER_HOUR))
        goals.append((f"{role} descriptors end where they started ({r['fds_start']} → "
                      f"{r['fds_end']})", r["fds_end"] <= r["fds_start"]))
        goals.append((f"{role} threads end where they started ({r['threads_start']} → "
                      f"{r['threads_end']})", r["threads_end"] <= r["threads_start"]))
    goals.append((f"no crash ({len(crashes)})", not crashes))
    goals.append((f"no stuck overlay ({len(stuck)}; samples with the overlay up outside a "
                  f"cleaning: {sum(1 for s in samples if s.get('overlay_stuck'))})",
                  not stuck and not any(s.get("overlay_stuck") for s in samples)))
    lines += [f"goal: {text}: {'met' if ok else 'NOT met'}" for text, ok in goals]
    return "\n".join(lines) + "\n"


def draw_chart(samples, events, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(1, 3, figsize=(15, 4.4))
    colours = {"launcher": "#cbae5b", "game host": "#8c6d1f", "launcher web": "#9fb6cd",
               "launcher network": "#c7d3df", "host web": "#4a78b5", "host network": "#7a8a99",
               "other": "#bbbbbb"}
    for key, axis, title, scale in (("pss_kib", axes[0], "PSS (MB)", 1024 / 1e6),
                                    ("fds", axes[1], "open descriptors", 1),
                                    ("threads", axes[2], "threads", 1)):
        for role in ROLES:
            if not any(s["roles"][role]["pids"] for s in samples):
                continue
            xs, ys = [], []
            for s in samples:
                value = s["roles"][role][key] * scale if not s["transition"] else float("nan")
                xs.append(s["t"] / 60)
                ys.append(value)
            axis.plot(xs, ys, color=colours[role], label=role,
                      linewidth=2 if role in OURS else 1)
        for e in events:
            if e["event"].startswith("选服"):
                axis.axvline(e["t"] / 60, color="#cc4444", linewidth=0.8, linestyle=":")
        axis.axvline(WARM_UP_SECONDS / 60, color="#888888", linewidth=0.8, linestyle="--")
        axis.set_title(title, fontsize=10)
        axis.set_xlabel("minutes")
    axes[0].legend(loc="upper left", fontsize=8)
    figure.suptitle("Orvenna soak: per role over a session of play (dotted: server "
                    "re-selection; dashed: end of the warm-up; gaps: re-selection transitions)",
                    fontsize=11)
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orvenna", required=True)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--action-every", type=float, default=20)
    parser.add_argument("--sample-every", type=float, default=10)
    parser.add_argument("--reselect-every", type=float, default=600)
    parser.add_argument("--out", default=os.path.join(HERE, "results"))
    parser.add_argument("--chart", default=os.path.join(os.path.dirname(HERE), "docs",
                                                        "bench-soak.png"))
    args = parser.parse_args()

    load_start = os.getloadavg()[0]
    workdir = tempfile.mkdtemp(prefix="soak-bench-")
    desktop = tray = site = soak = sampler = None
    try:
        desktop = Desktop(workdir)
        tray = Tray(desktop, workdir)
        site = Site()
        home = tempfile.mkdtemp(dir=workdir, prefix="home-")
        env = fresh_env(desktop, home, site)
        soak = Soak(desktop, site, env, args.orvenna)
        sampler = Sampler(desktop, soak.marker(), args.sample_every, soak.t0, soak)
        soak.first_sign_in()
        sampler.start()
        soak.run(args.minutes, args.action_every, args.reselect_every)
    finally:
        if sampler is not None and sampler.is_alive():
            sampler.stopping.set()
            sampler.join()
        if site is not None:
            for pid in session_processes(f"ORVENNA_PUBLISHER={site.base}".encode()):
                kill_tree(pid)
        if soak is not None and soak.process is not None:
            soak.process.wait()
        for part in (site, tray, desktop):
            if part is not None:
                part.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    if sampler.error is not None:
        raise BenchError(f"sampling failed: {sampler.error!r}")

    samples = sampler.samples
    # The overlay is up outside a cleaning only when it is stuck.
    for s in samples:
        s["overlay_stuck"] = s["overlay_up"] and not s["cleaning"]
    load = (load_start, os.getloadavg()[0])
    report = format_report(samples, soak.events, soak.crashes, soak.stuck_overlays, args, load)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "soak.txt"), "w") as f:
        f.write(report)
    with open(os.path.join(args.out, "soak.json"), "w") as f:
        json.dump({"minutes": args.minutes, "action_every": args.action_every,
                   "sample_every": args.sample_every, "reselect_every": args.reselect_every,
                   "load_average": load,
                   "events": soak.events, "crashes": soak.crashes,
                   "stuck_overlays": soak.stuck_overlays, "samples": samples}, f, indent=1)
    os.makedirs(os.path.dirname(args.chart), exist_ok=True)
    draw_chart(samples, soak.events, args.chart)
    print(report, end="")


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit(f"soak benchmark: {error}")
