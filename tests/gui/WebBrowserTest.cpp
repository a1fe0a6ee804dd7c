// The browser site (CWebBrowserBase over platform::WebView) on a real X desktop, against a
// real HTTP server on loopback: what the page and its frames report and when, cancelled
// navigations, the page hidden while it loads, keys, links, the page's scripts turned off, the
// context menu, refused new windows, the cookie file shared between processes, and a web process
// that dies.
//
// Everything goes through tests/probes/BrowserProbe.cpp, which prints "navigate", "complete",
// "link", "cancel" and "shown" lines. The server (written below, run with python3) logs each
// request with whether the probe had already reported a navigation to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using namespace std::chrono_literals;

namespace {

constexpr int kProbeWidth = 500;
constexpr int kProbeHeight = 420;
constexpr Rgba kProbeBackground{0x20, 0x3C, 0x80};
constexpr Rgba kPageColour{0xE0, 0xA0, 0x20};
// Where the login popup puts its page once loaded: (0, 9)-(417, 385).
constexpr Rect kLoginLayout{0, 9, 417, 376};

// About 600 letters that draw no pixel (transparent), yet the engine counts them as content
// worth showing. The engine keeps the previous picture (white) of a new document until it has
// laid out enough text or image, or the load ends; a page of only a colour qualifies before its
// load event only when a layout happens to run after its parsing has ended, which a loaded
// machine can skip, and the page then stays white until it loads.
std::string UnseenText() {
    std::string words;
    for (int i = 0; i < 75; ++i) {
        words += "orvenna ";
    }
    return "<p style=\"margin:0;font-size:10px;color:transparent\">" + words + "</p>";
}

// Serves the site folder; logs "REQUEST <path> seen=<0|1> referer=<...> cookie=<...>" on
// standard error for every request, seen=1 when the probe's report file already held
// "navigate <the request's address>". /signin sets a persistent cookie; /slow.png?KEY answers
// only once the file <release prefix>-KEY exists, so a page that shows it stays loading.
constexpr const char* kServerScript = R"py(
import http.server, os, sys, time, urllib.parse

root, report, release = sys.argv[1], sys.argv[2], sys.argv[3]

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        url = 'http://%s%s' % (self.headers.get('Host', ''), self.path)
        try:
            with open(report, encoding='utf-8') as f:
                seen = ('navigate ' + url + '\n') in f.read()
        except OSError:
            seen = False
        sys.stderr.write('REQUEST %s seen=%d referer=%s cookie=%s\n' % (
            self.path, seen, self.headers.get('Referer', ''), self.headers.get('Cookie', '')))
        sys.stderr.flush()
        parts = urllib.parse.urlsplit(self.path)
        if parts.path == '/signin':
            self.send_page(b'<!doctype html><body>signed in</body>',
                           [('Set-Cookie', 'signin=token-4711; Max-Age=3600; Path=/')])
        elif parts.path == '/check':
            self.send_page(b'<!doctype html><body>checked</body>')
        elif parts.path == '/slow.png':
            while not os.path.exists(release + '-' + parts.query):
                time.sleep(0.05)
            self.send_error(404)
        else:
            super().do_GET()

    def send_page(self, body, headers=()):
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print('PORT', server.server_address[1], flush=True)
server.serve_forever()
)py";

// A page of one colour, margins off, with body inside.
std::string Page(const std::string& colour, const std::string& body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
           "<body style=\"margin:0;background:" +
           colour + "\">" + body + "</body></html>";
}

// An absolutely placed block, in page pixels.
std::string Box(int x, int y, int width, int height) {
    return "position:absolute;display:block;left:" + std::to_string(x) +
           "px;top:" + std::to_string(y) + "px;width:" + std::to_string(width) +
           "px;height:" + std::to_string(height) + "px;border:0";
}

