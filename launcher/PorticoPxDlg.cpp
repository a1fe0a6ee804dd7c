#include "launcher/PorticoPxDlg.h"

#include <thread>

#include "app/Settings.h"
#include "app/StartupMode.h"
#include "app/StringTable.h"
#include "launcher/HotkeyText.h"
#include "launcher/MenbanDlg.h"
#include "launcher/ServerName.h"
#include "login/CloseQuestion.h"
#include "login/PorticoLogin.h"
#include "platform/CacheFolder.h"
#include "platform/DebugOutput.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/WindowMessageCodec.h"
#include "platform/desktop/Embedding.h"
#include "platform/desktop/GlobalHotkeys.h"
#include "platform/desktop/GuiToolkit.h"
#include "platform/desktop/TrayIcon.h"
#include "platform/desktop/WebView.h"
#include "platform/desktop/WindowMessages.h"
#include "res/Artwork.h"
#include "setup/FirstRunSetup.h"
#include "ui/CustomMessageBox.h"
#include "ui/TextDrawing.h"
#include "update/LauncherUpdate.h"

namespace {

constexpr int kTrayIconId = art::kAppIcon.id;
constexpr int kCaptionLeftId = art::kCaptionLeft.id;
constexpr int kCaptionFillId = art::kCaptionMiddle.id;
constexpr int kCaptionRightId = art::kCaptionRight.id;
constexpr unsigned kServerNameColour = 0xFFFFF3CD;
constexpr int kTrayMenuOffsetX = -130;
// The strip's right end that holds the buttons: the leftmost button starts this far from the
// window's right edge.
constexpr int kButtonAreaWidth = 512;
constexpr auto kHostReplyTimeout = std::chrono::milliseconds(2000);
constexpr guint kHostCacheAnswerMs = 30000;
constexpr int kBossHotkey = 2;
constexpr int kFullScreenHotkey = 3;

// A caption button is the size of its pictures.
struct ButtonLook {
    constexpr ButtonLook(CaptionButton id, int offsetFromRight, const art::ButtonFamily& pictures,
                         const char* toolTip)
        : id(id),
          offsetFromRight(offsetFromRight),
          width(pictures.normal.width),
          height(pictures.normal.height),
          normal(pictures.normal.id),
          hover(pictures.hover.id),
          pressed(pictures.pressed.id),
          toolTip(toolTip) {}

    CaptionButton id;
    int offsetFromRight;  // x = client width - offset
    int width;
    int height;
    int normal, hover, pressed;
    const char* toolTip;
};

constexpr ButtonLook kButtonLooks[] = {
    {CaptionButton::Close, 28, art::kWindowClose, ""},
    {CaptionButton::Maximize, 57, art::kWindowMaximize, ""},
    {CaptionButton::Restore, 57, art::kWindowRestore, ""},
    {CaptionButton::Minimize, 86, art::kWindowMinimize, ""},
    {CaptionButton::FullScreen, 192, art::kFullScreen, "全屏/取消全屏（快捷键F11）"},
    {CaptionButton::BossKey, 294, art::kBossKey, "老板键（快捷键F10）"},
    {CaptionButton::ClearCache, 384, art::kClearCache, "清除缓存"},
    {CaptionButton::Refresh, 448, art::kRefresh, "刷新"},
    {CaptionButton::Server, 512, art::kServers, "选择新的服务器"},
};

}  // namespace

CPortico_PxDlg::CPortico_PxDlg(const AppPaths& paths)
    : m_paths(paths), m_self(std::make_shared<CPortico_PxDlg*>(this)) {}

CPortico_PxDlg::~CPortico_PxDlg() {
    // A worker's late report finds nobody; the members go in the reverse of their order.
    *m_self = nullptr;
}

int CPortico_PxDlg::DoModal() {
    if (!OnInitDialog()) {
        return 0;
    }
    RunModalLoop(/*blockOtherWindows=*/false);
    return 0;
}

