#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/AppPaths.h"
#include "launcher/HostRestarts.h"
#include "launcher/WindowState.h"
#include "platform/MainLoop.h"
#include "platform/XWindowId.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"
#include "ui/TouchButton.h"

namespace platform {
class EmbedSocket;
class GlobalHotkeys;
class TrayIcon;
class WindowMessageReceiver;
}  // namespace platform

// The launcher's main window: caption-less, a 30-pixel caption strip painted from three
// pictures with the server's name and nine buttons, and below it the game host's window, which
// belongs to a second process of the program. It runs the login first and ends when the player
// exits or chooses another server.
class CMenbanDlg;

class CPortico_PxDlg : public CSkinWindow {
public:
    static constexpr int kCaptionHeight = 30;
    static constexpr int kRestoredWidth = 1000;
    static constexpr int kRestoredHeight = 700;

    explicit CPortico_PxDlg(const AppPaths& paths);
    ~CPortico_PxDlg() override;

    // Runs the login, then the window. Returns the process's exit code.
    int DoModal();

    void PaintBackground(cairo_t* cr) override;

protected:
    bool OnKeyPress(const GdkEventKey& event) override;
    void OnCloseRequest() override;
    void OnWindowState(const GdkEventWindowState& event) override;
    bool OnButtonPress(const GdkEventButton& event) override;
    void OnDragMotion(const GdkEventMotion& event) override;

private:
    // False when the player quit at the login: the window is then never shown.
    bool OnInitDialog();
    void CreateCaptionButtons();
    void AddTrayIcon();
    void Apply(const WindowActions& actions);
    void SetCaptionButtonsShown(bool shown);

    // Commands.
    void Exit();
    void ChooseAnotherServer();
    void Refresh();
    void StartCacheCleaning();
    void StartCacheFolderPass();
    void OnCacheCleaningDone();
    void RegisterHotkeys();

    // The game host.
    void LaunchGameHost();
    void OnGameHostStarted(int pid);
    void OnGameHostEnded();
    void CloseGameHost();
    // The host's window is gone: nothing more is sent to it.
    void ForgetGameHostWindow();
    std::int32_t OnHostMessage(std::uint32_t message, std::int32_t wParam);
    void SendFit(bool wholeWindow);

    const AppPaths& m_paths;
    std::string m_strGameUrl;
    std::string m_strServerName;
    LauncherWindowState m_state;
    bool m_platformMaximized = false;
    bool m_iconified = false;
    bool m_dragPending = false;            // the left button went down on the restored strip
    std::pair<int, int> m_dragFrom{0, 0};  // where, on the screen

    GtkWidget* m_strip = nullptr;       // the caption strip's box, part of the window
    GtkWidget* m_buttonArea = nullptr;  // the strip's right end that holds the buttons
    std::unique_ptr<platform::EmbedSocket> m_socket;
    std::unique_ptr<platform::WindowMessageReceiver> m_messages;
    std::map<CaptionButton, std::unique_ptr<CTouchButton>> m_buttons;
    std::unique_ptr<CGdiPlusBitmap> m_pCaptionLeft;
    std::unique_ptr<CGdiPlusBitmap> m_pCaptionFill;
    std::unique_ptr<CGdiPlusBitmap> m_pCaptionRight;
    std::unique_ptr<platform::TrayIcon> m_trayIcon;
    std::unique_ptr<platform::GlobalHotkeys> m_hotkeys;
    std::unique_ptr<CMenbanDlg> m_pMenban;  // the wait overlay of cache cleaning

    platform::XWindowId m_hGameWnd;  // the game host's window, once it has announced itself
    int m_hostPid = 0;
    bool m_closingHost = false;  // the host was told to close; its end is no accident
    HostRestarts m_restarts;
    platform::SourceId m_hostWatch;
    platform::SourceId m_refitTimer;
    platform::SourceId m_fitAfterAttach;
    platform::SourceId m_cacheAnswerWait;  // until the host has cleared its engine's caches
    int m_pendingCacheAnswers = 0;
    // Shared with the worker that starts the host, which must not reach a window that is gone.
    std::shared_ptr<CPortico_PxDlg*> m_self;
};
