/*
 * Runs a delayed tooltip on two timers. OnPointerRest records the pointer position and arms the
 * show timer. Show builds the popup on its first use, places it near the pointer and arms the hide
 * timer, which marks the tip expired. Hide clears that mark and stops both timers, so the tip can
 * appear again only after a Hide.
 */
#include "ui/ToolTip.h"

#include <algorithm>

#include "platform/DebugOutput.h"

void CToolTip::SetText(const std::string& text) {
    m_text = text;
    if (m_label != nullptr) {
        gtk_label_set_text(GTK_LABEL(m_label), m_text.c_str());
    }
}

void CToolTip::Activate(bool active) {
    m_active = active;
    if (!active) {
        Hide();
    }
}

void CToolTip::OnPointerRest(int xRoot, int yRoot) {
    if (!m_active || m_text.empty() || m_expired || IsShowing()) {
        return;
    }
    m_x = xRoot;
    m_y = yRoot;
    // Show uses the position stored above. Returning false makes the timer fire once.
    m_showTimer = platform::SourceId::Timeout(kInitialDelayMs, [this] {
        Show();
        return false;
    });
}

void CToolTip::Hide() {
    // Clearing the expired mark here is what lets the tip show again once the pointer has left and
    // come back.
    m_expired = false;
    m_showTimer.Reset();
    m_hideTimer.Reset();
    if (m_window) {
        gtk_widget_hide(m_window.get());
    }
}

void CToolTip::Show() {
    // The window and label are made only once; later shows reuse them, and SetText updates the
    // label.
    if (!m_window) {
        m_window = ui::AdoptWidget(gtk_window_new(GTK_WINDOW_POPUP));
        gtk_window_set_type_hint(GTK_WINDOW(m_window.get()), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_style_context_add_class(gtk_widget_get_style_context(m_window.get()),
                                    GTK_STYLE_CLASS_TOOLTIP);
        m_label = gtk_label_new(m_text.c_str());
        gtk_widget_set_margin_start(m_label, 6);
        gtk_widget_set_margin_end(m_label, 6);
        gtk_widget_set_margin_top(m_label, 3);
        gtk_widget_set_margin_bottom(m_label, 3);
        gtk_container_add(GTK_CONTAINER(m_window.get()), m_label);
        gtk_widget_show(m_label);
    }
    GtkWidget* window = m_window.get();
    gtk_window_set_title(GTK_WINDOW(window), m_text.c_str());
    // Below the pointer, kept on its monitor.
    int width = 0;
    int height = 0;
    gtk_widget_get_preferred_width(window, nullptr, &width);
    gtk_widget_get_preferred_height(window, nullptr, &height);
    int x = m_x;
    int y = m_y + 20;
    if (GdkMonitor* monitor =
            gdk_display_get_monitor_at_point(gdk_display_get_default(), m_x, m_y)) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        // On a monitor at x 0 that is 1920 wide, a 200-wide tip for a pointer at x 1850 is moved
        // to x 1720.
        x = std::max(area.x, std::min(x, area.x + area.width - width));
        // When the tip would pass the monitor's bottom edge, it goes above the pointer instead:
        // height plus 4 pixels above m_y.
        if (y + height > area.y + area.height) {
            y = m_y - height - 4;
        }
    }
    gtk_window_move(GTK_WINDOW(window), x, y);
    gtk_widget_show(window);
    platform::DebugOutput("tooltip shown: " + m_text);
    // Timing out sets m_expired, so more motion does not bring the tip back until Hide is called.
    m_hideTimer = platform::SourceId::Timeout(kShowTimeMs, [this] {
        m_expired = true;
        gtk_widget_hide(m_window.get());
        return false;
    });
}
