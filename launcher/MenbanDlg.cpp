/*
 * Builds the overlay window that covers the launcher while cache cleaning runs, and animates it.
 * Create makes the window once, hidden and kept above its owner. Show places and sizes it over a
 * screen rectangle and starts a 200 ms timer that steps through four spinner frames; Hide stops
 * that timer. Each paint fills white, tiles the tint picture over it, draws the current frame
 * above the centre and the cleaning text below it. Pictures are loaded again whenever the scale
 * changes.
 */
#include "launcher/MenbanDlg.h"

#include "app/StringTable.h"
#include "res/Artwork.h"
#include "ui/TextDrawing.h"

namespace {

// m_frames and the loop in LoadPictures both hold four frames, so this ties the artwork to them.
static_assert(art::kSpinnerFrames.size() == 4, "the overlay turns through four frames");
constexpr unsigned kTextColour = 0xFFFFF5D3;
// 229 of 255, roughly 90% opaque.
constexpr double kOpacity = 229.0 / 255.0;

}  // namespace

CMenbanDlg::CMenbanDlg() = default;

CMenbanDlg::~CMenbanDlg() = default;

void CMenbanDlg::Create(GtkWindow* owner) {
    // The first tick then shows frame 0.
    m_nFrameIndex = 1;
    m_nCurrentFrame = 0;
    GtkWidget* content = gtk_fixed_new();
    // 1 by 1 is only a starting size: Show sizes the window to the rectangle it covers.
    CreateSizableWindow(1, 1, content);
    LoadPictures();
    GtkWindow* window = Window();
    gtk_window_set_title(window, LoadStringResource(ids::kCacheCleaningText).c_str());
    gtk_window_set_transient_for(window, owner);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    // Whole-window alpha only takes on a mapped window, and only with a compositor.
    m_mapped = platform::SignalConnection::Connect<void(GtkWidget*)>(
        window, "map", [](GtkWidget* widget) { gtk_widget_set_opacity(widget, kOpacity); });
}

void CMenbanDlg::LoadPictures() {
    const int scale = ScaleFactor();
    m_tile = LoadPngResource(art::kWaitTint.id, scale);
    for (int i = 0; i < 4; ++i) {
        m_frames[i] = LoadPngResource(art::kSpinnerFrames[i].id, scale);
    }
}

void CMenbanDlg::OnScaleChanged() {
    LoadPictures();
    CSkinWindow::OnScaleChanged();
}

void CMenbanDlg::Show(int x, int y, int width, int height) {
    m_width = width;
    m_height = height;
    GtkWindow* window = Window();
    gtk_window_move(window, x, y);
    gtk_window_resize(window, width, height);
    gtk_widget_show(GTK_WIDGET(window));
    // Again once mapped: the window manager places a newly mapped window by its own rules.
    gtk_window_move(window, x, y);
    m_spinner = platform::SourceId::Timeout(kSpinnerMs, [this] {
        NextFrame();
        return true;
    });
}

void CMenbanDlg::Hide() {
    m_spinner.Reset();
    gtk_widget_hide(GTK_WIDGET(Window()));
}

void CMenbanDlg::NextFrame() {
    // Frames run 0, 1, 2, 3 and again; the index picks the frame, then moves on.
    if (m_nFrameIndex < 1 || m_nFrameIndex > 4) {
        m_nFrameIndex = 1;
    }
    // This keeps m_nCurrentFrame within 0 to 3, the bounds of m_frames that PaintBackground
    // indexes.
    m_nCurrentFrame = m_nFrameIndex - 1;
    ++m_nFrameIndex;
    gtk_widget_queue_draw(GTK_WIDGET(Window()));
}

void CMenbanDlg::PaintBackground(cairo_t* cr) {
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(Window()));
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(Window()));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (m_tile && !m_tile->IsEmpty()) {
        const ui::CairoPatternPtr tile(cairo_pattern_create_for_surface(m_tile->Surface()));
        cairo_pattern_set_extend(tile.get(), CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, tile.get());
        cairo_paint(cr);
    }
    if (const auto& frame = m_frames[m_nCurrentFrame]; frame && !frame->IsEmpty()) {
        // For a 1000 by 700 window and a 64 by 64 frame, the frame is drawn at (468, 278), 40
        // pixels above centre.
        frame->Draw(cr, (width - frame->Width()) / 2, (height - frame->Height()) / 2 - 40);
    }
    const auto font = MakeFont("arial", 14, false);
    // For 1000 by 700, the text box is (400, 334, 200, 31).
    DrawTextCentredInRect(cr, LoadStringResource(ids::kCacheCleaningText), font.get(), kTextColour,
                          {(width - 200) / 2, (height - 31) / 2, 200, 31});
}
