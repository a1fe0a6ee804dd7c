/*
 * Builds and draws the launcher's caption strip: a horizontal box with a fixed-width button area
 * packed at its right end, its buttons made from the table below, and the caption pictures painted
 * across the window's width with the server's name on them. Create must run before Apply shows or
 * hides the maximise or restore button, since those look their button up with at(). The strip's
 * pictures are loaded at the window's scale and loaded again when the scale changes, and Paint
 * draws nothing until all three are there. Left presses in the strip's rows either run the
 * double-click command or arm a drag that OnDragMotion turns into a window move.
 */
#include "launcher/CaptionStrip.h"

#include <algorithm>

#include "res/Artwork.h"
#include "ui/SkinWindow.h"
#include "ui/TextDrawing.h"

namespace {

constexpr unsigned kServerNameColour = 0xFFFFF3CD;
// The strip's right end that holds the buttons: the leftmost button starts this far from the
// window's right edge.
constexpr int kButtonAreaWidth = 512;
// Each button's y within the button area, whose height is kHeight.
constexpr int kButtonTop = 3;
// The width of the window when restored: the fixed part of the strip a restore redraws.
constexpr int kRestoredWidth = 1000;

// One button: where it sits, its pictures (it is their size), its tooltip and what a click
// asks for.
struct ButtonRow {
    CaptionButton id;
    // Looked up in m_commands at each click, so an empty command makes that button do nothing.
    std::function<void()> CaptionCommands::*command;
    // The area is packed at the strip's end, so this is measured in the area: Close at 28 sits at
    // x 512 - 28 = 484.
    int offsetFromRight;  // x = client width - offset
    // Its normal picture gives the button's width and height.
    const art::ButtonFamily& pictures;
    const char* toolTip;
};

// Maximize and Restore share offset 57 and so the same place; Apply shows one or the other.
// Server, at 512, sits at the area's x 0.
const ButtonRow kButtonRows[] = {
    {CaptionButton::Close, &CaptionCommands::close, 28, art::kWindowClose, ""},
    {CaptionButton::Maximize, &CaptionCommands::maximize, 57, art::kWindowMaximize, ""},
    {CaptionButton::Restore, &CaptionCommands::restore, 57, art::kWindowRestore, ""},
    {CaptionButton::Minimize, &CaptionCommands::minimize, 86, art::kWindowMinimize, ""},
    {CaptionButton::FullScreen, &CaptionCommands::fullScreen, 192, art::kFullScreen,
     "全屏/取消全屏（快捷键F11）"},
    {CaptionButton::BossKey, &CaptionCommands::bossKey, 294, art::kBossKey, "老板键（快捷键F10）"},
    {CaptionButton::ClearCache, &CaptionCommands::clearCache, 384, art::kClearCache, "清除缓存"},
    {CaptionButton::Refresh, &CaptionCommands::refresh, 448, art::kRefresh, "刷新"},
    {CaptionButton::Server, &CaptionCommands::server, 512, art::kServers, "选择新的服务器"},
};

}  // namespace

// Makes only the widgets; the buttons come with Create. The button area is packed without
// expanding, so it keeps its 512 pixels at the right end whatever the window's width.
CaptionStrip::CaptionStrip(CSkinWindow& window, CaptionCommands commands)
    : m_window(window), m_commands(std::move(commands)) {
    m_strip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(m_strip, -1, kHeight);
    m_buttonArea = gtk_fixed_new();
    gtk_widget_set_size_request(m_buttonArea, kButtonAreaWidth, kHeight);
    gtk_box_pack_end(GTK_BOX(m_strip), m_buttonArea, FALSE, FALSE, 0);
}

CaptionStrip::~CaptionStrip() = default;

void CaptionStrip::Create() {
    for (const ButtonRow& row : kButtonRows) {
        auto button = std::make_unique<CTouchButton>(static_cast<int>(row.id));
        const art::Picture& look = row.pictures.normal;
        button->Create(
            m_window, GTK_FIXED(m_buttonArea),
            {kButtonAreaWidth - row.offsetFromRight, kButtonTop, look.width, look.height});
        button->SetStateImages(row.pictures);
        button->SetToolTip(row.toolTip, true);
        // The int the button passes is not used.
        button->SetClickHandler([this, command = row.command](int) {
            if (const auto& run = m_commands.*command) {
                run();
            }
        });
        m_buttons[row.id] = std::move(button);
    }
    LoadPictures();
    // The buttons follow the scale themselves; the window draws the strip again.
    m_scaleChanged = platform::SignalConnection::Connect<void(GtkWidget*, GParamSpec*)>(
        m_strip, "notify::scale-factor", [this](GtkWidget*, GParamSpec*) {
            LoadPictures();
            Apply(WindowAction::RedrawCaption);
        });
}

// Paint draws nothing until all three pictures are loaded and not empty.
void CaptionStrip::LoadPictures() {
    const int scale = m_window.ScaleFactor();
    m_left = LoadPngResource(art::kCaptionLeft.id, scale);
    m_fill = LoadPngResource(art::kCaptionMiddle.id, scale);
    m_right = LoadPngResource(art::kCaptionRight.id, scale);
}

