#include "launcher/PorticoPxDlg.h"

#include "app/Settings.h"
#include "app/StringTable.h"
#include "launcher/CacheCleaning.h"
#include "launcher/CaptionStrip.h"
#include "launcher/CookiesForGameHost.h"
#include "launcher/GameHostLink.h"
#include "launcher/HotkeyText.h"
#include "launcher/ServerName.h"
#include "login/CloseQuestion.h"
#include "login/PorticoLogin.h"
#include "platform/AddressForLog.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/desktop/CookieJar.h"
#include "platform/desktop/DesktopHotkey.h"
#include "platform/desktop/Pixbuf.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/desktop/WebView.h"
#include "platform/desktop/WindowHotkey.h"
#include "res/Artwork.h"
#include "setup/FirstRunSetup.h"
#include "ui/CustomMessageBox.h"
#include "update/LauncherUpdate.h"
#include "update/ProgramToStart.h"

namespace {

constexpr int kTrayIconId = art::kAppIcon.id;
constexpr int kTrayMenuOffsetX = -130;
constexpr int kBossHotkey = 2;
constexpr int kFullScreenHotkey = 3;
// What the desktop shows the player of the boss key where it asks before binding it.
constexpr const char* kBossKeyDescription = "老板键：隐藏/显示 Orvenna登录器";

}  // namespace

CPortico_PxDlg::CPortico_PxDlg(const AppPaths& paths) : m_paths(paths) {}

// The parts go in the reverse of their order: the cleaning and the host before the strip.
CPortico_PxDlg::~CPortico_PxDlg() = default;

int CPortico_PxDlg::DoModal() {
    if (!OnInitDialog()) {
        return 0;
    }
    RunModalLoop(/*blockOtherWindows=*/false);
    return 0;
}

void CPortico_PxDlg::ShowForAnotherStart() {
    platform::DebugOutput("another start asked the launcher to show itself");
    if (m_ending) {
        return;
    }
    if (m_splash != nullptr) {
        m_splash->Present();
    } else if (IsCreated()) {
        Apply(m_state.AnotherStart());
    }
}

bool CPortico_PxDlg::OnInitDialog() {
    if (!RunLogin()) {
        return false;
    }
    platform::DebugOutput("game address: " + platform::AddressForLog(m_strGameUrl));
    CreateParts();

    // The strip on top (its right end holds the buttons), the game host's window below it.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(content), m_strip->Widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), m_host->SocketWidget(), TRUE, TRUE, 0);
    gtk_widget_show_all(content);
    CreateSizableWindow(kRestoredWidth, kRestoredHeight, content);
    gtk_window_set_title(Window(), LoadStringResource(ids::kLauncherTitle).c_str());
    SetWindowIcon();

    AddTrayIcon();
    m_strip->Create();
    Apply(m_state.Initialize());
    m_cleaning->Create(Window());
    RegisterHotkeys();
    StartHostWithSignIn();
    return true;
}

void CPortico_PxDlg::StartHostWithSignIn() {
    // A session cookie of the login lives only in this process's engine: the host's engine
    // shares only the stored ones.
    m_signInRead =
        platform::ReadAllCookies([this](std::optional<std::vector<platform::WebCookie>> jar) {
            // The game page runs in the host's engine; this process keeps none while the game
            // runs.
            platform::ReleaseWebEngine();
            if (m_ending) {
                return;
            }
            if (!jar) {
                platform::DebugOutput("the login's cookies could not be read");
            }
            m_host->SetSignInCookies(jar ? CookiesForGameHost(*jar)
                                         : std::vector<platform::WebCookie>{});
            m_host->Start();
        });
}

