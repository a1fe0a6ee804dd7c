#include "ui/ToolTip.h"

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"

CToolTip::~CToolTip() {
    StopTimer(m_showTimer);
    StopTimer(m_hideTimer);
    if (m_window != nullptr) {
        gtk_widget_destroy(m_window);
        g_object_unref(m_window);
    }
}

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

void CToolTip::StopTimer(guint& id) {
    if (id != 0) {
        g_source_remove(id);
        id = 0;
    }
}

void CToolTip::OnPointerRest(int xRoot, int yRoot) {
    if (!m_active || m_text.empty() || m_expired || IsShowing()) {
        return;
    }
    m_x = xRoot;
    m_y = yRoot;
    StopTimer(m_showTimer);
    m_showTimer = g_timeout_add(kInitialDelayMs, OnShowTimer, this);
}

void CToolTip::Hide() {
    m_expired = false;
    StopTimer(m_showTimer);
    StopTimer(m_hideTimer);
    if (m_window != nullptr) {
        gtk_widget_hide(m_window);
    }
}

void CToolTip::Show() {
    if (m_window == nullptr) {
        m_window = gtk_window_new(GTK_WINDOW_POPUP);
        g_object_ref_sink(m_window);
        gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_style_context_add_class(gtk_widget_get_style_context(m_window),
                                    GTK_STYLE_CLASS_TOOLTIP);
        m_label = gtk_label_new(m_text.c_str());
        gtk_widget_set_margin_start(m_label, 6);
        gtk_widget_set_margin_end(m_label, 6);
        gtk_widget_set_margin_top(m_label, 3);
        gtk_widget_set_margin_bottom(m_label, 3);
        gtk_container_add(GTK_CONTAINER(m_window), m_label);
        gtk_widget_show(m_label);
    }
    gtk_window_set_title(GTK_WINDOW(m_window), m_text.c_str());
    // Below the pointer, kept on its monitor.
    int width = 0;
    int height = 0;
    gtk_widget_get_preferred_width(m_window, nullptr, &width);
    gtk_widget_get_preferred_height(m_window, nullptr, &height);
    int x = m_x;
    int y = m_y + 20;
    if (GdkMonitor* monitor =
            gdk_display_get_monitor_at_point(gdk_display_get_default(), m_x, m_y)) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        x = std::max(area.x, std::min(x, area.x + area.width - width));
        if (y + height > area.y + area.height) {
            y = m_y - height - 4;
        }
    }
    gtk_window_move(GTK_WINDOW(m_window), x, y);
    gtk_widget_show(m_window);
    platform::DebugOutput("tooltip shown: " + m_text);
    m_hideTimer = g_timeout_add(kShowTimeMs, OnHideTimer, this);
}

gboolean CToolTip::OnShowTimer(gpointer self) {
    return platform::GuardCallback(G_SOURCE_REMOVE, [&]() -> gboolean {
        auto* tip = static_cast<CToolTip*>(self);
        tip->m_showTimer = 0;
        tip->Show();
        return G_SOURCE_REMOVE;
    });
}

gboolean CToolTip::OnHideTimer(gpointer self) {
    return platform::GuardCallback(G_SOURCE_REMOVE, [&]() -> gboolean {
        auto* tip = static_cast<CToolTip*>(self);
        tip->m_hideTimer = 0;
        tip->m_expired = true;
        if (tip->m_window != nullptr) {
            gtk_widget_hide(tip->m_window);
        }
        return G_SOURCE_REMOVE;
    });
}
