// Shows a web page in a skinned window through CWebBrowserBase, for the GUI tests.
//
//   browser_probe URL [options]
//
// prints, one line each, flushed:
//   navigate <url>    a navigation of the page or a frame, before its request
//   cancel <url>      ... that the probe cancelled
//   complete <url>    a completed document (a frame's or the page's)
//   link <url>        a click on a link (with --links)
//   shown X,Y,W,H     the hidden page was put at the layout rectangle
//   destroyed         the browser was destroyed from inside its completion hook
//   released          the web engine was let go from inside the answer of a cookie read
//
// options:
//   --cancel TEXT             cancel every navigation whose address holds TEXT (repeatable)
//   --hidden-until-complete   start with the page hidden (an all-zero rectangle) and show it at
//                             the login popup's layout rectangle, (0, 9)-(417, 385), at the
//                             first completed document
//   --data DIR                keep web data and cache under DIR (DIR/data, DIR/cache)
//   --block-context-menu      no context menu, right button, Menu key or Shift+F10 in the page
//   --links                   report link clicks
//   --no-javascript           make the view with the page's own scripts off
//   --destroy-on-complete     destroy the browser inside the first completion hook, then end
//   --release-on-cookies      as --destroy-on-complete, then, once the view has gone, read the
//                             engine's cookies and let the engine go inside the answer, as the
//                             launcher does after the login; then end
//   --report FILE             append every line to FILE as well
//   --size WxH                a window of W x H pixels that the page fills
//
// The window is 500 x 420 pixels of kBackground (the page at the login popup's layout
// rectangle) unless --size says otherwise, and is named "browser_probe"; the probe ends when it
// is closed.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/MainLoop.h"
#include "platform/desktop/CookieJar.h"
#include "platform/desktop/GuiToolkit.h"
#include "platform/desktop/WebView.h"
#include "ui/SkinWindow.h"
#include "ui/WebBrowserBase.h"

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 420;
constexpr unsigned kBackground = 0xFF203C80;  // a colour no test page uses
const ui::Rect kLoginLayout{0, 9, 417, 376};

struct Options {
    std::string url;
    std::vector<std::string> cancel;
    bool hiddenUntilComplete = false;
    std::string dataFolder;
    bool blockContextMenu = false;
    bool links = false;
    bool javaScript = true;
    bool destroyOnComplete = false;
    bool releaseOnCookies = false;
    std::string reportFile;
    int width = kWidth;
    int height = kHeight;
    bool filled = false;  // the page fills the window
};