bool CPortico_PxDlg::RunLogin() {
    // The login comes first; the window shows only once the player has signed in.
    CPorticoLogin splash(
        m_paths.runningExecutable,
        [this](const DownloadProgress& onProgress) {
            RunLauncherUpdateCheck(m_paths, onProgress, [this] { BeginEnding(); });
        },
        [this] { RunFirstRunSetup(m_paths); });
    m_splash = &splash;
    const int result = splash.DoModal();
    m_splash = nullptr;
    if (result != CPorticoLogin::kHandedOver) {
        return false;
    }
    m_strGameUrl = splash.GetGameUrl();
    return true;
}

void CPortico_PxDlg::CreateParts() {
    m_strip = std::make_unique<CaptionStrip>(
        *this, CaptionCommands{
                   .close = [this] { Exit(); },
                   .maximize = [this] { Apply(m_state.Maximize()); },
                   .restore = [this] { Apply(m_state.Restore()); },
                   .minimize = [this] { Apply(m_state.MinimizeByButton()); },
                   .fullScreen = [this] { Apply(m_state.FullScreenButton()); },
                   .bossKey =
                       [this] {
                           NoteTray();
                           Apply(m_state.BossButton());
                       },
                   .server = [this] { ChooseAnotherServer(); },
                   .refresh = [this] { m_host->Reload(); },
                   .clearCache = [this] { StartCacheCleaning(); },
                   .doubleClick = [this] { Apply(m_state.StripDoubleClick(m_platformMaximized)); },
               });
    m_strip->SetServerName(ServerNameFromGameUrl(m_strGameUrl));
    m_host = std::make_unique<GameHostLink>(
        ProgramToStart(StartRole::GameHost, m_paths, TrustedUpdateKeys()), m_strGameUrl,
        GameHostLink::Handlers{
            .attachedChanged = [this](bool attached) { m_state.SetHostAttached(attached); },
            .fillsWholeWindow = [this] { return m_state.FullScreen(); },
            .cachesCleared = [this] { m_cleaning->OnHostCleared(); },
            .pageFullScreen = [this](bool enter) { Apply(m_state.PageFullScreen(enter)); },
        });
    m_cleaning = std::make_unique<CacheCleaning>(m_paths.webCacheFolder);
}

void CPortico_PxDlg::SetWindowIcon() {
    const auto icon = platform::LoadResourceBytes("ICON", kTrayIconId);
    if (!icon) {
        return;
    }
    if (const auto picture = platform::DecodePixbuf(icon->Data(), icon->Size())) {
        gtk_window_set_icon(Window(), picture.get());
    }
}

void CPortico_PxDlg::AddTrayIcon() {
    const auto icon = platform::LoadResourceBytes("ICON", kTrayIconId);
    m_trayIcon =
        std::make_unique<platform::TrayIcon>(icon ? icon->Data() : nullptr, icon ? icon->Size() : 0,
                                             LoadStringResource(ids::kLauncherTitle));
    m_trayIcon->SetActivateHandler([this] { Apply(m_state.TrayLeftClick()); });
    m_trayIcon->SetMenu({{"隐藏/显示(F10)",
                          [this] {
                              NoteTray();
                              Apply(m_state.ToggleVisibility());
                          }},
                         {"清理缓存", [this] { StartCacheCleaning(); }},
                         {"退出", [this] { Exit(); }}},
                        kTrayMenuOffsetX);
}

void CPortico_PxDlg::NoteTray() {
    // Asked each time: a tray may start or end while the launcher runs.
    const bool shown = m_trayIcon->IsInTray();
    if (!shown) {
        platform::DebugOutput("no tray shows the icon: hiding minimises the window");
    }
    m_state.SetTrayShown(shown);
}

