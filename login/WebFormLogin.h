#pragma once

#include <string>

#include "login/WebBrowserBase.h"

class CLoginPopupDlg;

// The login page's site in the popup: reports the first completed document and every
// navigation to the popup.
class WebFormLogin : public CWebBrowserBase {
public:
    explicit WebFormLogin(CLoginPopupDlg& popup) : m_popup(popup) {}

    // 1 once the update check has run.
    int m_bUpdateChecked = 0;

protected:
    CSkinWindow* GetHostWindow() override;
    void OnPageComplete(const std::string& url) override;
    void OnBeforeNavigate(const std::string& url, bool& cancel) override;

private:
    CLoginPopupDlg& m_popup;
};

// Whether a navigation to url is the sign-in's hand-over to the game (case-sensitive).
bool IsGameAddress(const std::string& url);
