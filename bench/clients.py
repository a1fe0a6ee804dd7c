#!/usr/bin/env python3
"""The clients benchmark: the launcher, on each of its rendering paths, against the engine's floor
and a browser's app window.

    bench/clients.py --orvenna BUILD/orvenna --floor BUILD/bench/engine_floor
        [--chromium /usr/bin/chromium] [--rounds 8] [--window 6] [--out DIR] [--chart PNG]

It brings up its own Xvfb and openbox, the local publisher site with its load beacons (the
login and game pages report their load event, the game page its frames per second), and runs
interleaved rounds of five clients on the same pages, each in a fresh profile:

  ours      this program as a player starts it: a first start in a fresh home to the login
            page loaded (the setup included), a start of the installed copy to the login page
            loaded, then signing in with the keyboard; the hand-over counts from the site's
            answer to the sign-in to the game page loaded in the game host. It chooses its
            rendering from the machine: under Xvfb GL is llvmpipe, so it draws in software.
  ours-gpu  the same with `render=gpu` in its settings file (written before the first start,
            which keeps it): both its views take the engine's accelerated compositing path.
  floor-same  the engine's floor drawing as the launcher chooses (engine_floor --render=auto:
            the launcher's own choice from the same machine, so the software path here): one
            window with one WebKitGTK view, loading the login page, and in a second run the
            game page. The launcher's goals are held against it.
  floor     the same floor with the engine's default drawing (its accelerated compositing,
            which on llvmpipe costs most of a core): the rendering path of ours-gpu.
  chromium  chromium --app=URL, loading the same pages.

For each client: the time to the page's load beacon; the proportional, resident and private
dirty memory (PSS, RSS, private dirty) of the whole process tree while the game runs (for ours:
launcher, game host and their engine processes, after the login view is gone); the CPU of the
tree while the game animates and the frames per second the page reports; the CPU of the tree
showing the login page while the keyboard focus is in another program's window (a still page),
and while the page has it (its first field's caret blinks); the number of processes. It prints a
table of medians with minimum and maximum and the ratios to both floors and to chromium, and the
launcher's goals against floor-same, writes them to OUT/clients.txt (and the raw figures to
OUT/clients.json), and draws a chart into PNG.
"""

import argparse
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(os.path.dirname(HERE), "tools", "publisher-site", "publisher_site.py")
LOGIN_PATH = "/client/gamecode/qv/skin/as/"
BENCH_TOKEN = "benchsession0123456789abcdef0123"
LOGIN_TITLE = "Orvenna登录器"
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_TIMEOUT = 60


class BenchError(RuntimeError):
    pass


def wait_for(predicate, timeout, what, interval=0.02):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise BenchError(f"timed out waiting for {what}")


# ----- processes -----

def children_map():
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(name))
    return children


def process_tree(root):
    """The live processes of root's tree, root first."""
    children = children_map()
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        if os.path.exists(f"/proc/{pid}"):
            tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def memory_kib(pids):
    """Summed PSS, RSS and private dirty memory in KiB; zombies and vanished processes count
    nothing. PSS shares each page among every process of the machine that maps it, so it moves
    with what else runs; private dirty pages (heaps, the libraries' relocated data) are the
    process's own whatever runs beside it."""
    pss = rss = private = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Private_Dirty:"):
                        private += int(line.split()[1])
        except OSError:
            pass
    return pss, rss, private


def cpu_ticks(pids):
    ticks = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return ticks


def kill_tree(root, process=None):
    for pid in reversed(process_tree(root)):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if process is not None:
        process.wait()


# ----- the desktop and the site -----

