#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/MainLoop.h"
#include "ui/WidgetPtr.h"

// A tooltip that appears after the pointer has rested on its control for two seconds, stays
// for twenty and goes when the pointer leaves or presses. GTK's own tooltips have a fixed,
// shorter delay.
class CToolTip {
public:
    static constexpr guint kInitialDelayMs = 2000;
    static constexpr guint kShowTimeMs = 20000;

    CToolTip() = default;
    CToolTip(const CToolTip&) = delete;
    CToolTip& operator=(const CToolTip&) = delete;
    ~CToolTip() = default;

    void SetText(const std::string& text);
    const std::string& Text() const { return m_text; }
    void Activate(bool active);

    // The pointer entered or moved on the control at (xRoot, yRoot): (re)starts the delay
    // unless the tip is showing or has already shown its time since the pointer came.
    void OnPointerRest(int xRoot, int yRoot);
    // The pointer left or pressed: the tip goes and the delay stops.
    void Hide();

    bool IsShowing() const { return m_window && gtk_widget_get_visible(m_window.get()); }

private:
    void Show();

    std::string m_text;
    bool m_active = false;
    bool m_expired = false;  // shown and timed out; the pointer must leave first
    int m_x = 0;
    int m_y = 0;
    ui::WidgetPtr m_window;
    GtkWidget* m_label = nullptr;  // the window's child
    platform::SourceId m_showTimer;
    platform::SourceId m_hideTimer;
};
