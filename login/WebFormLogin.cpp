#include "login/WebFormLogin.h"

#include "login/LoginPopupDlg.h"
#include "platform/DebugOutput.h"

bool IsGameAddress(const std::string& url) {
    return url.find("play_gamecode") != std::string::npos;
}

CSkinWindow* WebFormLogin::GetHostWindow() {
    return &m_popup;
}

void WebFormLogin::OnPageComplete(const std::string& url) {
    platform::DebugOutput("login page complete: " + url);
    const bool first = m_bUpdateChecked == 0;
    if (first) {
        m_popup.RunUpdateCheck();
        m_bUpdateChecked = 1;
    }
    SetBrowserRect(m_rcLayout);
    if (first) {
        // The player can type into the page's first field at once.
        gtk_widget_grab_focus(FindIEServerWindow());
    }
}

void WebFormLogin::OnBeforeNavigate(const std::string& url, bool& cancel) {
    platform::DebugOutput("login page navigates: " + url);
    if (IsGameAddress(url)) {
        cancel = true;  // the game runs in the launcher, not in this page
    }
    m_popup.OnLoginNavigated(url);
}
