#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/PagePermissions.h"
#include "platform/RenderingChoice.h"
#include "platform/WebViewOptions.h"

// WebKit stays out of this header: the rest of the program reaches web pages only through
// this class, so only platform/ builds against the engine.

namespace platform {

// Gives the folders where every web view of this process keeps its data (cookies, local
// storage, ...) and its disk cache. The launcher's login page and the game page in the game
// host process pass the same folders, so the sign-in cookie, kept in an SQLite file in
// dataFolder, carries over from one process to the other. cacheFolder gets the HTTP disk cache
// and nothing else, so emptying it loses nothing a page stored on purpose; the engine's other
// stores kept as cache (the Cache API store, the HSTS store) go to dataFolder's "cache", and
// those an earlier version left in cacheFolder are moved there (see MoveKeptWebStores). Call
// once, before the first view; the folders are made when missing. False when a view already exists
// (the folders are fixed by then) or a folder cannot be made. Without this call views get the
// engine's default folders and cookies that last only as long as the process.
bool ConfigureWebData(const std::string& dataFolder, const std::string& cacheFolder);

// Sets how every web view of this process draws (see platform/RenderingChoice.h): in software,
// or composited on the GPU, with its frames handed over in shared memory where the path says
// so. The engine reads the latter from the environment when it starts, so call once, before
// the first view and before other threads read the environment; false when a view already
// exists. Without this call views draw in software.
bool ConfigureRendering(RenderingPath path);

// Makes a view of the engine that was made without this class (a bare one, such as the
// benchmarks' floor makes) draw as ConfigureRendering set for this process's views. False when
// engineView is no view of the engine.
bool ApplyConfiguredRendering(GtkWidget* engineView);

// What the engine's caches held when ClearCachedWebData started: the number of sites with
// cached data and their size in bytes (0 where the engine does not know it).
struct CachedWebData {
    int sites = 0;
    long long bytes = 0;
};

// Clears what the engine caches for pages (its memory cache, disk cache and application
// caches) through the engine itself, so the engine stays consistent while pages run. Cookies and
// what pages stored on purpose (local storage, IndexedDB, session storage, cache storage) stay.
// done runs on the main thread with what was there and whether the clearing succeeded.
void ClearCachedWebData(std::function<void(const CachedWebData& before, bool cleared)> done);

// Lets the site of address (its origin) show desktop notifications from every view of this
// process from the start, as though the player had allowed them once: its pages find the
// permission granted without asking. Notifications go to the desktop's notification service.
// Call before the first view; false when one exists already or address has no origin.
bool AllowNotificationsFrom(const std::string& address);

// Lets the web engine go once the views that exist now are gone: its helper processes end, and
// a view made later starts it again with the same folders. For a process that is done with web
// pages for a long while (the launcher, once the login has ended).
void ReleaseWebEngine();

// One embedded web page: a GTK widget the caller places in a window, with the navigation and
// load events of the page and of every frame in it reported as plain C++ callbacks. All views
// of the process share one web context (see ConfigureWebData). Callbacks run on the main
// thread from the main loop; a callback may destroy the view. The engine's settings are the
// options the view is made with. When the page's web process dies, the page is loaded again.
class WebView {
public:
    // Gets the target address of a navigation before its request is sent; true cancels it.
    using NavigationHandler = std::function<bool(const std::string& url)>;
    // Gets an address: of a completed document, or of a clicked link.
    using AddressHandler = std::function<void(const std::string& url)>;
    // Gets a key press meant for the page; true keeps it from the page.
    using KeyFilter = std::function<bool(const GdkEventKey& event)>;
    // Gets what a page asks to be allowed and the address of the document that asks (empty
    // when the engine does not tell); true allows it.
    using PermissionHandler =
        std::function<bool(PagePermission permission, const std::string& requester)>;

    explicit WebView(const WebViewOptions& options = {});
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    // Disconnects every signal and takes the widget out of its parent; nothing reaches the
    // handlers afterwards.
    ~WebView();

    // The page's widget; it is the one that takes the page's keys once it has the focus.
    GtkWidget* Widget() const;

    // Starts loading uri. False for an empty text or one that is no absolute URI.
    bool LoadUri(const std::string& uri);

    // Called for every navigation of the top page and of every frame (links, forms, scripts,
    // location changes, loads started here), before its request goes out, with the target
    // address. Requests to open a new window are reported the same way and then always
    // refused: the view never opens a second window.
    void SetBeforeNavigateHandler(NavigationHandler handler);
    // Called when a document has loaded (its load event): every frame's, then the top page's.
    void SetDocumentCompleteHandler(AddressHandler handler);
    // Called when the page asks for a new window (a link with a target of its own,
    // window.open()) that the navigation handler did not cancel, with its address. The view
    // never opens the window itself.
    void SetNewWindowHandler(AddressHandler handler);
    // Called for a click on a link (an <a> element), or on anything inside one, with the
    // nearest such link's address as the engine resolves it, empty for a link without one; the
    // click itself goes on to the page as usual. An image map's areas are no links here.
    void SetLinkClickedHandler(AddressHandler handler);

    // With blocked on, the page gets no context menu: the right button, the Menu key and
    // Shift+F10 never reach it and the engine's menu never opens. Off by default.
    void SetContextMenuBlocked(bool blocked);

    // Sees every key press before the page does; a press it keeps never reaches the page. Keys
    // the page leaves unused come back to the window as usual.
    void SetKeyPressFilter(KeyFilter filter);

    // Decides every permission a page asks for (a request, or a query of the Permissions API
    // such as navigator.permissions.query). Each request is answered at once, allowed or
    // refused, so that no page waits for an answer that never comes; without a handler every
    // request is refused and every query answered "denied".
    void SetPermissionHandler(PermissionHandler handler);

    // Gives the page the keyboard focus, so the player can type into it at once.
    void Focus();

    // With a handler, the page's own full screen (an element's requestFullscreen, then Escape
    // or its exitFullscreen) is reported with true on entering and false on leaving, and the
    // element fills this view only: the view's window is the handler's to full-screen. Without
    // one, the engine full-screens the view's top-level window.
    void SetFullScreenHandler(std::function<void(bool enter)> handler);
    // Takes the page out of its full screen, if it is in one; the leave is then reported.
    void LeaveFullScreen();
    // Whether the page is shown. The engine takes a page as hidden only when its view or the
    // view's top-level window is unmapped or minimised, which the window holding another
    // process's window (an embedded one) never tells: this says so. A hidden page is the
    // engine's background tab: document.visibilityState is "hidden" and it draws no frames
    // (requestAnimationFrame waits), while timers and connections go on. Shown again, it
    // draws at once and gets the keyboard back if it had it.
    void SetPageVisible(bool visible);
    // Silences the page's sound, or lets it be heard again.
    void SetMuted(bool muted);
    // Whether the engine has the page muted.
    bool IsMuted() const;

private:
    struct Page;
    std::unique_ptr<Page> m_page;
};

}  // namespace platform