bool CPortico_PxDlg::OnInitDialog() {
    {
        // The login comes first; the window shows only once the player has signed in.
        CPorticoLogin splash(
            m_paths.runningExecutable,
            [this](const DownloadProgress& onProgress) {
                RunLauncherUpdateCheck(m_paths, onProgress);
            },
            [this] { RunFirstRunSetup(m_paths); });
        if (splash.DoModal() != CPorticoLogin::kHandedOver) {
            return false;
        }
        m_strGameUrl = splash.GetGameUrl();
    }
    // The game page runs in the host's engine; this process keeps none while the game runs.
    platform::ReleaseWebEngine();
    platform::DebugOutput("game address: " + m_strGameUrl);
    m_strServerName = ServerNameFromGameUrl(m_strGameUrl);

    // The strip on top (its right end holds the buttons), the game host's window below it.
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    m_strip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(m_strip, -1, kCaptionHeight);
    m_buttonArea = gtk_fixed_new();
    gtk_widget_set_size_request(m_buttonArea, kButtonAreaWidth, kCaptionHeight);
    gtk_box_pack_end(GTK_BOX(m_strip), m_buttonArea, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), m_strip, FALSE, FALSE, 0);
    m_socket = std::make_unique<platform::EmbedSocket>();
    gtk_box_pack_start(GTK_BOX(content), m_socket->Widget(), TRUE, TRUE, 0);
    gtk_widget_show_all(content);

    CreateSizableWindow(kRestoredWidth, kRestoredHeight, content);
    gtk_window_set_title(Window(), LoadStringResource(ids::kLauncherTitle).c_str());
    if (const auto icon = platform::LoadResourceBytes("ICON", kTrayIconId)) {
        const platform::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
        if (gdk_pixbuf_loader_write(loader.get(), icon->Data(), icon->Size(), nullptr) &&
            gdk_pixbuf_loader_close(loader.get(), nullptr)) {
            gtk_window_set_icon(Window(), gdk_pixbuf_loader_get_pixbuf(loader.get()));
        }
    }

    AddTrayIcon();
    CreateCaptionButtons();
    m_pCaptionLeft = LoadPngResource(kCaptionLeftId);
    m_pCaptionFill = LoadPngResource(kCaptionFillId);
    m_pCaptionRight = LoadPngResource(kCaptionRightId);

    Apply(m_state.Initialize());
    m_pMenban = std::make_unique<CMenbanDlg>();
    m_pMenban->Create(Window());
    RegisterHotkeys();

    gtk_widget_realize(m_socket->Widget());
    m_messages = std::make_unique<platform::WindowMessageReceiver>(m_socket->Widget());
    m_messages->SetHandler([this](const platform::WindowMessage& message) {
        return OnHostMessage(message.message, message.wParam);
    });
    m_socket->SetPlugRemovedHandler([this] {
        platform::DebugOutput("game host window removed");
        ForgetGameHostWindow();
    });
    LaunchGameHost();
    return true;
}

void CPortico_PxDlg::CreateCaptionButtons() {
    for (const ButtonLook& look : kButtonLooks) {
        auto button = std::make_unique<CTouchButton>(static_cast<int>(look.id));
        button->Create(*this, GTK_FIXED(m_buttonArea),
                       {kButtonAreaWidth - look.offsetFromRight, 3, look.width, look.height});
        button->SetStateImages(look.normal, look.hover, look.pressed);
        button->SetToolTip(look.toolTip, true);
        button->SetClickHandler([this](int id) {
            switch (static_cast<CaptionButton>(id)) {
                case CaptionButton::Close:
                    Exit();
                    break;
                case CaptionButton::Maximize:
                    Apply(m_state.Maximize());
                    break;
                case CaptionButton::Restore:
                    Apply(m_state.Restore());
                    break;
                case CaptionButton::Minimize:
                    Apply(m_state.MinimizeByButton());
                    break;
                case CaptionButton::FullScreen:
                    Apply(m_state.FullScreenButton());
                    break;
                case CaptionButton::BossKey:
                    Apply(m_state.BossButton());
                    break;
                case CaptionButton::Server:
                    ChooseAnotherServer();
                    break;
                case CaptionButton::Refresh:
                    Refresh();
                    break;
                case CaptionButton::ClearCache:
                    StartCacheCleaning();
                    break;
            }
        });
        m_buttons[look.id] = std::move(button);
    }
}

