#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "gamehost/PageVisibility.h"

namespace platform {
class WebView;
}

// The game page's view in the game host. The page gets no right button and no context menu; a
// click on a link is traced in the debug output ("单击事件:<address>\r\n") and goes on as usual; a
// page that asks for a new window has that address opened in the user's default browser, never
// in place of the game. The game's own site (the origin of the game address) may show desktop
// notifications and lock the pointer; everything else a page asks permission for is refused.
class CMyHtmlView {
public:
    explicit CMyHtmlView(const std::string& gameUrl);
    CMyHtmlView(const CMyHtmlView&) = delete;
    CMyHtmlView& operator=(const CMyHtmlView&) = delete;
    ~CMyHtmlView();

    // The view's widget, for the owner to put into its window.
    GtkWidget* Widget() const;
    // Loads url (a reload when it is the page's address). False when the view refused it.
    bool Navigate(const std::string& url);
    // Gives the page the keyboard.
    void Focus();
    // Shows or hides the page to its engine and silences it or lets it be heard; the debug
    // output tells what the engine has made of it.
    void SetVisibility(const PageVisibility& visibility);
    // Called for F5 pressed in the page; the key is kept from the page.
    void SetRefreshHandler(std::function<void()> handler) { m_onRefresh = std::move(handler); }
    // Called when the page enters (true) or leaves (false) its own full screen, in which its
    // element fills this view; the view's window is the handler's to place.
    void SetFullScreenHandler(std::function<void(bool enter)> handler);
    // Takes the page out of its full screen; the leave is reported as usual.
    void LeaveFullScreen();

private:
    std::unique_ptr<platform::WebView> m_view;
    std::function<void()> m_onRefresh;
};