std::string g_reportFile;

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!g_reportFile.empty()) {
        if (std::FILE* file = std::fopen(g_reportFile.c_str(), "a")) {
            std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
}

class ProbeWindow;

class ProbeBrowser : public CWebBrowserBase {
public:
    ProbeBrowser(ProbeWindow& host, const Options& options)
        : CWebBrowserBase({.javaScript = options.javaScript}), m_host(host), m_options(options) {
        m_rcLayout = options.filled ? ui::Rect{0, 0, options.width, options.height} : kLoginLayout;
        GetWebBrowser()->SetContextMenuBlocked(options.blockContextMenu);
        if (options.links) {
            GetWebBrowser()->SetLinkClickedHandler(
                [](const std::string& url) { Report("link " + url); });
        }
    }

protected:
    CSkinWindow* GetHostWindow() override;
    void OnBeforeNavigate(const std::string& url, bool& cancel) override {
        Report("navigate " + url);
        for (const std::string& text : m_options.cancel) {
            if (url.find(text) != std::string::npos) {
                cancel = true;
                Report("cancel " + url);
                return;
            }
        }
    }
    void OnPageComplete(const std::string& url) override;

private:
    ProbeWindow& m_host;
    const Options& m_options;
    bool m_shown = false;
};

class ProbeWindow : public CSkinWindow {
public:
    explicit ProbeWindow(const Options& options) : m_options(options) {
        CreateSkinWindow(options.width, options.height, nullptr);
        gtk_window_set_title(Window(), "browser_probe");
    }
    ~ProbeWindow() override { m_browser.reset(); }

    int Run() {
        m_browser = std::make_unique<ProbeBrowser>(*this, m_options);
        m_browser->ActivateInPlace();
        if (m_options.hiddenUntilComplete) {
            m_browser->SetBrowserRect({});
        }
        m_browser->GetWebBrowser()->Focus();
        if (!m_browser->NavigateTo(m_options.url)) {
            Report("refused " + m_options.url);
        }
        return RunModalLoop();
    }

    // Called from inside the browser's own hook: the browser is gone when this returns.
    void DestroyBrowserAndEnd() {
        m_browser.reset();
        Report("destroyed");
        // Ends after the main loop has run again, where the view's last references go.
        m_endTimer = platform::SourceId::Timeout(300, [this] {
            if (m_options.releaseOnCookies) {
                ReleaseEngineOnCookies();
            } else {
                EndDialog(0);
            }
            return false;
        });
    }

    // With no view left, the context's last reference is the one the release drops.
    void ReleaseEngineOnCookies() {
        m_cookies = platform::ReadAllCookies([this](const auto&) {
            platform::ReleaseWebEngine();
            Report("released");
            m_endTimer = platform::SourceId::Timeout(300, [this] {
                EndDialog(0);
                return false;
            });
        });
    }

    void PaintBackground(cairo_t* cr) override {
        ui::SetSourceArgb(cr, kBackground);
        cairo_paint(cr);
    }

protected:
    void OnCloseRequest() override { EndDialog(0); }

private:
    const Options& m_options;
    std::unique_ptr<ProbeBrowser> m_browser;
    std::unique_ptr<platform::CookieRequest> m_cookies;
    platform::SourceId m_endTimer;
};

CSkinWindow* ProbeBrowser::GetHostWindow() {
    return &m_host;
}

void ProbeBrowser::OnPageComplete(const std::string& url) {
    Report("complete " + url);
    if (m_options.destroyOnComplete || m_options.releaseOnCookies) {
        m_host.DestroyBrowserAndEnd();  // this object is gone now
        return;
    }
    if (m_options.hiddenUntilComplete && !m_shown) {
        m_shown = true;
        SetBrowserRect(m_rcLayout);
        GetWebBrowser()->Focus();
        const ui::Rect& r = ObjectRect();
        Report("shown " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
               std::to_string(r.width) + "," + std::to_string(r.height));
    }
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--cancel" && hasValue) {
            options.cancel.emplace_back(argv[++i]);
        } else if (arg == "--data" && hasValue) {
            options.dataFolder = argv[++i];
        } else if (arg == "--report" && hasValue) {
            options.reportFile = argv[++i];
        } else if (arg == "--size" && hasValue &&
                   std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2 &&
                   options.width > 0 && options.height > 0) {
            options.filled = true;
            ++i;
        } else if (arg == "--hidden-until-complete") {
            options.hiddenUntilComplete = true;
        } else if (arg == "--block-context-menu") {
            options.blockContextMenu = true;
        } else if (arg == "--links") {
            options.links = true;
        } else if (arg == "--no-javascript") {
            options.javaScript = false;
        } else if (arg == "--destroy-on-complete") {
            options.destroyOnComplete = true;
        } else if (arg == "--release-on-cookies") {
            options.releaseOnCookies = true;
        } else if (options.url.empty() && arg.rfind("--", 0) != 0) {
            options.url = arg;
        } else {
            return false;
        }
    }
    return !options.url.empty();
}

}  // namespace

int main(int argc, char** argv) {
    platform::RouteLogToStandardError();
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: browser_probe URL [--cancel TEXT]... [--hidden-until-complete] "
                     "[--data DIR] [--block-context-menu] [--links] [--no-javascript] "
                     "[--destroy-on-complete] [--release-on-cookies] "
                     "[--report FILE] [--size WxH]\n");
        return 2;
    }
    g_reportFile = options.reportFile;
    if (!platform::InitGuiToolkit()) {
        std::fprintf(stderr, "browser_probe: cannot open the display\n");
        return 1;
    }
    if (!options.dataFolder.empty() &&
        !platform::ConfigureWebData(options.dataFolder + "/data", options.dataFolder + "/cache")) {
        std::fprintf(stderr, "browser_probe: cannot use %s\n", options.dataFolder.c_str());
        return 1;
    }
    ProbeWindow window(options);
    return window.Run();
}