void CaptionStrip::ShowButtons(bool shown) {
    for (auto& [id, button] : m_buttons) {
        button->Show(shown);
    }
}

// True for the actions the strip handles; any other action gives false.
bool CaptionStrip::Apply(WindowAction action) {
    GtkWidget* window = GTK_WIDGET(m_window.Window());
    switch (action) {
        case WindowAction::LayoutButtons:
            return true;  // the buttons sit in the strip's right end, which follows the width
        case WindowAction::ShowButtons:
        case WindowAction::HideButtons:
            ShowButtons(action == WindowAction::ShowButtons);
            return true;
        case WindowAction::ShowMaximizeButton:
        case WindowAction::HideMaximizeButton:
            m_buttons.at(CaptionButton::Maximize)->Show(action == WindowAction::ShowMaximizeButton);
            return true;
        case WindowAction::ShowRestoreButton:
        case WindowAction::HideRestoreButton:
            m_buttons.at(CaptionButton::Restore)->Show(action == WindowAction::ShowRestoreButton);
            return true;
        case WindowAction::RedrawCaption:
            // Only the strip's top kHeight rows, across the whole width.
            gtk_widget_queue_draw_area(window, 0, 0, gtk_widget_get_allocated_width(window),
                                       kHeight);
            return true;
        case WindowAction::RedrawFixedCaption:
            // Only the left 1000 pixels of the strip.
            gtk_widget_queue_draw_area(window, 0, 0, kRestoredWidth, kHeight);
            return true;
        default:
            return false;
    }
}

// Paint also draws nothing while in full screen.
void CaptionStrip::SetFullScreen(bool fullScreen) {
    m_fullScreen = fullScreen;
    gtk_widget_set_visible(m_strip, !fullScreen);
}

void CaptionStrip::Paint(cairo_t* cr, int width) const {
    if (m_fullScreen || !m_left || !m_fill || !m_right || m_left->IsEmpty() || m_fill->IsEmpty() ||
        m_right->IsEmpty()) {
        return;
    }
    const int left = m_left->Width();
    const int right = m_right->Width();
    m_left->Draw(cr, 0, 0);
    // The middle picture tiled from the left picture's end to the right picture.
    cairo_save(cr);
    // Width 1000, left 200, right 150: the clip runs 650 pixels from x 200; a window narrower than
    // both ends gets a zero-wide clip.
    cairo_rectangle(cr, left, 0, std::max(0, width - left - right), m_fill->Height());
    cairo_clip(cr);
    const ui::CairoPatternPtr tile(cairo_pattern_create_for_surface(m_fill->Surface()));
    cairo_pattern_set_extend(tile.get(), CAIRO_EXTEND_REPEAT);
    cairo_matrix_t origin;
    // Moves the tile's origin to x = left, so its first copy starts at the left picture's end
    // rather than at x 0.
    cairo_matrix_init_translate(&origin, -left, 0);
    cairo_pattern_set_matrix(tile.get(), &origin);
    cairo_set_source(cr, tile.get());
    cairo_paint(cr);
    cairo_restore(cr);
    m_right->Draw(cr, width - right, 0);
    if (!m_serverName.empty()) {
        const auto font = MakeFont("微软雅黑", 14, false);
        // The text starts five pixels past the left picture, four down.
        DrawTextAt(cr, "[ " + m_serverName + " ]", font.get(), kServerNameColour, left + 5, 4);
    }
}

// Only a left button in the strip's top kHeight rows is taken; true means the press was handled
// here.
bool CaptionStrip::OnButtonPress(const GdkEventButton& event, bool draggable) {
    if (event.button != 1 || event.y >= kHeight) {
        return false;
    }
    // A double click arrives after its two single presses, so the first press has already armed a
    // drag, which never starts unless the pointer moves past the threshold.
    if (event.type == GDK_2BUTTON_PRESS) {
        if (m_commands.doubleClick) {
            m_commands.doubleClick();
        }
        return true;
    }
    if (event.type == GDK_BUTTON_PRESS && draggable) {
        // The drag starts once the pointer has moved a little, so a double click is still
        // seen as one.
        m_dragFrom = {static_cast<int>(event.x_root), static_cast<int>(event.y_root)};
        m_dragPending = true;
        return true;
    }
    return false;
}

void CaptionStrip::OnDragMotion(const GdkEventMotion& event) {
    if (!m_dragPending) {
        return;
    }
    // A motion with the left button no longer down drops the pending drag.
    if ((event.state & GDK_BUTTON1_MASK) == 0) {
        m_dragPending = false;
        return;
    }
    // Checked against where the button went down, in root coordinates.
    if (gtk_drag_check_threshold(GTK_WIDGET(m_window.Window()), m_dragFrom.first, m_dragFrom.second,
                                 static_cast<int>(event.x_root), static_cast<int>(event.y_root))) {
        m_dragPending = false;
        // From where the button went down, so the window keeps its place under the pointer.
        gtk_window_begin_move_drag(m_window.Window(), 1, m_dragFrom.first, m_dragFrom.second,
                                   event.time);
    }
}