std::string EscapeRegex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The exact report line "<kind> <url>".
std::regex ReportLine(const std::string& kind, const std::string& url) {
    return std::regex("^" + kind + " " + EscapeRegex(url) + "$");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

struct Request {
    std::string path;
    bool reportedBefore = false;
    std::string referer;
    std::string cookie;
};

// The test pages and the server that serves them, in the session's work folder.
class TestSite {
public:
    explicit TestSite(GuiSession& session)
        : m_root(session.WorkDir() + "/site"),
          m_report(session.WorkDir() + "/report.txt"),
          m_release(session.WorkDir() + "/release") {
        std::filesystem::create_directories(m_root);
        testing_support::WriteFile(session.WorkDir() + "/server.py", kServerScript);
        m_server = &session.Launch(
            "python3", {"-u", session.WorkDir() + "/server.py", m_root, m_report, m_release});
        const auto line =
            m_server->WaitForLine(std::regex("^PORT [0-9]+$"), 20s, gui_rig::Stream::Stdout);
        if (!line) {
            throw std::runtime_error("the test server did not start: " + m_server->Stderr());
        }
        m_base = "http://127.0.0.1:" + line->substr(5) + "/";
    }

    void AddPage(const std::string& name, const std::string& html) const {
        testing_support::WriteFile(m_root + "/" + name, html);
    }
    // The address of a path of the site, e.g. "top.html".
    std::string Url(const std::string& path) const { return m_base + path; }
    const std::string& ReportFile() const { return m_report; }
    // Lets /slow.png?key answer.
    void Release(const std::string& key) const {
        testing_support::WriteFile(m_release + "-" + key, "");
    }

    std::vector<Request> Requests() const {
        static const std::regex logged(R"(^REQUEST (\S+) seen=([01]) referer=(\S*) cookie=(.*)$)");
        std::vector<Request> requests;
        for (const std::string& line : Lines(m_server->Stderr())) {
            std::smatch m;
            if (std::regex_match(line, m, logged)) {
                requests.push_back({m[1], m[2] == "1", m[3], m[4]});
            }
        }
        return requests;
    }
    // Requests whose path (with its query) starts with "/" + prefix.
    std::vector<Request> RequestsFor(const std::string& prefix) const {
        std::vector<Request> found;
        for (const Request& r : Requests()) {
            if (r.path.rfind("/" + prefix, 0) == 0) {
                found.push_back(r);
            }
        }
        return found;
    }
    std::optional<Request> WaitForRequest(const std::string& path) const {
        std::optional<Request> found;
        WaitUntil(
            [&] {
                const auto requests = RequestsFor(path);
                auto exact = std::find_if(requests.begin(), requests.end(),
                                          [&](const Request& r) { return r.path == "/" + path; });
                if (exact != requests.end()) {
                    found = *exact;
                }
                return found.has_value();
            },
            20s);
        return found;
    }
    const Program& Server() const { return *m_server; }

private:
    std::string m_root;
    std::string m_report;
    std::string m_release;
    std::string m_base;
    Program* m_server = nullptr;
};

struct ProbeRun {
    Program* program = nullptr;
    WindowId window = 0;
    Rect area;  // the probe window's client area on the screen

    Point At(int x, int y) const { return {area.x + x, area.y + y}; }
    Rect Screen(const Rect& client) const {
        return {area.x + client.x, area.y + client.y, client.width, client.height};
    }
    std::vector<std::string> Lines() const { return ::Lines(program->Stdout()); }
    // The position of an exact line in the output; -1 when it is not there.
    int IndexOf(const std::string& line) const {
        const auto lines = Lines();
        const auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
    int CountOf(const std::string& line) const {
        const auto lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool WaitFor(const std::string& kind, const std::string& url, gui_rig::OutputMark since = {},
                 std::chrono::milliseconds timeout = 30s) const {
        return program->WaitForLine(ReportLine(kind, url), timeout, gui_rig::Stream::Stdout, since)
            .has_value();
    }
};

// Starts the probe on a page of the site and waits for its window.
ProbeRun StartProbe(GuiSession& session, const TestSite& site, const std::string& page,
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {site.Url(page), "--report", site.ReportFile()};
    args.insert(args.end(), options.begin(), options.end());
    ProbeRun run;
    run.program = &session.Launch(BROWSER_PROBE, args);
    const auto window = session.FindWindow(
        {.name = "^browser_probe$", .pid = run.program->Pid(), .viewableOnly = true});
    EXPECT_TRUE(window) << run.program->Stderr();
    if (window) {
        run.window = *window;
        run.area = session.Geometry(*window).value_or(Rect{});
        EXPECT_EQ(run.area.width, kProbeWidth);
        EXPECT_EQ(run.area.height, kProbeHeight);
    }
    return run;
}

void EndProbe(ProbeRun& run) {
    run.program->Signal(SIGTERM);
    EXPECT_TRUE(run.program->WaitExit(20s));
}

// Viewable override-redirect windows: pop-up menus, among others.
std::set<WindowId> PopUps(GuiSession& session) {
    std::set<WindowId> found;
    for (WindowId w : session.X().AllWindows()) {
        if (session.X().IsOverrideRedirect(w) && session.IsViewable(w)) {
            found.insert(w);
        }
    }
    return found;
}

// The site of the frame tests: a top page with a frame at (0, 100)-(300, 300) whose first
// page moves on by script to a page that is all link.
void AddFramePages(const TestSite& site) {
    site.AddPage("top.html", Page("#e0a020", "<iframe src=\"frame.html\" style=\"" +
                                                 Box(0, 100, 300, 200) + "\"></iframe>"));
    site.AddPage("frame.html", Page("#20c040",
                                    "<script>window.addEventListener('load', () => "
                                    "{ location.href = 'frame-script.html'; });</script>"));
    site.AddPage("frame-script.html", Page("#4040c0", "<a href=\"frame-link.html\" style=\"" +
                                                          Box(0, 0, 300, 200) + "\">link</a>"));
    site.AddPage("frame-link.html", Page("#c04040", "followed"));
}

TEST(WebBrowserTest, ReportsEveryNavigationBeforeItsRequestAndEveryCompletedDocument) {
    GuiSession session;
    TestSite site(session);
    AddFramePages(site);
    ProbeRun probe = StartProbe(session, site, "top.html");
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("frame-script.html")))
        << probe.program->Stdout();
    // a click on the link inside the frame
    session.Click(probe.At(150, 200));
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("frame-link.html"))) << probe.program->Stdout();

    for (const char* page : {"top.html", "frame.html", "frame-script.html", "frame-link.html"}) {
        SCOPED_TRACE(page);
        const std::string url = site.Url(page);
        EXPECT_EQ(probe.CountOf("navigate " + url), 1) << probe.program->Stdout();
        EXPECT_EQ(probe.CountOf("complete " + url), 1) << probe.program->Stdout();
        EXPECT_LT(probe.IndexOf("navigate " + url), probe.IndexOf("complete " + url));
        const auto requests = site.RequestsFor(page);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].reportedBefore) << "the request went out before the report";
    }
    // a page completes after the frames in it
    EXPECT_LT(probe.IndexOf("complete " + site.Url("frame.html")),
              probe.IndexOf("complete " + site.Url("top.html")));
    EXPECT_EQ(site.RequestsFor("frame-link.html")[0].referer, site.Url("frame-script.html"));
}

