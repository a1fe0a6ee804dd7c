#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/CookieRecords.h"
#include "platform/GLibHandles.h"
#include "platform/SignalConnection.h"
#include "platform/XWindowId.h"

class CMyHtmlView;
namespace platform {
class CookieRequest;
class EmbedPlug;
class WindowMessageReceiver;
class WindowWatch;
}  // namespace platform

// The game host's window: it lives in the launcher's window (another process), shows the game
// page, obeys the launcher's fit, reload, visibility, leave-full-screen and close messages, tells
// it when the page enters or leaves its own full screen, and ends the process when the
// launcher's window is gone.
class CGameWndDlg {
public:
    // frameWnd is the launcher's window that holds this one; signInCookies go into the engine
    // before the game page is asked for.
    CGameWndDlg(platform::XWindowId frameWnd, std::string gameUrl,
                std::vector<platform::WebCookie> signInCookies = {});
    CGameWndDlg(const CGameWndDlg&) = delete;
    CGameWndDlg& operator=(const CGameWndDlg&) = delete;
    ~CGameWndDlg();

    // Makes the window, loads the game page, tells the launcher and runs until closed.
    // Returns the process's exit code.
    int DoModal();

private:
    void OnInitDialog();
    // Loads the game page once the engine holds the sign-in cookies.
    void LoadGamePage();
    std::int32_t OnMessage(std::uint32_t message, std::int32_t wParam);
    void OnClose();
    void Reload();
    // The launcher window's visibility (a GameWndVisibility) reaches the page.
    void SetPageVisibility(std::int32_t visibility);
    // Clears the game page engine's caches and tells the launcher when it is done.
    void ClearCache();

    platform::XWindowId m_hFrameWnd;
    std::string m_strGameUrl;
    std::vector<platform::WebCookie> m_signInCookies;  // until they are in the engine
    std::unique_ptr<platform::CookieRequest> m_signInAdd;
    std::unique_ptr<platform::EmbedPlug> m_plug;
    platform::SignalConnection m_screenChanged;  // goes before the plug
    std::unique_ptr<CMyHtmlView> m_pHtmlView;
    std::unique_ptr<platform::WindowMessageReceiver> m_messages;
    std::unique_ptr<platform::WindowWatch> m_watch;
    platform::GMainLoopPtr m_loop;
};
