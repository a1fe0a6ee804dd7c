"""The login and game pages in a real web engine: WebKitGTK through GObject introspection,
on a private X server (Xvfb), typed into with real key presses (xdotool, through XTEST).

Needs python3-gi, gir1.2-webkit2-4.1, Xvfb and xdotool; run with the system's Python 3:
    cd tools/publisher-site && python3 -m unittest -v test_pages_in_browser
"""

import json
import os
import subprocess
import tempfile
import time
import unittest
import warnings

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("WebKit2", "4.1")

from test_publisher_site import LOGIN_PATH, QINGLONG, Site  # noqa: E402

WIDTH, HEIGHT = 417, 376
DEADLINE = 30

Gtk = GLib = WebKit2 = GdkX11 = None
_xvfb = None
_home = None


def setUpModule():
    global Gtk, GLib, WebKit2, GdkX11, _xvfb, _home
    # The engine keeps caches of its own (shaders, media registry): a private home for them.
    _home = tempfile.TemporaryDirectory()
    for name in ("HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
        os.environ[name] = os.path.join(_home.name, name.lower())
        os.makedirs(os.environ[name])
    read_end, write_end = os.pipe()
    _xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
         "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as displayfd:
        display = displayfd.readline().strip()
    if not display:
        raise RuntimeError("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + display
    os.environ.pop("WAYLAND_DISPLAY", None)
    os.environ["GDK_BACKEND"] = "x11"
    with warnings.catch_warnings():
        # gi's importer predates the current import protocol and says so on every import.
        warnings.simplefilter("ignore", ImportWarning)
        from gi.repository import GdkX11 as gdkx11, GLib as glib, Gtk as gtk
        from gi.repository import WebKit2 as webkit2
    Gtk, GLib, WebKit2, GdkX11 = gtk, glib, webkit2, gdkx11
    if not Gtk.init_check(None)[0]:
        raise RuntimeError("GTK cannot open the display")


def tearDownModule():
    if _xvfb is not None:
        _xvfb.terminate()
        _xvfb.wait(10)
    if _home is not None:
        _home.cleanup()


class BrowserTestCase(unittest.TestCase):
    """One site and one web view in a 417 x 376 window, with a private cookie store."""

    site_args = ()

    def setUp(self):
        self.site = Site(*self.site_args)
        self.addCleanup(self.site.stop)
        self.base = f"http://{self.site.authority}"
        self.navigations = []

        manager = WebKit2.WebsiteDataManager.new_ephemeral()
        context = WebKit2.WebContext.new_with_website_data_manager(manager)
        self.view = WebKit2.WebView.new_with_context(context)
        # A software renderer draws canvases at full speed only without compositing.
        self.view.get_settings().set_hardware_acceleration_policy(
            WebKit2.HardwareAccelerationPolicy.NEVER)
        self.view.connect("decide-policy", self.on_decide_policy)
        self.window = Gtk.Window()
        self.window.set_default_size(WIDTH, HEIGHT)
        self.window.set_resizable(False)
        self.window.add(self.view)
        self.window.show_all()
        self.addCleanup(self.window.destroy)

    def on_decide_policy(self, view, decision, kind):
        if kind == WebKit2.PolicyDecisionType.NAVIGATION_ACTION:
            self.navigations.append(decision.get_navigation_action().get_request().get_uri())
        return False

    def run_until(self, predicate, what):
        deadline = time.monotonic() + DEADLINE
        context = GLib.MainContext.default()
        while not predicate():
            if time.monotonic() > deadline:
                self.fail(f"gave up waiting for {what}")
            context.iteration(False)
            time.sleep(0.005)

    def js(self, expression):
        """The value of a JavaScript expression in the top page, through JSON."""
        outcome = []

        def finished(view, result):
            try:
                outcome.append(("ok", view.evaluate_javascript_finish(result).to_json(0)))
            except GLib.Error as error:
                outcome.append(("error", error.message))

        self.view.evaluate_javascript(f"JSON.stringify({expression})", -1, None, None, None,
                                      finished)
        self.run_until(lambda: outcome, "a script result")
        kind, value = outcome[0]
        if kind == "error":
            self.fail(f"script failed: {value}")
        # to_json gives the JSON of the string that JSON.stringify returned (nothing for
        # undefined).
        text = json.loads(value) if value is not None else None
        return None if text is None else json.loads(text)

    def load(self, path):
        self.view.load_uri(self.base + path)
        self.run_until(lambda: not self.view.is_loading() and
                       self.js("document.readyState") == "complete", f"{path} to load")

    def focus_window(self):
        xid = self.window.get_window().get_xid()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(xid)], check=True, timeout=20)
        self.run_until(lambda: self.window.is_active(), "the window to take the focus")

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "30", *keys], check=True, timeout=20)
        self.settle()

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True, timeout=20)
        self.settle()

    def settle(self):
        # Key events reach the web process through GTK's queue; let it drain.
        deadline = time.monotonic() + 0.3
        while time.monotonic() < deadline:
            GLib.MainContext.default().iteration(False)
            time.sleep(0.005)

    def game_navigations(self):
        return [uri for uri in self.navigations if "play_gamecode" in uri]


