/*
 * Base for the program's undecorated skinned GTK windows. CreateSkinWindow or CreateSizableWindow
 * builds the top-level window, then Connect routes its GTK signals to virtual handlers that
 * subclasses override. Paint double-buffers each draw through CMyMemDC into PaintBackground, and
 * ApplyTransparency turns a picture's alpha into input and window shapes. RunModalLoop shows the
 * window and runs a nested GLib main loop until EndDialog or the destructor quits it, then returns
 * the result EndDialog stored.
 */
#include "ui/SkinWindow.h"

#include <cstdint>

#include "ui/MemDC.h"
#include "ui/PictureScale.h"

using platform::SignalConnection;

CSkinWindow::~CSkinWindow() {
    // Stops a nested loop that is still running.
    if (m_loop) {
        g_main_loop_quit(m_loop.get());
    }
}

void CSkinWindow::MakeWindow() {
    m_window = ui::AdoptWidget(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_decorated(Window(), FALSE);
    gtk_widget_set_app_paintable(m_window.get(), TRUE);
    // Button and key presses are requested here so the handlers that Connect attaches receive
    // them.
    gtk_widget_add_events(m_window.get(), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
}

void CSkinWindow::CreateSkinWindow(int width, int height, GtkWindow* owner) {
    MakeWindow();
    GtkWidget* widget = m_window.get();
    GtkWindow* window = Window();
    // The size is the skin's, pinned by hints: a non-resizable window would take its
    // children's natural size instead, which an embedded page can make larger.
    GdkGeometry size{};
    // Equal minimum and maximum hints pin the window to exactly the skin's size.
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    gtk_window_set_geometry_hints(
        window, nullptr, &size, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_set_default_size(window, width, height);
    // With an owner the window stays above it and centres on it; otherwise it centres on the
    // screen.
    if (owner != nullptr) {
        gtk_window_set_transient_for(window, owner);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }

    // A GtkFixed places children at absolute pixel positions, matching a skin laid out in fixed
    // coordinates.
    m_fixed = gtk_fixed_new();
    // The client area has the size of the skin, whatever the children ask for.
    gtk_widget_set_size_request(m_fixed, width, height);
    gtk_container_add(GTK_CONTAINER(widget), m_fixed);
    gtk_widget_show(m_fixed);

    Connect();
}

// Unlike the skin variant this sets no size hints and no fixed container: the given content fills
// a window the user can resize.
void CSkinWindow::CreateSizableWindow(int width, int height, GtkWidget* content) {
    MakeWindow();
    gtk_window_set_default_size(Window(), width, height);
    gtk_window_set_position(Window(), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(m_window.get()), content);
    gtk_widget_show(content);
    Connect();
}

void CSkinWindow::Connect() {
    GtkWidget* widget = m_window.get();
    // Each connection is kept in m_signals alongside the window.
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, cairo_t*)>(
        widget, "draw", FALSE, [this](GtkWidget* w, cairo_t* cr) {
            Paint(w, cr);
            return FALSE;  // the child controls draw themselves over it
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventButton*)>(
        widget, "button-press-event", FALSE, [this](GtkWidget*, GdkEventButton* event) {
            // Returning TRUE stops further handling of the press, as when it starts a drag.
            return OnButtonPress(*event) ? TRUE : FALSE;
        }));
    // Motion is delivered only while the primary button is held, which is all the drag handling
    // needs.
    gtk_widget_add_events(widget, GDK_BUTTON1_MOTION_MASK);
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventMotion*)>(
        widget, "motion-notify-event", FALSE, [this](GtkWidget*, GdkEventMotion* event) {
            OnDragMotion(*event);
            return FALSE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventKey*)>(
        widget, "key-press-event", FALSE,
        [this](GtkWidget*, GdkEventKey* event) { return OnKeyPress(*event) ? TRUE : FALSE; }));
    // The window belongs to the C++ object; only its destructor destroys it.
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEvent*)>(
        widget, "delete-event", TRUE, [this](GtkWidget*, GdkEvent*) {
            OnCloseRequest();
            return TRUE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
        widget, "configure-event", FALSE, [this](GtkWidget*, GdkEventConfigure* event) {
            OnConfigure(event->x, event->y);
            return FALSE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEvent*)>(
        widget, "map-event", FALSE, [this](GtkWidget*, GdkEvent*) {
            OnMapped();
            return FALSE;
        }));
    m_signals.push_back(SignalConnection::Connect<void(GtkWidget*, GParamSpec*)>(
        widget, "notify::scale-factor", [this](GtkWidget*, GParamSpec*) { OnScaleChanged(); }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventWindowState*)>(
        widget, "window-state-event", FALSE, [this](GtkWidget*, GdkEventWindowState* event) {
            OnWindowState(*event);
            return FALSE;
        }));
}

bool CSkinWindow::IsComposited() const {
    return gdk_screen_is_composited(gtk_widget_get_screen(m_window.get())) == TRUE;
}

int CSkinWindow::ScaleFactor() const {
    // Before a window exists the scale is taken as 1.
    return m_window ? gtk_widget_get_scale_factor(m_window.get()) : 1;
}

void CSkinWindow::OnScaleChanged() {
    gtk_widget_queue_draw(m_window.get());
}

void CSkinWindow::PrepareSeeThrough() {
    GtkWidget* widget = m_window.get();
    // A realized window keeps the visual it was made with.
    if (IsComposited() && !gtk_widget_get_realized(widget)) {
        // Only a composited screen gets the RGBA visual; without it the window stays opaque and is
        // cut by a shape instead.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
            gtk_widget_set_visual(widget, visual);
        }
    }
}

