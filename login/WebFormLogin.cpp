#include "login/WebFormLogin.h"

#include "login/GameAddress.h"
#include "platform/AddressForLog.h"
#include "platform/DebugOutput.h"
#include "platform/desktop/WebView.h"

void WebFormLogin::OnPageComplete(const std::string& url) {
    platform::DebugOutput("login page complete: " + platform::AddressForLog(url));
    const bool first = m_bUpdateChecked == 0;
    if (first) {
        // Set before the check: the windows keep running while it does, and a document that
        // completes meanwhile must not start a second one.
        m_bUpdateChecked = 1;
        platform::DebugOutput("first document complete: update check");
        if (m_onFirstDocument) {
            m_onFirstDocument();
        }
    }
    SetBrowserRect(m_rcLayout);
    if (first) {
        // The player can type into the page's first field at once.
        GetWebBrowser()->Focus();
        platform::DebugOutput("login page shown");
    }
}

void WebFormLogin::OnBeforeNavigate(const std::string& url, bool& cancel) {
    platform::DebugOutput("login page navigates: " + platform::AddressForLog(url));
    // The game runs in the launcher, not in this page.
    cancel = IsGameAddress(url);
    if (m_onNavigated) {
        m_onNavigated(url, cancel);
    }
}