class LoginPageInBrowserTest(BrowserTestCase):
    def test_page_fits_the_launcher_area_without_scrolling(self):
        self.load(LOGIN_PATH)
        self.run_until(lambda: self.js("window.innerWidth") == WIDTH, "the 417-pixel view")
        sizes = self.js("""{
            width: innerWidth, height: innerHeight,
            scrollWidth: document.documentElement.scrollWidth,
            scrollHeight: document.documentElement.scrollHeight,
            bodyScrollHeight: document.body.scrollHeight,
            focused: document.activeElement.id,
            background: getComputedStyle(document.body).backgroundColor,
            boxes: ['account', 'password', 'server', 'signin', 'error', 'hint'].map(function (id) {
                var r = document.getElementById(id).getBoundingClientRect();
                return [id, r.left, r.top, r.right, r.bottom];
            })}""")
        self.assertEqual((sizes["width"], sizes["height"]), (WIDTH, HEIGHT))
        self.assertLessEqual(sizes["scrollWidth"], WIDTH)
        self.assertLessEqual(sizes["scrollHeight"], HEIGHT)
        self.assertLessEqual(sizes["bodyScrollHeight"], HEIGHT)
        for element_id, left, top, right, bottom in sizes["boxes"]:
            with self.subTest(element=element_id):
                self.assertGreaterEqual(left, 0)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(right, WIDTH)
                self.assertLessEqual(bottom, HEIGHT)
                self.assertGreater(bottom - top, 0)
        self.assertEqual(sizes["focused"], "account")
        self.assertEqual(sizes["background"], "rgb(30, 23, 18)")

    def test_keyboard_sign_in_wrong_then_right(self):
        self.load(LOGIN_PATH)
        self.focus_window()
        self.run_until(lambda: self.js("document.activeElement.id") == "account",
                       "the account field to have the focus")

        self.type("demo")
        self.keys("Tab")
        self.assertEqual(self.js("document.activeElement.id"), "password")
        self.type("wrong")
        self.keys("Return")
        self.run_until(lambda: self.js("document.getElementById('error').textContent"),
                       "the error line")
        self.assertEqual(self.js("document.getElementById('error').textContent"),
                         "账号或密码错误")
        self.assertEqual(self.js("location.pathname"), LOGIN_PATH)
        self.assertEqual(self.game_navigations(), [])

        # After the error the password is selected, so typing replaces it.
        self.assertEqual(self.js("document.activeElement.id"), "password")
        self.type("orvenna")
        self.keys("Tab")
        self.assertEqual(self.js("document.activeElement.id"), "server")
        self.keys("Down")
        chosen = self.js("document.getElementById('server').value")
        self.assertNotEqual(chosen, QINGLONG)
        # Enter on the server choice signs in as well.
        self.keys("Return")
        self.run_until(lambda: self.game_navigations(), "the game address")
        self.run_until(lambda: not self.view.is_loading() and
                       "play_gamecode" in self.view.get_uri(), "the game page")

        self.assertEqual(self.js("location.pathname"), "/game/play_gamecode.php")
        self.assertEqual(self.js("new URLSearchParams(location.search).get('svname')"),
                         chosen)
        self.assertEqual(self.js("document.getElementById('svname').textContent"), chosen)
        frames = self.js("window.qvGame.frames")
        self.run_until(lambda: self.js("window.qvGame.frames") > frames + 5,
                       "the game to draw frames")
        posts = [(r["method"], r["status"]) for r in self.site.control("GET", "/requests")[1]
                 if r["path"].endswith("/login")]
        self.assertEqual(posts, [("POST", 401), ("POST", 200)])

    def test_enter_in_any_field_and_on_the_button_submits(self):
        # Empty fields make the server answer with an error, so each Enter shows whether
        # the form was sent without leaving the page.
        cases = [("account", 0), ("password", 1), ("server", 2), ("signin", 3)]
        for element_id, tabs in cases:
            with self.subTest(field=element_id):
                self.load(LOGIN_PATH)
                self.focus_window()
                self.run_until(lambda: self.js("document.activeElement.id") == "account",
                               "the account field to have the focus")
                if tabs:
                    self.keys(*["Tab"] * tabs)
                self.assertEqual(self.js("document.activeElement.id"), element_id)
                before = len(self.site.control("GET", "/requests")[1])
                self.keys("Return")
                self.run_until(lambda: self.js("document.getElementById('error').textContent"),
                               "the error line")
                self.assertEqual(self.js("document.getElementById('error').textContent"),
                                 "请输入账号和密码")
                requests = self.site.control("GET", "/requests")[1][before:]
                self.assertEqual([(r["method"], r["path"]) for r in requests],
                                 [("POST", LOGIN_PATH + "login")])