TEST(WebBrowserTest, CancelledNavigationsNeverReachTheServerAndThePageStays) {
    GuiSession session;
    TestSite site(session);
    // Both the page and its frame try to leave by script as soon as they have loaded; each
    // has a link that shows whether it is still there afterwards.
    auto leaveFor = [](const std::string& who) {
        return "<script>window.addEventListener('load', () => { location.href = 'blocked-" + who +
               ".html'; });</script>";
    };
    site.AddPage(
        "cancel-top.html",
        Page("#e0a020", "<iframe src=\"cancel-frame.html\" style=\"" + Box(0, 100, 300, 200) +
                            "\"></iframe><a href=\"after-top.html\" style=\"" +
                            Box(320, 0, 180, 420) + "\"></a>" + leaveFor("top")));
    site.AddPage("cancel-frame.html",
                 Page("#20c040", "<a href=\"after-frame.html\" style=\"" + Box(0, 0, 300, 200) +
                                     "\"></a>" + leaveFor("frame")));
    for (const char* name :
         {"blocked-top.html", "blocked-frame.html", "after-top.html", "after-frame.html"}) {
        site.AddPage(name, Page("#ffffff", name));
    }

    ProbeRun probe = StartProbe(session, site, "cancel-top.html", {"--cancel", "blocked"});
    ASSERT_TRUE(probe.WaitFor("cancel", site.Url("blocked-frame.html"))) << probe.program->Stdout();
    ASSERT_TRUE(probe.WaitFor("cancel", site.Url("blocked-top.html"))) << probe.program->Stdout();

    // the frame's own link still works, so the frame kept its page
    session.Click(probe.At(150, 200));
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("after-frame.html"))) << probe.program->Stdout();
    // and so does the page's
    session.Click(probe.At(400, 200));
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("after-top.html"))) << probe.program->Stdout();

    EXPECT_TRUE(site.RequestsFor("blocked").empty()) << site.Server().Stderr();
    ASSERT_EQ(site.RequestsFor("after-frame.html").size(), 1u);
    EXPECT_EQ(site.RequestsFor("after-frame.html")[0].referer, site.Url("cancel-frame.html"));
    ASSERT_EQ(site.RequestsFor("after-top.html").size(), 1u);
    EXPECT_EQ(site.RequestsFor("after-top.html")[0].referer, site.Url("cancel-top.html"));
    EXPECT_EQ(probe.CountOf("complete " + site.Url("blocked-top.html")), 0);
    EXPECT_EQ(probe.CountOf("complete " + site.Url("blocked-frame.html")), 0);
}

