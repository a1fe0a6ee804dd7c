#include "login/LoginPopupDlg.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/StringTable.h"
#include "login/CloseQuestion.h"
#include "platform/DebugOutput.h"
#include "platform/desktop/WebView.h"

namespace {

constexpr unsigned kSeeThroughGreen = 0x00FF00;
constexpr double kOpacity = 250.0 / 255.0;

// The buttons sit at the right edge, each the size of its pictures.
ui::Rect MinimizeButtonRect() {
    constexpr art::Picture look = art::kPopupMinimize.normal;
    return {CLoginPopupDlg::kWidth - look.width, 1, look.width, look.height};
}

ui::Rect CloseButtonRect() {
    constexpr art::Picture look = art::kPopupClose.normal;
    return {CLoginPopupDlg::kWidth - 30, 39, look.width, look.height};
}

}  // namespace

CLoginPopupDlg::CLoginPopupDlg(UpdateCheckHook updateCheck)
    : m_updateCheck(std::move(updateCheck)) {}

CLoginPopupDlg::~CLoginPopupDlg() {
    // The page goes first: nothing of it may call back into a half-destroyed popup.
    m_pBrowser.reset();
}

void CLoginPopupDlg::Create(GtkWindow* owner) {
    CreateSkinWindow(kWidth, kHeight, owner);
    GtkWindow* window = Window();
    gtk_window_set_title(window, LoadStringResource(ids::kLauncherTitle).c_str());
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, 0, 0);

    // The page first: its engine starts while the popup's look is made.
    m_pBrowser = std::make_unique<WebFormLogin>(*this);
    m_pBrowser->SetFirstDocumentHandler([this] { RunUpdateCheck(); });
    m_pBrowser->SetNavigatedHandler(
        [this](const std::string& url, bool handOver) { OnLoginNavigated(url, handOver); });
    // Space and Escape never reach the page; every other key does (Enter submits, Tab moves,
    // the clipboard keys work).
    m_pBrowser->GetWebBrowser()->SetKeyPressFilter([](const GdkEventKey& event) {
        return event.keyval == GDK_KEY_space || event.keyval == GDK_KEY_KP_Space ||
               event.keyval == GDK_KEY_Escape;
    });
    m_pBrowser->ActivateInPlace();
    m_pBrowser->m_rcLayout = {0, 9, kWidth - 48, kHeight - 9};
    m_pBrowser->NavigateTo(LoadStringResource(ids::kLoginPageUrl));
    m_pBrowser->SetBrowserRect({});  // hidden while it loads: the loading notice shows

    m_background = LoadColorKeyedBitmap(art::kLoginPopup.id, kSeeThroughGreen, ScaleFactor());
    ApplyTransparency(ComposeLook().get());
    // Whole-window alpha only takes on a mapped window, and only with a compositor.
    m_mapped = platform::SignalConnection::Connect<void(GtkWidget*)>(
        window, "map", [](GtkWidget* widget) { gtk_widget_set_opacity(widget, kOpacity); });

    m_btnMinimize.Create(*this, MinimizeButtonRect());
    m_btnMinimize.SetStateImages(art::kPopupMinimize);
    m_btnClose.Create(*this, CloseButtonRect());
    m_btnClose.SetStateImages(art::kPopupClose);
    m_btnMinimize.SetClickHandler([this](int) {
        if (m_onMinimize) {
            m_onMinimize();
        }
    });
    m_btnClose.SetClickHandler([this](int) { OnCloseRequest(); });
}

ui::CairoSurfacePtr CLoginPopupDlg::ComposeLook() const {
    // What the popup shows before its page: the background with the buttons' resting pictures
    // on it. The buttons sit on the see-through strip, so they must be part of the shape.
    // Composed in the window's device pixels, so the shape follows the 2x pictures' edges.
    const int scale = ScaleFactor();
    ui::CairoSurfacePtr look(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * scale, kHeight * scale));
    cairo_surface_set_device_scale(look.get(), scale, scale);
    ui::CairoPtr cr(cairo_create(look.get()));
    if (m_background) {
        m_background->Draw(cr.get(), 0, 0);
    }
    for (const auto& [id, rect] : {std::pair{art::kPopupMinimize.normal.id, MinimizeButtonRect()},
                                   std::pair{art::kPopupClose.normal.id, CloseButtonRect()}}) {
        if (auto picture = LoadPngResource(id, scale)) {
            picture->Draw(cr.get(), rect.x, rect.y);
        }
    }
    return look;
}

void CLoginPopupDlg::OnScaleChanged() {
    m_background = LoadColorKeyedBitmap(art::kLoginPopup.id, kSeeThroughGreen, ScaleFactor());
    ApplyTransparency(ComposeLook().get());
    CSkinWindow::OnScaleChanged();
}

void CLoginPopupDlg::PaintBackground(cairo_t* cr) {
    if (m_background) {
        m_background->Draw(cr, 0, 0);
    }
    DrawDownloadProgress(cr);
}

void CLoginPopupDlg::RunUpdateCheck() {
    if (!m_updateCheck) {
        return;
    }
    // The windows keep painting while the check runs, but the page and the buttons wait.
    GtkWidget* window = GTK_WIDGET(Window());
    gtk_widget_set_sensitive(window, FALSE);
    m_updateCheck([this](std::int64_t done, std::int64_t total) {
        m_downloadDone = done;
        m_downloadTotal = total;
        gtk_widget_queue_draw(GTK_WIDGET(Window()));
    });
    m_downloadDone = m_downloadTotal = 0;
    gtk_widget_set_sensitive(window, TRUE);
    gtk_widget_queue_draw(window);
}

void CLoginPopupDlg::DrawDownloadProgress(cairo_t* cr) const {
    if (m_downloadTotal <= 0) {
        return;
    }
    // Under the loading notice's rule: a thin bar, and the percentage below it.
    constexpr double kLeft = 118;
    constexpr double kTop = 238;
    constexpr double kWidthOfBar = 182;
    constexpr double kHeightOfBar = 6;
    const double share = std::clamp(
        static_cast<double>(m_downloadDone) / static_cast<double>(m_downloadTotal), 0.0, 1.0);
    cairo_save(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
    cairo_rectangle(cr, kLeft, kTop, kWidthOfBar, kHeightOfBar);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0xD8 / 255.0, 0xB0 / 255.0, 0x68 / 255.0);
    cairo_rectangle(cr, kLeft, kTop, kWidthOfBar * share, kHeightOfBar);
    cairo_fill(cr);
    const std::string percent = std::to_string(static_cast<int>(share * 100)) + "%";
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, percent.c_str(), &extents);
    cairo_move_to(cr, kLeft + (kWidthOfBar - extents.x_advance) / 2, kTop + kHeightOfBar + 20);
    cairo_show_text(cr, percent.c_str());
    cairo_restore(cr);
}

void CLoginPopupDlg::OnLoginNavigated(const std::string& url, bool handOver) {
    m_strNavigateUrl = url;
    if (!handOver) {
        return;
    }
    platform::DebugOutput("game address handed over");
    if (m_onHandOver) {
        m_onHandOver(m_strNavigateUrl);
    }
}

bool CLoginPopupDlg::OnKeyPress(const GdkEventKey& event) {
    // Neither Enter nor Escape closes the popup.
    return event.keyval == GDK_KEY_Escape;
}

void CLoginPopupDlg::OnCloseRequest() {
    if (AskToQuitLogin(Window())) {
        platform::DebugOutput("login closed by the user");
        if (m_onQuit) {
            m_onQuit();
        }
    }
}
