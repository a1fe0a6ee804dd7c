#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "login/UpdateCheckHook.h"
#include "login/WebFormLogin.h"
#include "platform/SignalConnection.h"
#include "res/Artwork.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"
#include "ui/TouchButton.h"

// The login popup: the size of its background picture, over the splash, see-through where its
// background is pure green, showing the publisher's login page once it has loaded. It tells its
// owner, through the handlers the owner sets, when the page hands over the game address, when the
// player asks to minimise, and when the player has confirmed quitting.
class CLoginPopupDlg : public CSkinWindow {
public:
    static constexpr int kWidth = art::kLoginPopup.width;
    static constexpr int kHeight = art::kLoginPopup.height;

    // updateCheck runs once, on the first completed document (may be empty). While it runs the
    // popup takes no input and shows a download's progress over its loading picture.
    explicit CLoginPopupDlg(UpdateCheckHook updateCheck);
    ~CLoginPopupDlg() override;

    void SetHandOverHandler(std::function<void(const std::string& gameUrl)> handler) {
        m_onHandOver = std::move(handler);
    }
    void SetMinimizeHandler(std::function<void()> handler) { m_onMinimize = std::move(handler); }
    void SetQuitHandler(std::function<void()> handler) { m_onQuit = std::move(handler); }

    // Makes the window and starts loading the login page, hidden until it has loaded.
    void Create(GtkWindow* owner);

    void PaintBackground(cairo_t* cr) override;

protected:
    bool OnKeyPress(const GdkEventKey& event) override;
    void OnCloseRequest() override;
    void OnScaleChanged() override;

private:
    void OnLoginNavigated(const std::string& url, bool handOver);
    void RunUpdateCheck();
    void DrawDownloadProgress(cairo_t* cr) const;
    ui::CairoSurfacePtr ComposeLook() const;

    UpdateCheckHook m_updateCheck;
    // Bytes downloaded and announced while an update downloads; total 0 otherwise.
    std::int64_t m_downloadDone = 0;
    std::int64_t m_downloadTotal = 0;
    std::function<void(const std::string&)> m_onHandOver;
    std::function<void()> m_onMinimize;
    std::function<void()> m_onQuit;
    std::string m_strNavigateUrl;                  // the address of the page's latest navigation
    std::unique_ptr<CGdiPlusBitmap> m_background;  // bitmap 318, green made see-through
    CTouchButton m_btnMinimize{1016};
    CTouchButton m_btnClose{1027};
    std::unique_ptr<WebFormLogin> m_pBrowser;
    platform::SignalConnection m_mapped;
};