class FrameVariantInBrowserTest(BrowserTestCase):
    site_args = ("--login-variant", "frame")

    def test_the_frame_navigates_and_the_top_page_stays(self):
        self.load(LOGIN_PATH)
        frame = "document.getElementById('loginframe').contentWindow"
        self.run_until(lambda: self.js(f"{frame}.document.readyState === 'complete' && "
                                       f"!!{frame}.document.getElementById('account')"),
                       "the frame's form")
        self.assertLessEqual(self.js("document.documentElement.scrollHeight"), HEIGHT)
        self.focus_window()
        self.js(f"{frame}.document.getElementById('account').focus()")
        self.type("demo")
        self.keys("Tab")
        self.type("orvenna")
        self.keys("Return")
        self.run_until(lambda: self.game_navigations(), "the game address")
        self.run_until(lambda: self.js(f"{frame}.location.pathname") ==
                       "/game/play_gamecode.php" and
                       self.js(f"{frame}.document.readyState") == "complete",
                       "the game page in the frame")
        self.assertEqual(self.js("location.pathname"), LOGIN_PATH)
        self.assertEqual(self.view.get_uri(), self.base + LOGIN_PATH)
        self.assertEqual(self.js(f"{frame}.document.getElementById('svname').textContent"),
                         QINGLONG)


class BeaconInBrowserTest(BrowserTestCase):
    site_args = ("--beacons", "--bench-session", "benchtoken")

    def test_pages_send_their_load_beacons(self):
        self.load(LOGIN_PATH)
        events = lambda: [b["event"] for b in self.site.control("GET", "/beacons")[1]]
        self.run_until(lambda: events() == ["login-page-load"], "the login page's beacon")

    def test_the_game_page_reports_its_frame_rate(self):
        self.load("/game/play_gamecode.php?token=benchtoken")
        rates = lambda: [float(b["value"]) for b in self.site.control("GET", "/beacons")[1]
                         if b["event"] == "game-fps"]
        self.run_until(lambda: len(rates()) >= 1, "a frame-rate beacon")
        self.assertGreater(rates()[0], 0)


if __name__ == "__main__":
    unittest.main()