void CPortico_PxDlg::AddTrayIcon() {
    const auto icon = platform::LoadResourceBytes("ICON", kTrayIconId);
    m_trayIcon =
        std::make_unique<platform::TrayIcon>(icon ? icon->Data() : nullptr, icon ? icon->Size() : 0,
                                             LoadStringResource(ids::kLauncherTitle));
    m_trayIcon->SetActivateHandler([this] { Apply(m_state.TrayLeftClick()); });
    m_trayIcon->SetMenu({{"隐藏/显示(F10)", [this] { Apply(m_state.ToggleVisibility()); }},
                         {"清理缓存", [this] { StartCacheCleaning(); }},
                         {"退出", [this] { Exit(); }}},
                        kTrayMenuOffsetX);
}

void CPortico_PxDlg::SetCaptionButtonsShown(bool shown) {
    for (auto& [id, button] : m_buttons) {
        button->Show(shown);
    }
}

void CPortico_PxDlg::Apply(const WindowActions& actions) {
    GtkWindow* window = Window();
    for (const WindowAction action : actions) {
        switch (action) {
            case WindowAction::Maximize:
            case WindowAction::FitToWorkArea:
                // The window manager keeps a maximised window on the work area, beside any
                // panel.
                gtk_window_maximize(window);
                break;
            case WindowAction::Unmaximize:
                gtk_window_unmaximize(window);
                break;
            case WindowAction::Iconify:
                gtk_window_iconify(window);
                break;
            case WindowAction::Fullscreen:
                gtk_widget_hide(m_strip);
                gtk_window_fullscreen(window);
                break;
            case WindowAction::Unfullscreen:
                gtk_window_unfullscreen(window);
                gtk_widget_show(m_strip);
                break;
            case WindowAction::LayoutButtons:
                break;  // the buttons sit in the strip's right end, which follows the width
            case WindowAction::ShowButtons:
                SetCaptionButtonsShown(true);
                break;
            case WindowAction::HideButtons:
                SetCaptionButtonsShown(false);
                break;
            case WindowAction::ShowMaximizeButton:
                m_buttons[CaptionButton::Maximize]->Show(true);
                break;
            case WindowAction::HideMaximizeButton:
                m_buttons[CaptionButton::Maximize]->Show(false);
                break;
            case WindowAction::ShowRestoreButton:
                m_buttons[CaptionButton::Restore]->Show(true);
                break;
            case WindowAction::HideRestoreButton:
                m_buttons[CaptionButton::Restore]->Show(false);
                break;
            case WindowAction::SendFitBelowCaption:
                SendFit(false);
                break;
            case WindowAction::SendFitWholeWindow:
                SendFit(true);
                break;
            case WindowAction::RedrawCaption:
                gtk_widget_queue_draw_area(GTK_WIDGET(window), 0, 0,
                                           gtk_widget_get_allocated_width(GTK_WIDGET(window)),
                                           kCaptionHeight);
                break;
            case WindowAction::RedrawFixedCaption:
                gtk_widget_queue_draw_area(GTK_WIDGET(window), 0, 0, kRestoredWidth,
                                           kCaptionHeight);
                break;
            case WindowAction::RedrawWindow:
                gtk_widget_queue_draw(GTK_WIDGET(window));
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
            case WindowAction::Present:
                gtk_window_present(window);
                break;
        }
    }
}