TEST(WebBrowserTest, HiddenPageLoadsAndAppearsAtTheLayoutRectangle) {
    GuiSession session;
    TestSite site(session);
    const struct {
        const char* key;
        bool hidden;
    } cases[] = {{"shown", false}, {"hidden", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // One colour all over; the load event waits for a picture the server holds back.
        const std::string page = std::string("slow-") + c.key + ".html";
        site.AddPage(page, Page("#e0a020", std::string("<img src=\"slow.png?") + c.key +
                                               "\" style=\"visibility:hidden\">" + UnseenText()));
        std::vector<std::string> options;
        if (c.hidden) {
            options.push_back("--hidden-until-complete");
        }
        ProbeRun probe = StartProbe(session, site, page, options);
        const Rect window = probe.Screen({0, 0, kProbeWidth, kProbeHeight});
        const int windowPixels = kProbeWidth * kProbeHeight;
        ASSERT_TRUE(site.WaitForRequest(std::string("slow.png?") + c.key));

        // while the page loads, it is drawn only when not hidden
        if (c.hidden) {
            std::this_thread::sleep_for(1500ms);
            const auto shot = session.TakeScreenshot(std::string("loading-") + c.key);
            EXPECT_EQ(shot.CountPixels(window, kPageColour), 0);
            EXPECT_EQ(shot.CountPixels(window, kProbeBackground), windowPixels);
        } else {
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return session.TakeScreenshot().CountPixels(window, kPageColour) ==
                           windowPixels;
                },
                20s))
                << "a visible page is drawn while it loads";
        }
        EXPECT_FALSE(probe.program->FindLine(std::regex("^complete "), gui_rig::Stream::Stdout));

        site.Release(c.key);
        ASSERT_TRUE(probe.WaitFor("complete", site.Url(page))) << probe.program->Stdout();
        if (c.hidden) {
            ASSERT_TRUE(probe.program->WaitForLine(std::regex("^shown 0,9,417,376$"), 20s));
            const Rect layout = probe.Screen(kLoginLayout);
            const int layoutPixels = layout.width * layout.height;
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return session.TakeScreenshot().CountPixels(layout, kPageColour) ==
                           layoutPixels;
                },
                20s));
            const auto shot = session.TakeScreenshot(std::string("loaded-") + c.key);
            EXPECT_EQ(shot.CountPixels(window, kPageColour), layoutPixels)
                << "page outside its rectangle";
            EXPECT_EQ(shot.CountPixels(window, kProbeBackground), windowPixels - layoutPixels);
        } else {
            const auto shot = session.TakeScreenshot(std::string("loaded-") + c.key);
            EXPECT_EQ(shot.CountPixels(window, kPageColour), windowPixels);
            EXPECT_FALSE(probe.program->FindLine(std::regex("^shown "), gui_rig::Stream::Stdout));
        }
        EndProbe(probe);
    }
}