class Desktop:
    def __init__(self, workdir):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise BenchError("Xvfb did not start")
        self.display = ":" + number
        self.elsewhere = None
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL,
                                   cwd=workdir)
        wait_for(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                        env=self.env, capture_output=True, text=True
                                        ).stdout.count("window id") > 0, 20, "openbox")

    def take_focus_elsewhere(self):
        """Gives the keyboard focus to a window of no client, as when the player works in
        another program: a focused text field's caret no longer blinks."""
        if self.elsewhere is None:
            self.elsewhere = subprocess.Popen(["xmessage", "-geometry", "+0+0", "elsewhere"],
                                              env=self.env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        window = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--class",
                                               "xmessage").split(), 10, "a window elsewhere")
        self.xdotool("windowactivate", "--sync", window[0])

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                              text=True).stdout

    def stop(self):
        for p in (self.elsewhere, self.wm, self.xvfb):
            if p is None:
                continue
            p.terminate()
            p.wait()


class Site:
    def __init__(self):
        self.process = subprocess.Popen(
            [sys.executable, SITE, "--port", "0", "--beacons", "--bench-session", BENCH_TOKEN],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if "http://" not in line:
            raise BenchError("the publisher site did not start")
        self.base = line[line.index("http://"):].strip()

    def control(self, path):
        with urllib.request.urlopen(self.base + "/__control" + path, timeout=10) as answer:
            return json.loads(answer.read())

    def beacons(self, event, since):
        return [b for b in self.control("/beacons") if b["event"] == event and b["time"] >= since]

    def first_beacon_time(self, event, since):
        found = self.beacons(event, since)
        return found[0]["time"] if found else None

    def sign_in_time(self, since):
        for request in self.control("/requests"):
            if request["path"] == LOGIN_PATH + "login" and request["time"] >= since \
                    and request["status"] == 200:
                return request["time"]
        return None

    def stop(self):
        self.process.terminate()
        self.process.wait()


# ----- one client run -----

class Measure:
    """The figures of one run of a client."""

    def __init__(self, site, root, window):
        self.site = site
        self.root = root
        self.window = window

    def static(self, desktop):
        """CPU of the tree showing a loaded page: with the keyboard focus (the page's first
        field has it, its caret blinks), then with the focus in another program's window (the
        page is still)."""
        time.sleep(2)
        focused = self.cpu_percent()
        desktop.take_focus_elsewhere()
        time.sleep(1)
        return {"cpu_caret_pct": focused, "cpu_static_pct": self.cpu_percent()}

    def cpu_percent(self):
        """Percent of one core used by the tree over the measuring window."""
        before = cpu_ticks(process_tree(self.root))
        start = time.time()
        time.sleep(self.window)
        after = cpu_ticks(process_tree(self.root))
        elapsed = time.time() - start
        used = sum(after[pid] - before.get(pid, 0) for pid in after)
        return 100.0 * used / CLK_TCK / elapsed

    def steady(self, settle=4.0):
        """Memory, processes, CPU and frame rate of the game running."""
        time.sleep(settle)
        tree = process_tree(self.root)
        pss, rss, private = memory_kib(tree)
        start = time.time()
        cpu = self.cpu_percent()
        rates = [float(b["value"]) for b in self.site.beacons("game-fps", start)
                 if b["value"] is not None]
        return {"pss_mib": pss / 1024, "rss_mib": rss / 1024, "private_mib": private / 1024,
                "processes": len(tree),
                "cpu_game_pct": cpu, "fps": statistics.mean(rates) if rates else 0.0}


def fresh_env(desktop, home, site):
    env = dict(desktop.env)
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    env.update(HOME=home, ORVENNA_PUBLISHER=site.base, XDG_DATA_HOME=f"{home}/.local/share",
               XDG_CONFIG_HOME=f"{home}/.config", XDG_CACHE_HOME=f"{home}/.cache",
               XDG_DESKTOP_DIR=f"{home}/Desktop")
    os.makedirs(f"{home}/Desktop", exist_ok=True)
    return env


def start(argv, env):
    t0 = time.time()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    return process, t0


def popup_window(desktop):
    """The login popup: the window of the login title that is 465 x 385."""
    for window in desktop.xdotool("search", "--onlyvisible", "--name", f"^{LOGIN_TITLE}$").split():
        geometry = desktop.xdotool("getwindowgeometry", window)
        if "Geometry: 465x385" in geometry:
            return window
    return None


def type_sign_in(desktop):
    """Signs in as a player in the login popup (its first field has the focus); returns when
    the typing began."""
    window = wait_for(lambda: popup_window(desktop), 20, "the login popup")
    desktop.xdotool("windowactivate", "--sync", window)
    time.sleep(0.5)
    signed = time.time()
    desktop.xdotool("type", "--delay", "20", "demo")
    desktop.xdotool("key", "Tab")
    desktop.xdotool("type", "--delay", "20", "orvenna")
    desktop.xdotool("key", "Return")
    return signed


def run_ours(args, desktop, site, workdir, render=None):
    home = tempfile.mkdtemp(dir=workdir, prefix="ours-")
    env = fresh_env(desktop, home, site)
    if render:
        # The first start's setup keeps a settings file that is there already.
        res = f"{home}/.local/share/plexo/qv/res"
        os.makedirs(res)
        with open(f"{res}/systemset.ini", "wb") as f:
            f.write(f"[Setting]\r\nrender={render}\r\n".encode())
    figures = {}
    # A first start: the setup, then the login page.
    process, t0 = start([args.orvenna, "1"], env)
    loaded = wait_for(lambda: site.first_beacon_time("login-page-load", t0), PAGE_TIMEOUT,
                      "the first start's login page")
    figures["login_first_s"] = loaded - t0
    kill_tree(process.pid, process)
    # The installed copy, as its menu entry starts it.
    installed = f"{home}/.local/share/plexo/qv/orvenna"
    process, t0 = start([installed, "1"], env)
    loaded = wait_for(lambda: site.first_beacon_time("login-page-load", t0), PAGE_TIMEOUT,
                      "the installed start's login page")
    figures["login_s"] = loaded - t0
    measure = Measure(site, process.pid, args.window)
    figures.update(measure.static(desktop))
    signed = type_sign_in(desktop)
    answered = wait_for(lambda: site.sign_in_time(signed), 20, "the sign-in")
    loaded = wait_for(lambda: site.first_beacon_time("game-page-load", answered), PAGE_TIMEOUT,
                      "the game page in the game host")
    figures["game_s"] = loaded - answered
    figures.update(measure.steady())
    kill_tree(process.pid, process)
    shutil.rmtree(home, ignore_errors=True)
    return figures


def run_reference(args, desktop, site, workdir, name, command):
    figures = {}
    login_url = site.base + LOGIN_PATH
    game_url = f"{site.base}/game/play_gamecode.php?token={BENCH_TOKEN}"
    for page, url, event in (("login", login_url, "login-page-load"),
                             ("game", game_url, "game-page-load")):
        home = tempfile.mkdtemp(dir=workdir, prefix=f"{name}-")
        env = fresh_env(desktop, home, site)
        process, t0 = start(command(url, home), env)
        loaded = wait_for(lambda: site.first_beacon_time(event, t0), PAGE_TIMEOUT,
                          f"{name}'s {page} page")
        measure = Measure(site, process.pid, args.window)
        if page == "login":
            figures["login_s"] = loaded - t0
            figures.update(measure.static(desktop))
        else:
            figures["game_s"] = loaded - t0
            figures.update(measure.steady())
        kill_tree(process.pid, process)
        shutil.rmtree(home, ignore_errors=True)
    return figures


def chromium_command(chromium):
    def command(url, home):
        return [chromium, "--no-sandbox", f"--user-data-dir={home}/chromium", "--no-first-run",
                "--no-default-browser-check", "--disable-sync", "--password-store=basic",
                "--disable-component-update", "--disable-background-networking",
                "--start-maximized", f"--app={url}"]
    return command


# ----- the report -----

METRICS = [
    # key, label, unit
    ("login_first_s", "start to login page loaded, first start", "s"),
    ("login_s", "start to login page loaded, installed", "s"),
    ("game_s", "hand-over to game page loaded", "s"),
    ("pss_mib", "tree PSS while the game runs", "MiB"),
    ("rss_mib", "tree RSS while the game runs", "MiB"),
    ("private_mib", "tree private dirty while the game runs", "MiB"),
    ("cpu_game_pct", "CPU while the game animates", "% core"),
    ("fps", "frames per second the game reports", "fps"),
    ("cpu_static_pct", "CPU, login page still (focus elsewhere)", "% core"),
    ("cpu_caret_pct", "CPU, login page with its caret blinking", "% core"),
    ("processes", "processes while the game runs", ""),
]
CLIENTS = ["ours", "ours-gpu", "floor-same", "floor", "chromium"]
# The references a ratio column is given for, in the table's order.
REFERENCES = ["floor-same", "floor", "chromium"]
# The launcher's goals against the floor on its own rendering path: figure, most ratio.
GOALS = [("game_s", 1.10), ("pss_mib", 1.15), ("cpu_game_pct", 1.05)]
GOAL_CLIENT, GOAL_FLOOR = "ours", "floor-same"
# Frame rates closer than this count as the same (the CPU goal holds at the same frame rate).
SAME_FPS = 0.95


def has_figure(client, key):
    """Only the launcher has a first start of its own: the references load the login page
    once, and the launcher's first and installed starts are both held against that."""
    return key != "login_first_s" or client.startswith("ours")


def summary(runs):
    table = {}
    for client in CLIENTS:
        for key, _, _ in METRICS:
            values = [r[key] for r in runs.get(client, []) if key in r]
            if values:
                table[(client, key)] = (min(values), statistics.median(values), max(values))
    return table


def reference_value(table, client, key):
    found = table.get((client, key if has_figure(client, key) else "login_s"))
    return found[1] if found else None


def format_report(table, rounds, window):
    lines = [f"Clients: the launcher (ours: its choice, software here; ours-gpu: render=gpu), the "
             f"engine's floor drawing as the launcher chooses (floor-same) and as the engine "
             f"does by default (floor), and chromium --app; {rounds} interleaved rounds, CPU over "
             f"{window:g} s windows",
             f"{time.strftime('%Y-%m-%d')}  {platform.node()}  {platform.release()}", "",
             f"{'figure':<52}{'client':<12}{'median':>9}{'min':>9}{'max':>9}"
             + "".join(f"{'/' + ref:>{len(ref) + 3}}" for ref in REFERENCES)]
    for key, label, unit in METRICS:
        for client in CLIENTS:
            found = table.get((client, key)) if has_figure(client, key) else None
            if not found:
                continue
            low, median, high = found
            ratios = ""
            for ref in REFERENCES:
                base = reference_value(table, ref, key)
                ratio = f"{median / base:.2f}" if base and client != ref else ""
                ratios += f"{ratio:>{len(ref) + 3}}"
            name = f"{label} ({unit})" if unit else label
            lines.append(f"{name:<52}{client:<12}{median:>9.3f}{low:>9.3f}{high:>9.3f}{ratios}")
        lines.append("")
    lines += format_goals(table)
    return "\n".join(lines).rstrip() + "\n"


def format_goals(table):
    """The launcher's goals against the floor on its own rendering path, met or not."""
    lines = [f"Goals of {GOAL_CLIENT} against {GOAL_FLOOR} (ratio of medians):"]
    labels = {key: label for key, label, _ in METRICS}
    for key, most in GOALS:
        ours = table.get((GOAL_CLIENT, key))
        base = reference_value(table, GOAL_FLOOR, key)
        if not ours or not base:
            lines.append(f"  {labels[key]}: not measured")
            continue
        ratio = ours[1] / base
        verdict = "met" if ratio <= most else "NOT met"
        note = ""
        if key == "cpu_game_pct":
            ours_fps, floor_fps = table.get((GOAL_CLIENT, "fps")), table.get((GOAL_FLOOR, "fps"))
            if ours_fps and floor_fps:
                fps_ratio = ours_fps[1] / floor_fps[1]
                same = min(fps_ratio, 1 / fps_ratio) >= SAME_FPS if fps_ratio else False
                note = (f", at {ours_fps[1]:.1f} against {floor_fps[1]:.1f} frames per second"
                        + ("" if same else " (not the same frame rate)"))
        lines.append(f"  {labels[key]}: {ratio:.2f} (goal: at most {most:.2f}): {verdict}{note}")
    return lines


def draw_chart(table, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    panels = [("login_first_s", "login_s", "game_s"), ("pss_mib",), ("cpu_game_pct",),
              ("cpu_static_pct",)]
    titles = ["time to page loaded (s)", "tree PSS, game running (MiB)",
              "CPU, game animating (% core)", "CPU, login page still (% core)"]
    colours = {"ours": "#cbae5b", "ours-gpu": "#8c6d1f", "floor-same": "#a9b7c4",
               "floor": "#5b6a78", "chromium": "#4a78b5"}
    figure, axes = plt.subplots(1, len(panels), figsize=(15, 4.2))
    for axis, keys, title in zip(axes, panels, titles):
        width = 0.8 / len(CLIENTS)
        for i, client in enumerate(CLIENTS):
            xs, medians, low, high = [], [], [], []
            for j, key in enumerate(keys):
                found = table.get((client, key)) if has_figure(client, key) else None
                if not found:
                    continue
                xs.append(j + (i - (len(CLIENTS) - 1) / 2) * width)
                medians.append(found[1])
                low.append(found[1] - found[0])
                high.append(found[2] - found[1])
            axis.bar(xs, medians, width, yerr=[low, high], capsize=3, color=colours[client],
                     label=client)
        labels = {"login_first_s": "login,\nfirst start", "login_s": "login,\ninstalled",
                  "game_s": "game page\n(hand-over)"}
        axis.set_xticks(range(len(keys)))
        axis.set_xticklabels([labels.get(k, "") for k in keys])
        axis.set_title(title, fontsize=10)
    axes[1].legend(loc="upper left")
    figure.suptitle("Orvenna launcher (its choice, software here, and render=gpu) against the "
                    "engine's floor (drawing as the launcher chooses, and by default) and "
                    "chromium --app (medians, bars from min to max)", fontsize=11)
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orvenna", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium"))
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--window", type=float, default=6.0,
                        help="seconds over which CPU is measured")
    parser.add_argument("--out", default=os.path.join(HERE, "results"))
    parser.add_argument("--chart", default=os.path.join(os.path.dirname(HERE), "docs",
                                                        "bench-clients.png"))
    args = parser.parse_args()
    if not args.chromium:
        parser.error("chromium is not installed (./setup.sh --bench installs it)")

    workdir = tempfile.mkdtemp(prefix="clients-bench-")
    desktop = site = None
    runs = {client: [] for client in CLIENTS}
    try:
        desktop = Desktop(workdir)
        site = Site()
        clients = {
            "ours": lambda: run_ours(args, desktop, site, workdir),
            "ours-gpu": lambda: run_ours(args, desktop, site, workdir, render="gpu"),
            "floor-same": lambda: run_reference(args, desktop, site, workdir, "floor-same",
                                                lambda url, home: [args.floor, "--render=auto",
                                                                   url]),
            "floor": lambda: run_reference(args, desktop, site, workdir, "floor",
                                           lambda url, home: [args.floor, url]),
            "chromium": lambda: run_reference(args, desktop, site, workdir, "chromium",
                                              chromium_command(args.chromium)),
        }
        for round_no in range(args.rounds):
            shift = round_no % len(CLIENTS)
            order = CLIENTS[shift:] + CLIENTS[:shift]
            for client in order:
                figures = clients[client]()
                runs[client].append(figures)
                print(f"round {round_no + 1} {client}: " +
                      ", ".join(f"{k}={v:.3f}" for k, v in figures.items()), file=sys.stderr)
    finally:
        if site:
            site.stop()
        if desktop:
            desktop.stop()
        shutil.rmtree(workdir, ignore_errors=True)

    table = summary(runs)
    report = format_report(table, args.rounds, args.window)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "clients.txt"), "w") as f:
        f.write(report)
    with open(os.path.join(args.out, "clients.json"), "w") as f:
        json.dump(runs, f, indent=1)
    draw_chart(table, args.chart)
    print(report, end="")


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit(f"clients benchmark: {error}")
