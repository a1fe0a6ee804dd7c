#pragma once

#include <functional>
#include <string>

#include "ui/WebBrowserBase.h"

// The login page's site in the popup. It shows the page in its layout rectangle once a document
// has completed, cancels the hand-over navigation to the game, and reports to its owner through
// the handlers the owner sets.
class WebFormLogin : public CWebBrowserBase {
public:
    // Gets every navigation the page starts; handOver is true for the one that hands the game
    // address over (it was cancelled).
    using NavigatedHandler = std::function<void(const std::string& url, bool handOver)>;

    // host is the window the page lives in.
    explicit WebFormLogin(CSkinWindow& host) : m_host(host) {}

    // Runs once, on the first completed document (the update check).
    void SetFirstDocumentHandler(std::function<void()> handler) {
        m_onFirstDocument = std::move(handler);
    }
    void SetNavigatedHandler(NavigatedHandler handler) { m_onNavigated = std::move(handler); }

    // 1 once the update check has run.
    int m_bUpdateChecked = 0;

protected:
    CSkinWindow* GetHostWindow() override { return &m_host; }
    void OnPageComplete(const std::string& url) override;
    void OnBeforeNavigate(const std::string& url, bool& cancel) override;

private:
    CSkinWindow& m_host;
    std::function<void()> m_onFirstDocument;
    NavigatedHandler m_onNavigated;
};