void CPortico_PxDlg::RegisterHotkeys() {
    // The boss key is the desktop's, to hide and show the window from any program. The
    // full-screen key is the window's own: other programs keep theirs (F11 in a browser).
    m_fullScreenKey = std::make_unique<platform::WindowHotkey>(Window(), [this] {
        Apply(m_state.FullScreenHotkey(gtk_window_is_active(Window()) == TRUE));
    });
    // Read once: a change to the settings takes effect at the next start.
    const Settings settings(m_paths.settingsFile);
    for (const auto& [id, key] :
         {std::pair{kBossHotkey, "screentoggle"}, std::pair{kFullScreenHotkey, "fullscreen"}}) {
        const std::string text = settings.ReadSetting("Setting", key, "0");
        if (text.empty()) {
            continue;
        }
        const HotkeyCombination keys = ParseHotkeyText(text);
        // A key that another program holds, or no key at all, simply has no effect.
        bool taken = false;
        if (id == kBossHotkey) {
            m_bossKey.reset();
            m_bossKey = std::make_unique<platform::DesktopHotkey>(
                platform::DesktopHotkey::Key{.modifiers = keys.modifiers,
                                             .virtualKey = keys.keyCode,
                                             .name = key,
                                             .description = kBossKeyDescription},
                Window(), [this] {
                    NoteTray();
                    Apply(m_state.BossHotkey());
                });
            taken = m_bossKey->Grabbed();
        } else {
            taken = m_fullScreenKey->Set(keys.modifiers, keys.keyCode);
        }
        platform::DebugOutput("hotkey " + std::string(key) + "=" + text +
                              (taken ? " registered" : " not registered"));
    }
}

void CPortico_PxDlg::Apply(const WindowActions& actions) {
    for (const WindowAction action : actions) {
        if (!m_strip->Apply(action)) {
            ApplyToWindow(action);
        }
    }
    ReportVisibility();
}

void CPortico_PxDlg::ReportVisibility() {
    if (m_host) {
        m_host->SetVisibility(m_state.GameVisibility(m_iconified));
    }
}

void CPortico_PxDlg::ApplyToWindow(WindowAction action) {
    GtkWindow* window = Window();
    switch (action) {
        case WindowAction::Maximize:
        case WindowAction::FitToWorkArea:
            // The window manager keeps a maximised window on the work area, beside any panel.
            gtk_window_maximize(window);
            break;
        case WindowAction::Unmaximize:
            gtk_window_unmaximize(window);
            break;
        case WindowAction::Iconify:
            gtk_window_iconify(window);
            break;
        case WindowAction::Fullscreen:
            m_strip->SetFullScreen(true);
            gtk_window_fullscreen(window);
            break;
        case WindowAction::Unfullscreen:
            gtk_window_unfullscreen(window);
            m_strip->SetFullScreen(false);
            break;
        case WindowAction::SendFitBelowCaption:
        case WindowAction::SendFitWholeWindow:
            m_host->Fit(action == WindowAction::SendFitWholeWindow);
            break;
        case WindowAction::RedrawWindow:
            gtk_widget_queue_draw(GTK_WIDGET(window));
            break;
        case WindowAction::Remaximize:
            // Only a size that really changes reaches GTK: the window manager answers a request
            // for a maximised window's size with the size it already has, which GTK takes
            // for the size in the old scale's window pixels.
            gtk_window_unmaximize(window);
            gtk_window_maximize(window);
            break;
        case WindowAction::Refullscreen:
            // Left through a restored window, which the window manager sizes differently: a
            // maximised window may have the full screen's size.
            m_refullscreening = true;
            gtk_window_unfullscreen(window);
            gtk_window_unmaximize(window);
            gtk_window_maximize(window);
            gtk_window_fullscreen(window);
            break;
        case WindowAction::StartRefitTimer:
            m_refitTimer = platform::SourceId::Timeout(10, [this] {
                Apply(m_state.RefitTimer());
                return false;
            });
            break;
        case WindowAction::Show:
            gtk_widget_show(GTK_WIDGET(window));
            break;
        case WindowAction::Hide:
            gtk_widget_hide(GTK_WIDGET(window));
            break;
        case WindowAction::SendLeavePageFullScreen:
            m_host->LeavePageFullScreen();
            break;
        case WindowAction::Present:
            gtk_window_present(window);
            break;
        default:
            break;  // the strip's own actions
    }
}

