#include "login/PorticoLogin.h"

#include "app/FileVersion.h"
#include "app/StringTable.h"
#include "login/CloseQuestion.h"
#include "login/LoginPopupDlg.h"
#include "platform/DebugOutput.h"
#include "res/Artwork.h"
#include "ui/TextDrawing.h"

namespace {

constexpr unsigned kVersionColour = 0xFFCBAE5B;

}  // namespace

CPorticoLogin::CPorticoLogin(std::string runningExecutable, UpdateCheckHook updateCheck,
                             std::function<void()> setup)
    : m_runningExecutable(std::move(runningExecutable)),
      m_updateCheck(std::move(updateCheck)),
      m_setup(std::move(setup)) {}

CPorticoLogin::~CPorticoLogin() = default;

int CPorticoLogin::DoModal() {
    m_pImage = LoadPngResource(art::kSplash.id);
    m_nImageWidth = m_pImage ? m_pImage->Width() : 0;
    m_nImageHeight = m_pImage ? m_pImage->Height() : 0;
    m_versionText = GetFileVersionText(m_runningExecutable);

    CreateSkinWindow(m_nImageWidth, m_nImageHeight, nullptr);
    // The same picture for the window's scale now that there is a window (its size is the same
    // in window pixels at every scale).
    m_pImage = LoadPngResource(art::kSplash.id, ScaleFactor());
    gtk_window_set_title(Window(), LoadStringResource(ids::kLauncherTitle).c_str());
    PrepareSeeThrough();
    SetDragAnywhere(true);
    // Centred in the work area, and placed now so the popup can take its place at once.
    if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default())) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        gtk_window_move(Window(), area.x + (area.width - m_nImageWidth) / 2,
                        area.y + (area.height - m_nImageHeight) / 2);
    }

    // Realized first, so the popup is known as the splash's own from its first appearance
    // and the window manager keeps it above the splash.
    gtk_widget_realize(GTK_WIDGET(Window()));
    m_pLoginPopup = std::make_unique<CLoginPopupDlg>(m_updateCheck);
    m_pLoginPopup->SetHandOverHandler([this](const std::string& gameUrl) {
        m_strGameUrl = gameUrl;
        EndDialog(kHandedOver);
    });
    m_pLoginPopup->SetMinimizeHandler([this] { Minimize(); });
    m_pLoginPopup->SetQuitHandler([this] { EndDialog(kQuit); });
    m_pLoginPopup->Create(Window());
    // The page loads while the splash's shape is worked out.
    ApplyTransparency(m_pImage ? m_pImage->Surface() : nullptr);
    PositionLoginPopup();

    if (m_setup) {
        m_setup();
    }
    const int result = RunModalLoop(/*blockOtherWindows=*/false);
    // The popup and its page go with the splash's run: nothing of the login may stay over
    // the launcher window that follows.
    m_pLoginPopup.reset();
    return result;
}

void CPorticoLogin::Minimize() {
    gtk_window_iconify(Window());
    if (m_pLoginPopup) {
        gtk_window_iconify(m_pLoginPopup->Window());
    }
}

void CPorticoLogin::Present() {
    if (!IsCreated() || !gtk_widget_get_visible(GTK_WIDGET(Window()))) {
        return;
    }
    gtk_window_present(Window());
    // OnMapped brings the popup above the splash when the splash comes back from the taskbar;
    // a splash that was only behind other windows is not mapped again.
    if (m_pLoginPopup) {
        gtk_window_present(m_pLoginPopup->Window());
    }
}

void CPorticoLogin::PositionLoginPopup() {
    if (!m_pLoginPopup) {
        return;
    }
    int x = 0;
    int y = 0;
    gtk_window_get_position(Window(), &x, &y);
    GtkWindow* popup = m_pLoginPopup->Window();
    gtk_window_move(popup, x + kPopupX, y + kPopupY);
    if (!gtk_widget_get_visible(GTK_WIDGET(popup))) {
        gtk_widget_show(GTK_WIDGET(popup));
    }
}

void CPorticoLogin::PaintBackground(cairo_t* cr) {
    if (m_pImage) {
        m_pImage->Draw(cr, 0, 0);
    }
    const auto font = MakeFont("arial", 10, false);
    DrawTextInRect(cr, m_versionText, font.get(), kVersionColour,
                   {m_nImageWidth - 60, m_nImageHeight - 33, 200, 31}, PANGO_ALIGN_LEFT);
}

bool CPorticoLogin::OnKeyPress(const GdkEventKey& event) {
    // Neither Enter nor Escape ends the splash.
    return event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter ||
           event.keyval == GDK_KEY_Escape;
}

void CPorticoLogin::OnCloseRequest() {
    if (AskToQuitLogin(Window())) {
        platform::DebugOutput("login closed by the user");
        EndDialog(kQuit);
    }
}

void CPorticoLogin::OnConfigure(int, int) {
    PositionLoginPopup();
}

void CPorticoLogin::OnScaleChanged() {
    m_pImage = LoadPngResource(art::kSplash.id, ScaleFactor());
    ApplyTransparency(m_pImage ? m_pImage->Surface() : nullptr);
    CSkinWindow::OnScaleChanged();
}

void CPorticoLogin::OnMapped() {
    // The popup showed first, while the splash was being set up; bring it back above the
    // splash, with the keyboard, now that the splash is there.
    if (m_pLoginPopup) {
        gtk_window_present(m_pLoginPopup->Window());
    }
}