TEST(WebBrowserTest, TypedTextReachesThePageField) {
    GuiSession session;
    TestSite site(session);
    site.AddPage("form.html",
                 Page("#e0a020", "<form action=\"form-target.html\"><input name=\"q\" style=\"" +
                                     Box(10, 10, 300, 30) +
                                     "\"></form><script>document.querySelector('input').focus();"
                                     "</script>"));
    site.AddPage("form-target.html", Page("#ffffff", "sent"));
    ProbeRun probe = StartProbe(session, site, "form.html");
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("form.html"))) << probe.program->Stdout();
    ASSERT_TRUE(session.ActivateWindow(probe.window));

    session.TypeText("Hello Orvenna 42");
    session.Key("Return");
    const std::string sent = site.Url("form-target.html?q=Hello+Orvenna+42");
    ASSERT_TRUE(probe.WaitFor("complete", sent)) << probe.program->Stdout();
    EXPECT_EQ(probe.CountOf("navigate " + sent), 1);
    const auto requests = site.RequestsFor("form-target.html");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].reportedBefore);
}

TEST(WebBrowserTest, LinkClicksAreReportedWithTheNearestLinkAndStillFollowed) {
    GuiSession session;
    TestSite site(session);
    // The page stops clicks in its own capture handler on the document: the report comes
    // from the window, before it.
    site.AddPage(
        "links.html",
        Page("#e0a020",
             "<a href=\"link-target.html?from=link\"><span style=\"" + Box(0, 0, 250, 420) +
                 "\"><b>inside the link</b></span></a><div style=\"" + Box(260, 0, 240, 420) +
                 "\">no link</div><script>document.addEventListener('click', "
                 "(e) => e.stopPropagation(), true);</script>"));
    site.AddPage("link-target.html", Page("#ffffff", "followed"));
    ProbeRun probe = StartProbe(session, site, "links.html", {"--links"});
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("links.html"))) << probe.program->Stdout();

    session.Click(probe.At(380, 200));  // no link here
    session.Click(probe.At(20, 12));    // on the bold text inside the span inside the link
    const std::string target = site.Url("link-target.html?from=link");
    ASSERT_TRUE(probe.WaitFor("complete", target)) << probe.program->Stdout();
    EXPECT_EQ(probe.CountOf("link " + target), 1) << probe.program->Stdout();
    EXPECT_LT(probe.IndexOf("link " + target), probe.IndexOf("navigate " + target));
    const auto lines = probe.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("link ", 0) == 0; }),
              1)
        << "a click outside a link reports none";
}

TEST(WebBrowserTest, PageScriptsRunOnlyWhenTheViewIsMadeWithJavaScript) {
    GuiSession session;
    TestSite site(session);
    // The page's script writes a picture into it; the load event waits for the picture, so a
    // page whose script ran has asked for it by the time it is reported complete.
    site.AddPage("scripted.html", Page("#e0a020",
                                       "<script>document.write('<img src=\"script-ran.png' + "
                                       "location.search + '\">');</script>"));
    const struct {
        const char* key;
        bool javaScript;
    } cases[] = {{"on", true}, {"off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string page = std::string("scripted.html?") + c.key;
        std::vector<std::string> options;
        if (!c.javaScript) {
            options.push_back("--no-javascript");
        }
        ProbeRun probe = StartProbe(session, site, page, options);
        // the view's own report comes either way
        ASSERT_TRUE(probe.WaitFor("complete", site.Url(page))) << probe.program->Stdout();
        EXPECT_EQ(site.RequestsFor(std::string("script-ran.png?") + c.key).size(),
                  c.javaScript ? 1u : 0u)
            << site.Server().Stderr();
        EndProbe(probe);
    }
}

TEST(WebBrowserTest, NewWindowsAreReportedButNeverOpened) {
    GuiSession session;
    TestSite site(session);
    site.AddPage(
        "new-window.html",
        Page("#e0a020", "<a href=\"popup.html\" target=\"_blank\" style=\"" + Box(0, 0, 160, 420) +
                            "\"></a><div id=\"open\" style=\"" + Box(170, 0, 160, 420) +
                            "\"></div><a href=\"after.html\" style=\"" + Box(340, 0, 160, 420) +
                            "\"></a><script>document.getElementById('open').onclick = "
                            "() => window.open('opened.html');</script>"));
    for (const char* name : {"popup.html", "opened.html", "after.html"}) {
        site.AddPage(name, Page("#ffffff", name));
    }
    ProbeRun probe = StartProbe(session, site, "new-window.html");
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("new-window.html")));
    session.Click(probe.At(80, 200));
    ASSERT_TRUE(probe.WaitFor("navigate", site.Url("popup.html"))) << probe.program->Stdout();
    session.Click(probe.At(250, 200));
    ASSERT_TRUE(probe.WaitFor("navigate", site.Url("opened.html"))) << probe.program->Stdout();
    // a plain link afterwards: once it has loaded, the refused windows are long decided
    session.Click(probe.At(420, 200));
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("after.html"))) << probe.program->Stdout();

    EXPECT_TRUE(site.RequestsFor("popup.html").empty());
    EXPECT_TRUE(site.RequestsFor("opened.html").empty());
    EXPECT_EQ(session.FindWindows({.pid = probe.program->Pid(), .viewableOnly = true}).size(), 1u);
    EXPECT_EQ(probe.CountOf("complete " + site.Url("new-window.html")), 1) << "the page stayed";
}

