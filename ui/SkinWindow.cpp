#include "ui/SkinWindow.h"

#include <cstdint>

#include "platform/CallbackGuard.h"
#include "ui/MemDC.h"

CSkinWindow::~CSkinWindow() {
    if (m_loop != nullptr) {
        g_main_loop_quit(m_loop);
    }
    if (m_window != nullptr) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(m_window);
        g_object_unref(m_window);
    }
}

void CSkinWindow::CreateSkinWindow(int width, int height, GtkWindow* owner) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(m_window);  // ours until the destructor, whatever GTK does
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_decorated(window, FALSE);
    // The size is the skin's, pinned by hints: a non-resizable window would take its
    // children's natural size instead, which an embedded page can make larger.
    GdkGeometry size{};
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    gtk_window_set_geometry_hints(
        window, nullptr, &size, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_set_default_size(window, width, height);
    gtk_widget_set_app_paintable(m_window, TRUE);
    if (owner != nullptr) {
        gtk_window_set_transient_for(window, owner);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    gtk_widget_add_events(m_window, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);

    m_fixed = gtk_fixed_new();
    // The client area has the size of the skin, whatever the children ask for.
    gtk_widget_set_size_request(m_fixed, width, height);
    gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
    gtk_widget_show(m_fixed);

    g_signal_connect(m_window, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_window, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPressEvent), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(OnConfigureEvent), this);
    g_signal_connect(m_window, "map-event", G_CALLBACK(OnMapEvent), this);
}

bool CSkinWindow::IsComposited() const {
    return gdk_screen_is_composited(gtk_widget_get_screen(m_window)) == TRUE;
}

void CSkinWindow::ApplyTransparency(cairo_surface_t* picture) {
    if (picture == nullptr) {
        return;
    }
    const bool composited = IsComposited();
    if (composited) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window))) {
            gtk_widget_set_visual(m_window, visual);
        }
    }
    // The pixels to keep: every one with some alpha.
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    ui::CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    const int maskStride = cairo_image_surface_get_stride(mask.get());
    unsigned char* maskData = cairo_image_surface_get_data(mask.get());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            maskData[y * maskStride + x] = (row[x] >> 24) != 0 ? 0xFF : 0;
        }
    }
    cairo_surface_mark_dirty(mask.get());
    cairo_region_t* region = gdk_cairo_region_create_from_surface(mask.get());
    // Fully transparent parts never take the pointer, as on a layered window.
    gtk_widget_input_shape_combine_region(m_window, region);
    if (!composited) {
        gtk_widget_shape_combine_region(m_window, region);
    }
    cairo_region_destroy(region);
}

int CSkinWindow::RunModalLoop(bool blockOtherWindows) {
    gtk_window_set_modal(Window(), blockOtherWindows ? TRUE : FALSE);
    gtk_widget_show(m_window);
    gtk_window_present(Window());
    m_loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(m_loop);
    g_main_loop_unref(m_loop);
    m_loop = nullptr;
    gtk_widget_hide(m_window);
    return m_result;
}

void CSkinWindow::EndDialog(int result) {
    m_result = result;
    if (m_loop != nullptr) {
        g_main_loop_quit(m_loop);
    }
}

gboolean CSkinWindow::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        const ui::Rect client{0, 0, gtk_widget_get_allocated_width(widget),
                              gtk_widget_get_allocated_height(widget)};
        {
            CMyMemDC memDC(cr, client);
            static_cast<CSkinWindow*>(self)->PaintBackground(memDC.Get());
        }
        return FALSE;  // the child controls draw themselves over it
    });
}

gboolean CSkinWindow::OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        auto* window = static_cast<CSkinWindow*>(self);
        if (!window->m_dragAnywhere || event->button != 1 || event->type != GDK_BUTTON_PRESS) {
            return FALSE;
        }
        gtk_window_begin_move_drag(GTK_WINDOW(widget), 1, static_cast<gint>(event->x_root),
                                   static_cast<gint>(event->y_root), event->time);
        return TRUE;
    });
}

gboolean CSkinWindow::OnKeyPressEvent(GtkWidget*, GdkEventKey* event, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        return static_cast<CSkinWindow*>(self)->OnKeyPress(*event) ? TRUE : FALSE;
    });
}

gboolean CSkinWindow::OnConfigureEvent(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        static_cast<CSkinWindow*>(self)->OnConfigure(event->x, event->y);
        return FALSE;
    });
}

gboolean CSkinWindow::OnMapEvent(GtkWidget*, GdkEvent*, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        static_cast<CSkinWindow*>(self)->OnMapped();
        return FALSE;
    });
}

gboolean CSkinWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
    return platform::GuardCallback(TRUE, [&]() -> gboolean {
        static_cast<CSkinWindow*>(self)->OnCloseRequest();
        return TRUE;  // the window belongs to the C++ object; only its destructor destroys it
    });
}
