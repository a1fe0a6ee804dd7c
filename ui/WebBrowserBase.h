#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/WebViewOptions.h"
#include "ui/CairoHandles.h"
#include "ui/WidgetPtr.h"

class CSkinWindow;
namespace platform {
class WebView;
}

// Embeds a web page in a skinned window: the page's view is made at construction, placed in
// the host window by ActivateInPlace, sized, hidden by an all-zero rectangle while it keeps
// loading, and navigated. Every completed document (frames included) and every navigation
// (frames included, before its request is sent, with a cancel flag that really cancels)
// reach the hooks. The page keeps its own context menu and keys.
class CWebBrowserBase {
public:
    // The view is made with options; the defaults are the login popup's.
    explicit CWebBrowserBase(const platform::WebViewOptions& options = {});
    CWebBrowserBase(const CWebBrowserBase&) = delete;
    CWebBrowserBase& operator=(const CWebBrowserBase&) = delete;
    // Disconnects the page from this object and destroys the view (taking it out of the host
    // window), so WebKit can no longer call into this object.
    virtual ~CWebBrowserBase();

    // Puts the page into the host window, at the rectangle last given to SetBrowserRect or,
    // when that is empty, over the host's whole client area. False without a host window.
    bool ActivateInPlace();
    // Places the page at rect (host client coordinates). An all-zero (or any empty) rectangle
    // hides the page while it keeps loading. Before activation the rectangle is only recorded.
    // False without a view.
    bool SetBrowserRect(const ui::Rect& rect);
    // Starts loading url; false when the view refused it.
    bool NavigateTo(const std::string& url);

    // The page's view: its key filter and keyboard focus are reached through it.
    platform::WebView* GetWebBrowser() const { return m_view.get(); }

    // The rectangle the owner wants the page to take once it has loaded.
    ui::Rect m_rcLayout;

protected:
    // The window the page lives in.
    virtual CSkinWindow* GetHostWindow() { return nullptr; }
    // A document finished loading (the top page or any frame); url is its address.
    virtual void OnPageComplete(const std::string& /*url*/) {}
    // A navigation is about to start (the top page or any frame); setting cancel stops it.
    virtual void OnBeforeNavigate(const std::string& /*url*/, bool& /*cancel*/) {}

    const ui::Rect& ObjectRect() const { return m_rcObject; }

private:
    ui::Rect m_rcObject;
    bool m_bInPlaceActive = false;
    std::string m_strUrl;
    // The view's own window in the host: the host places and sizes this frame, and the view
    // lies at its origin. The engine tells the input method the caret's place from the view's
    // offset in its window, and a view placed away from the origin of the window it draws in
    // has that offset counted twice: the candidate window would stand below the caret.
    ui::WidgetPtr m_frame;
    std::unique_ptr<platform::WebView> m_view;
};