TEST(WebBrowserTest, RightClickShowsTheEnginesMenuUnlessBlocked) {
    GuiSession session;
    TestSite site(session);
    // The page tells the server when it sees a context menu event; its lower half is a link.
    site.AddPage("menu.html",
                 Page("#e0a020", "<a href=\"after-menu.html\" style=\"" + Box(0, 210, 500, 210) +
                                     "\"></a><script>document.addEventListener('contextmenu', "
                                     "() => { new Image().src = 'menu-seen.png?' + Date.now(); "
                                     "});</script>"));
    site.AddPage("after-menu.html", Page("#ffffff", "after"));
    const struct {
        const char* what;
        bool blocked;
        const char* key;  // nullptr: the right button
    } cases[] = {
        {"right button", false, nullptr},          {"Shift+F10", false, "shift+F10"},
        {"right button, blocked", true, nullptr},  {"Menu key, blocked", true, "Menu"},
        {"Shift+F10, blocked", true, "shift+F10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t menusSeenBefore = site.RequestsFor("menu-seen").size();
        std::vector<std::string> options;
        if (c.blocked) {
            options.push_back("--block-context-menu");
        }
        ProbeRun probe = StartProbe(session, site, "menu.html", options);
        ASSERT_TRUE(probe.WaitFor("complete", site.Url("menu.html")));
        ASSERT_TRUE(session.ActivateWindow(probe.window));
        session.MoveMouse(probe.At(250, 100));
        const std::set<WindowId> before = PopUps(session);
        auto newPopUps = [&] {
            std::set<WindowId> now = PopUps(session);
            for (WindowId w : before) {
                now.erase(w);
            }
            return now;
        };
        if (c.key != nullptr) {
            session.Key(c.key);
        } else {
            session.Click(probe.At(250, 100), 3);
        }
        if (!c.blocked) {
            EXPECT_TRUE(WaitUntil([&] { return !newPopUps().empty(); }, 20s)) << "no menu";
            EXPECT_TRUE(WaitUntil(
                [&] { return site.RequestsFor("menu-seen").size() > menusSeenBefore; }, 20s))
                << "the page saw no context menu event";
            session.Key("Escape");
            EXPECT_TRUE(WaitUntil([&] { return newPopUps().empty(); }, 20s));
        } else {
            // Input arrives in order: once the link clicked after it has loaded, the blocked
            // input has long been dealt with.
            const auto mark = probe.program->Mark();
            session.Click(probe.At(250, 300));
            ASSERT_TRUE(probe.WaitFor("complete", site.Url("after-menu.html"), mark));
            EXPECT_TRUE(newPopUps().empty()) << "a menu opened";
            EXPECT_EQ(site.RequestsFor("menu-seen").size(), menusSeenBefore)
                << "the page saw the context menu event";
        }
        EndProbe(probe);
    }
}

TEST(WebBrowserTest, SignInCookieCarriesOverToAnotherProcessWithTheSameDataFolder) {
    GuiSession session;
    TestSite site(session);
    const std::string shared = session.WorkDir() + "/web-shared";
    const std::string other = session.WorkDir() + "/web-other";

    // The login page's process signs in and stays, as the launcher does.
    ProbeRun login = StartProbe(session, site, "signin", {"--data", shared});
    ASSERT_TRUE(login.WaitFor("complete", site.Url("signin"))) << login.program->Stderr();

    // The game page's process, started afterwards with the same folder, sends the cookie.
    ProbeRun game = StartProbe(session, site, "check?same", {"--data", shared});
    ASSERT_TRUE(game.WaitFor("complete", site.Url("check?same"))) << game.program->Stderr();
    // One with a folder of its own has none: the cookie comes from the folder.
    ProbeRun stranger = StartProbe(session, site, "check?other", {"--data", other});
    ASSERT_TRUE(stranger.WaitFor("complete", site.Url("check?other")));

    const auto same = site.RequestsFor("check?same");
    ASSERT_EQ(same.size(), 1u);
    EXPECT_NE(same[0].cookie.find("signin=token-4711"), std::string::npos) << same[0].cookie;
    const auto fresh = site.RequestsFor("check?other");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].cookie.find("signin="), std::string::npos) << fresh[0].cookie;
}