void CPortico_PxDlg::PaintBackground(cairo_t* cr) {
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(Window()));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(Window()));
    // Below the strip, until the game host's window covers it.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, kCaptionHeight, width, height - kCaptionHeight);
    cairo_fill(cr);
    if (m_state.FullScreen() || !m_pCaptionLeft || !m_pCaptionFill || !m_pCaptionRight ||
        m_pCaptionLeft->IsEmpty() || m_pCaptionFill->IsEmpty() || m_pCaptionRight->IsEmpty()) {
        return;
    }
    const int left = m_pCaptionLeft->Width();
    const int right = m_pCaptionRight->Width();
    m_pCaptionLeft->Draw(cr, 0, 0);
    // The middle picture tiled from the left picture's end to the right picture.
    cairo_save(cr);
    cairo_rectangle(cr, left, 0, std::max(0, width - left - right), m_pCaptionFill->Height());
    cairo_clip(cr);
    const ui::CairoPatternPtr tile(cairo_pattern_create_for_surface(m_pCaptionFill->Surface()));
    cairo_pattern_set_extend(tile.get(), CAIRO_EXTEND_REPEAT);
    cairo_matrix_t origin;
    cairo_matrix_init_translate(&origin, -left, 0);
    cairo_pattern_set_matrix(tile.get(), &origin);
    cairo_set_source(cr, tile.get());
    cairo_paint(cr);
    cairo_restore(cr);
    m_pCaptionRight->Draw(cr, width - right, 0);
    if (!m_strServerName.empty()) {
        const auto font = MakeFont("微软雅黑", 14, false);
        DrawTextAt(cr, "[ " + m_strServerName + " ]", font.get(), kServerNameColour, left + 5, 4);
    }
}