void CSkinWindow::ApplyTransparency(cairo_surface_t* picture) {
    if (picture == nullptr) {
        return;
    }
    GtkWidget* widget = m_window.get();
    const bool composited = IsComposited();
    // The visual is chosen before anything else, since it only takes effect while the window is
    // unrealized.
    PrepareSeeThrough();
    // The pixels to keep: every one with some alpha, in the picture's device pixels first.
    cairo_surface_flush(picture);
    ui::PixelMask drawn;
    drawn.width = cairo_image_surface_get_width(picture);
    drawn.height = cairo_image_surface_get_height(picture);
    drawn.kept.resize(static_cast<std::size_t>(drawn.width) * drawn.height);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    for (int y = 0; y < drawn.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < drawn.width; ++x) {
            // Any non-zero alpha byte keeps a pixel; e.g. 0x01000000 is kept and 0x00000000 is
            // not.
            drawn.kept[static_cast<std::size_t>(y) * drawn.width + x] = (row[x] >> 24) != 0;
        }
    }
    // Shapes are given in window pixels; GDK multiplies them by the window's scale.
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(picture, &scaleX, &scaleY);
    // The device scale is the block size; e.g. a 200 x 100 picture at scale 2 gives a 100 x 50
    // mask.
    const ui::PixelMask kept = ui::MaskInWindowPixels(drawn, static_cast<int>(scaleX));
    ui::CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, kept.width, kept.height));
    const int maskStride = cairo_image_surface_get_stride(mask.get());
    unsigned char* maskData = cairo_image_surface_get_data(mask.get());
    for (int y = 0; y < kept.height; ++y) {
        for (int x = 0; x < kept.width; ++x) {
            // In the A8 mask 0xFF marks kept pixels, and the region is built from the
            // non-transparent ones.
            maskData[y * maskStride + x] = kept.At(x, y) ? 0xFF : 0;
        }
    }
    cairo_surface_mark_dirty(mask.get());
    const ui::CairoRegionPtr region(gdk_cairo_region_create_from_surface(mask.get()));
    // Fully transparent parts never take the pointer, as on a layered window.
    gtk_widget_input_shape_combine_region(widget, region.get());
    // Without a compositor transparency cannot be blended, so the visible window is cut to the
    // same region.
    if (!composited) {
        gtk_widget_shape_combine_region(widget, region.get());
    }
}

int CSkinWindow::RunModalLoop(bool blockOtherWindows) {
    // blockOtherWindows decides only whether GTK makes the window modal; the call blocks either
    // way.
    gtk_window_set_modal(Window(), blockOtherWindows ? TRUE : FALSE);
    gtk_widget_show(m_window.get());
    gtk_window_present(Window());
    // The nested loop runs on the default context, so events and callbacks keep being dispatched
    // while this call waits.
    m_loop.reset(g_main_loop_new(nullptr, FALSE));
    g_main_loop_run(m_loop.get());
    // The loop is released before hiding, so a later EndDialog finds no loop to quit.
    m_loop.reset();
    gtk_widget_hide(m_window.get());
    return m_result;
}

void CSkinWindow::EndDialog(int result) {
    // The result is stored first so RunModalLoop reads it after the loop ends; a call with no loop
    // running only stores it.
    m_result = result;
    if (m_loop) {
        g_main_loop_quit(m_loop.get());
    }
}

void CSkinWindow::Paint(GtkWidget* widget, cairo_t* cr) {
    // The whole allocation is buffered, so every draw repaints the full window in one copy.
    const ui::Rect client{0, 0, gtk_widget_get_allocated_width(widget),
                          gtk_widget_get_allocated_height(widget)};
    CMyMemDC memDC(cr, client);
    // memDC's destructor copies the picture onto cr when this function returns.
    PaintBackground(memDC.Get());
}

bool CSkinWindow::OnButtonPress(const GdkEventButton& event) {
    // Only single primary-button presses start a drag; double and triple clicks carry other event
    // types and are passed on.
    if (!m_dragAnywhere || event.button != 1 || event.type != GDK_BUTTON_PRESS) {
        return false;
    }
    // Root coordinates and the event time let the window manager take over the move from this
    // press.
    gtk_window_begin_move_drag(Window(), 1, static_cast<gint>(event.x_root),
                               static_cast<gint>(event.y_root), event.time);
    return true;
}
