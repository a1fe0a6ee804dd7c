#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace ui {

// Owns a widget that a C++ object made: when it goes, the widget is destroyed (a window closes,
// a child leaves its container) and the object's reference is dropped.
struct WidgetDestroyer {
    void operator()(GtkWidget* widget) const {
        gtk_widget_destroy(widget);
        g_object_unref(widget);
    }
};
using WidgetPtr = std::unique_ptr<GtkWidget, WidgetDestroyer>;

// Takes a newly made widget, sinking its floating reference, so it stays ours whatever its
// container does.
inline WidgetPtr AdoptWidget(GtkWidget* widget) {
    g_object_ref_sink(widget);
    return WidgetPtr(widget);
}

}  // namespace ui
