#pragma once

#include <gtk/gtk.h>

#include "ui/CairoHandles.h"

// The base of the program's skinned windows: a caption-less top-level window of fixed size
// whose look is painted by the class, holding child controls at fixed places, optionally
// dragged from anywhere on its background, and run modally with a nested main loop.
class CSkinWindow {
public:
    CSkinWindow(const CSkinWindow&) = delete;
    CSkinWindow& operator=(const CSkinWindow&) = delete;
    virtual ~CSkinWindow();

    GtkWindow* Window() const { return GTK_WINDOW(m_window); }
    // The container that holds the child controls at client coordinates.
    GtkFixed* Container() const { return GTK_FIXED(m_fixed); }

    // Shows the window and runs until EndDialog; returns the result given to EndDialog. With
    // blockOtherWindows the program's other windows take no input meanwhile.
    int RunModalLoop(bool blockOtherWindows = true);
    // Ends the modal run with result (the window is hidden, not destroyed).
    void EndDialog(int result);

    // Paints what lies beneath the child controls, in client coordinates. Controls take their
    // backdrop from here.
    virtual void PaintBackground(cairo_t* cr) = 0;

protected:
    CSkinWindow() = default;

    // Makes the window, width x height pixels, owned by owner (may be null).
    void CreateSkinWindow(int width, int height, GtkWindow* owner);

    // A key press on the window; true when handled.
    virtual bool OnKeyPress(const GdkEventKey& /*event*/) { return false; }
    // The window manager asks the window to close (e.g. Alt+F4). The window stays unless the
    // handler ends or destroys it.
    virtual void OnCloseRequest() {}
    // The window has appeared on the screen.
    virtual void OnMapped() {}
    // The window moved or changed size; (x, y) is its top-left corner on the screen.
    virtual void OnConfigure(int /*x*/, int /*y*/) {}

    // Makes the window see-through and click-through where picture has alpha 0: with a
    // compositor by per-pixel alpha, without one by a shape. Call before the window is first
    // shown; the window must then paint picture's alpha as it is (CMyMemDC does).
    void ApplyTransparency(cairo_surface_t* picture);
    // Whether the screen composites windows (per-pixel and whole-window alpha work).
    bool IsComposited() const;

    void SetDragAnywhere(bool drag) { m_dragAnywhere = drag; }

private:
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnKeyPressEvent(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnConfigureEvent(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static gboolean OnMapEvent(GtkWidget* widget, GdkEvent* event, gpointer self);

    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    GMainLoop* m_loop = nullptr;
    int m_result = 0;
    bool m_dragAnywhere = false;
};