void CPortico_PxDlg::PaintBackground(cairo_t* cr) {
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(Window()));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(Window()));
    // Below the strip, until the game host's window covers it.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, CaptionStrip::kHeight, width, height - CaptionStrip::kHeight);
    cairo_fill(cr);
    m_strip->Paint(cr, width);
}

bool CPortico_PxDlg::OnKeyPress(const GdkEventKey& event) {
    // Keys for the game page pass through this window to the host's: the page takes them all,
    // F5 included (the host reloads the game page on it).
    if (m_host && m_host->SocketHasFocus()) {
        return false;
    }
    // Here Enter and Escape do nothing, and F5 is consumed.
    return event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter ||
           event.keyval == GDK_KEY_Escape || event.keyval == GDK_KEY_F5;
}

void CPortico_PxDlg::OnCloseRequest() {
    Exit();
    if (IsCreated()) {
        Apply(m_state.CloseRequest());
    }
}

void CPortico_PxDlg::OnWindowState(const GdkEventWindowState& event) {
    m_platformMaximized = (event.new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    const bool iconified = (event.new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    const bool restored = m_iconified && !iconified;
    m_iconified = iconified;
    if (restored) {
        Apply(m_state.RestoredFromTaskbar());
    }
    // Only a shown window's: a window manager may drop the state of a window it no longer
    // manages, and that is not the player's leave.
    const bool leftFullScreen = (event.changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 &&
                                (event.new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0;
    // The brief leave of a full screen taken again is none of the player's.
    if ((event.new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        m_refullscreening = false;
    }
    if (leftFullScreen && !iconified && m_state.Visible() && !m_refullscreening) {
        Apply(m_state.FullScreenEndedOutside());
    }
    ReportVisibility();
}

bool CPortico_PxDlg::OnButtonPress(const GdkEventButton& event) {
    return m_strip->OnButtonPress(event, !m_platformMaximized && !m_state.FullScreen());
}

void CPortico_PxDlg::OnDragMotion(const GdkEventMotion& event) {
    m_strip->OnDragMotion(event);
}

void CPortico_PxDlg::OnScaleChanged() {
    // The strip's pictures follow the scale by themselves.
    CSkinWindow::OnScaleChanged();
    platform::DebugOutput("launcher window scale: " + std::to_string(ScaleFactor()));
    Apply(m_state.ScaleChanged());
}

void CPortico_PxDlg::Exit() {
    // The same question as the login's.
    if (!AskToQuitLogin(Window())) {
        return;
    }
    platform::DebugOutput("launcher closed by the player");
    BeginEnding();
    m_trayIcon->Remove();
    m_host->Close();
    EndDialog(0);
}

void CPortico_PxDlg::ChooseAnotherServer() {
    if (!AskYesNo(Window(), "选服", "您是否退出当前服务器，重新选择新服务器？")) {
        return;
    }
    BeginEnding();
    gtk_widget_hide(GTK_WIDGET(Window()));
    m_host->Close();
    // A fresh launcher, started as from the menu without arguments, shows the login again.
    const std::string launcher = ProgramToStart(StartRole::Launcher, m_paths, TrustedUpdateKeys());
    platform::SpawnProcess(launcher, launcher);
    platform::DebugOutput("a new launcher was started for another server");
    EndDialog(0);
}

void CPortico_PxDlg::StartCacheCleaning() {
    // Over the whole window, caption strip included, placed once: it does not follow the window.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(Window(), &x, &y);
    gtk_window_get_size(Window(), &width, &height);
    m_cleaning->Start(x, y, width, height, [this] { return m_host->ClearCaches(); });
}

void CPortico_PxDlg::BeginEnding() {
    if (m_ending) {
        return;
    }
    m_ending = true;
    if (m_onEnding) {
        m_onEnding();
    }
}