bool CPortico_PxDlg::OnKeyPress(const GdkEventKey& event) {
    // Keys for the game page pass through this window to the host's: the page takes them all,
    // F5 included (the host reloads the game page on it).
    if (m_socket && gtk_widget_has_focus(m_socket->Widget())) {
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
    if (m_iconified && !iconified) {
        Apply(m_state.RestoredFromTaskbar());
    }
    m_iconified = iconified;
}

bool CPortico_PxDlg::OnButtonPress(const GdkEventButton& event) {
    if (event.button != 1 || event.y >= kCaptionHeight) {
        return false;
    }
    if (event.type == GDK_2BUTTON_PRESS) {
        Apply(m_state.StripDoubleClick(m_platformMaximized));
        return true;
    }
    if (event.type == GDK_BUTTON_PRESS && !m_platformMaximized && !m_state.FullScreen()) {
        // The drag starts once the pointer has moved a little, so a double click is still
        // seen as one.
        m_dragFrom = {static_cast<int>(event.x_root), static_cast<int>(event.y_root)};
        m_dragPending = true;
        return true;
    }
    return false;
}

void CPortico_PxDlg::OnDragMotion(const GdkEventMotion& event) {
    if (!m_dragPending) {
        return;
    }
    if ((event.state & GDK_BUTTON1_MASK) == 0) {
        m_dragPending = false;
        return;
    }
    if (gtk_drag_check_threshold(GTK_WIDGET(Window()), m_dragFrom.first, m_dragFrom.second,
                                 static_cast<int>(event.x_root), static_cast<int>(event.y_root))) {
        m_dragPending = false;
        // From where the button went down, so the window keeps its place under the pointer.
        gtk_window_begin_move_drag(Window(), 1, m_dragFrom.first, m_dragFrom.second, event.time);
    }
}

void CPortico_PxDlg::Exit() {
    // The same question as the login's.
    if (!AskToQuitLogin(Window())) {
        return;
    }
    platform::DebugOutput("launcher closed by the player");
    m_trayIcon->Remove();
    CloseGameHost();
    EndDialog(0);
}

void CPortico_PxDlg::ChooseAnotherServer() {
    if (!AskYesNo(Window(), "选服", "您是否退出当前服务器，重新选择新服务器？")) {
        return;
    }
    gtk_widget_hide(GTK_WIDGET(Window()));
    CloseGameHost();
    // A fresh launcher, started as from the menu without arguments, shows the login again.
    platform::SpawnProcess(m_paths.runningExecutable, m_paths.runningExecutable);
    platform::DebugOutput("a new launcher was started for another server");
    EndDialog(0);
}

void CPortico_PxDlg::Refresh() {
    if (m_hGameWnd != 0) {
        platform::PostWindowMessage(m_hGameWnd, {platform::kWmGameWndReload, 0, 0});
    }
}

void CPortico_PxDlg::StartCacheCleaning() {
    // Over the whole window, caption strip included, placed once: it does not follow the window.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(Window(), &x, &y);
    gtk_window_get_size(Window(), &width, &height);
    m_pMenban->Show(x, y, width, height);
    platform::DebugOutput("overlay shown at " + std::to_string(x) + "," + std::to_string(y) + " " +
                          std::to_string(width) + "x" + std::to_string(height));
    // The game page's engine lives in the host, which clears its own caches first; without a
    // host there is no engine to ask.
    if (m_hGameWnd != 0 &&
        platform::PostWindowMessage(m_hGameWnd, {platform::kWmGameWndClearCache, 0, 0})) {
        // The folder pass follows the host's answer (OnHostMessage), or goes on without it
        // when a host that died or hangs never gives one: the overlay must not stay for good.
        ++m_pendingCacheAnswers;
        m_cacheAnswerWait = platform::SourceId::Timeout(kHostCacheAnswerMs, [this] {
            platform::DebugOutput("the game host did not answer the cache cleaning");
            m_pendingCacheAnswers = 0;
            StartCacheFolderPass();
            return false;
        });
        return;
    }
    platform::DebugOutput("*******第一次查找缓存:未找到缓存。************\r\n");
    platform::DebugOutput("*******第二次查找缓存:未找到缓存。************\r\n");
    StartCacheFolderPass();
}

void CPortico_PxDlg::StartCacheFolderPass() {
    const std::string folder = m_paths.webCacheFolder;
    std::weak_ptr<CPortico_PxDlg*> self = m_self;
    // On a worker: a large cache takes a while, and the window must go on (the spinner turns).
    std::thread([folder, self] {
        platform::DebugOutput("临时文件夹路径为:" + folder + "\r\n");
        platform::CleanFolder(folder, [](const std::string& line) { platform::DebugOutput(line); });
        platform::RunOnMainThread([self] {
            const auto owner = self.lock();
            if (owner && *owner != nullptr) {
                (*owner)->OnCacheCleaningDone();
            }
        });
    }).detach();
}

void CPortico_PxDlg::OnCacheCleaningDone() {
    // With two runs at once (the tray menu still reaches a second), the first to finish hides
    // the overlay.
    m_pMenban->Hide();
    platform::DebugOutput("cache cleaning done");
}

void CPortico_PxDlg::RegisterHotkeys() {
    m_hotkeys = std::make_unique<platform::GlobalHotkeys>();
    m_hotkeys->SetHandler([this](int id) {
        if (id == kBossHotkey) {
            Apply(m_state.BossHotkey());
        } else if (id == kFullScreenHotkey) {
            // Only while the launcher or a window of its own over it is the active one.
            Apply(m_state.FullScreenHotkey(platform::IsOwnWindowActive()));
        }
    });
    // Read once: a change to the settings takes effect at the next start.
    const Settings settings(m_paths.settingsFile);
    for (const auto& [id, key] :
         {std::pair{kBossHotkey, "screentoggle"}, std::pair{kFullScreenHotkey, "fullscreen"}}) {
        const std::string text = settings.ReadSetting("Setting", key, "0");
        if (text.empty()) {
            continue;
        }
        m_hotkeys->Unregister(id);
        const HotkeyCombination keys = ParseHotkeyText(text);
        // A key that another program holds, or no key at all, simply has no effect.
        const bool taken = m_hotkeys->Register(id, keys.modifiers, keys.keyCode);
        platform::DebugOutput("hotkey " + std::string(key) + "=" + text +
                              (taken ? " registered" : " not registered"));
    }
}

void CPortico_PxDlg::LaunchGameHost() {
    const std::string program = m_paths.runningExecutable;
    const std::string line =
        FormatGameHostLine(program, static_cast<std::int32_t>(m_socket->Id()), m_strGameUrl);
    m_closingHost = false;
    std::weak_ptr<CPortico_PxDlg*> self = m_self;
    // Started from a worker, so the window goes on at once whatever starting a process costs.
    std::thread([program, line, self] {
        const auto pid = platform::SpawnProcess(program, line);
        platform::RunOnMainThread([self, pid] {
            const auto owner = self.lock();
            if (owner && *owner != nullptr) {
                (*owner)->OnGameHostStarted(pid ? static_cast<int>(*pid) : 0);
            }
        });
    }).detach();
}

void CPortico_PxDlg::OnGameHostStarted(int pid) {
    if (pid <= 0) {
        platform::DebugOutput("the game host could not be started");
        return;
    }
    m_hostPid = pid;
    platform::DebugOutput("game host started: " + std::to_string(pid));
    m_hostWatch = platform::SourceId::ChildWatch(pid, [this](int) { OnGameHostEnded(); });
}

void CPortico_PxDlg::OnGameHostEnded() {
    platform::DebugOutput("game host ended: " + std::to_string(m_hostPid));
    m_hostPid = 0;
    ForgetGameHostWindow();
    if (m_closingHost) {
        return;
    }
    // A host that died on its own would leave an empty window for good: start another.
    if (m_restarts.Allow(HostRestarts::Clock::now())) {
        platform::DebugOutput("starting the game host again");
        LaunchGameHost();
    } else {
        platform::DebugOutput("the game host keeps ending; not started again this minute");
    }
}

void CPortico_PxDlg::ForgetGameHostWindow() {
    m_hGameWnd = 0;
    m_state.SetHostAttached(false);
}

void CPortico_PxDlg::CloseGameHost() {
    m_closingHost = true;
    if (m_hGameWnd != 0) {
        platform::SendWindowMessage(m_hGameWnd, {platform::kWmClose, 0, 0}, kHostReplyTimeout);
        g_usleep(50 * 1000);
    }
}

std::int32_t CPortico_PxDlg::OnHostMessage(std::uint32_t message, std::int32_t wParam) {
    if (message == platform::kWmGameWndCacheCleared) {
        // Each start that asked the host gets its own folder pass, as two starts run two.
        if (m_pendingCacheAnswers > 0) {
            if (--m_pendingCacheAnswers == 0) {
                m_cacheAnswerWait.Reset();
            }
            StartCacheFolderPass();
        }
        return 0;
    }
    if (message == platform::kWmGameWndAttach) {
        m_hGameWnd = static_cast<unsigned long>(static_cast<std::uint32_t>(wParam));
        m_state.SetHostAttached(true);
        platform::DebugOutput("game host attached: " + std::to_string(m_hGameWnd));
        // Shown at its place once this answer has reached the host, which waits for it.
        m_fitAfterAttach = platform::SourceId::Timeout(0, [this] {
            SendFit(m_state.FullScreen());
            return false;
        });
    }
    return 0;
}

void CPortico_PxDlg::SendFit(bool wholeWindow) {
    if (m_hGameWnd != 0) {
        platform::SendWindowMessage(m_hGameWnd, {platform::kWmGameWndFit, wholeWindow ? 1 : 0, 0},
                                    kHostReplyTimeout);
    }
}