TEST(WebBrowserTest, PageIsLoadedAgainWhenItsWebProcessDies) {
    GuiSession session;
    TestSite site(session);
    AddFramePages(site);
    ProbeRun probe = StartProbe(session, site, "top.html");
    ASSERT_TRUE(probe.WaitFor("complete", site.Url("frame-script.html")));
    const auto mark = probe.program->Mark();

    std::vector<pid_t> killed;
    for (const auto& process : session.Processes()) {
        if (!process.argv.empty() && process.argv[0].ends_with("/WebKitWebProcess")) {
            ::kill(process.pid, SIGKILL);
            killed.push_back(process.pid);
        }
    }
    ASSERT_FALSE(killed.empty()) << "no web process found";

    EXPECT_TRUE(probe.WaitFor("complete", site.Url("top.html"), mark)) << probe.program->Stdout();
    // drawn again: the page's colour where the frame is not
    EXPECT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(probe.At(400, 50)) == kPageColour; }, 20s));
    EXPECT_TRUE(probe.program->IsRunning());
}

TEST(WebBrowserTest, BrowserDestroyedInsideItsOwnHookLeavesTheProgramWell) {
    GuiSession session;
    TestSite site(session);
    AddFramePages(site);
    ProbeRun probe = StartProbe(session, site, "top.html", {"--destroy-on-complete"});
    ASSERT_TRUE(probe.program->WaitForLine(std::regex("^destroyed$"), 30s))
        << probe.program->Stderr();
    EXPECT_EQ(probe.program->WaitExit(30s), 0) << probe.program->Stderr();
    // the first document completed was the frame's; nothing was reported after the browser went
    const auto lines = probe.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "complete " + site.Url("frame.html"));
    EXPECT_EQ(lines.back(), "destroyed");
}

// The launcher lets the engine go from inside the answer of its cookie read, once the login's
// view has gone; the engine still finishes that answer after the handler has returned. Its
// context is the one with the player's data folders, which goes when let go.
TEST(WebBrowserTest, TheEngineLetGoInsideACookieAnswerLeavesTheProgramWell) {
    GuiSession session;
    TestSite site(session);
    AddFramePages(site);
    ProbeRun probe = StartProbe(session, site, "top.html",
                                {"--data", session.WorkDir() + "/web", "--release-on-cookies"});
    ASSERT_TRUE(probe.program->WaitForLine(std::regex("^released$"), 30s))
        << probe.program->Stderr();
    EXPECT_EQ(probe.program->WaitExit(30s), 0) << probe.program->Stderr();
    // and it was let go indeed
    EXPECT_TRUE(probe.program->FindLine(std::regex("web engine released"), gui_rig::Stream::Stderr))
        << probe.program->Stderr();
}

}  // namespace
