#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/GLibHandles.h"
#include "platform/SignalConnection.h"
#include "ui/CairoHandles.h"
#include "ui/WidgetPtr.h"

// The base of the program's skinned windows: a caption-less top-level window of fixed size
// whose look is painted by the class, holding child controls at fixed places, optionally
// dragged from anywhere on its background, and run modally with a nested main loop.
class CSkinWindow {
public:
    CSkinWindow(const CSkinWindow&) = delete;
    CSkinWindow& operator=(const CSkinWindow&) = delete;
    virtual ~CSkinWindow();

    GtkWindow* Window() const { return GTK_WINDOW(m_window.get()); }
    // The container that holds the child controls at client coordinates.
    GtkFixed* Container() const { return GTK_FIXED(m_fixed); }
    // Whether the window has been made.
    bool IsCreated() const { return m_window != nullptr; }
    // The window's scale: device pixels per window pixel (2 at 200 %). Pictures are loaded
    // for it (LoadPngResource and LoadPng take it).
    int ScaleFactor() const;

    // Shows the window and runs until EndDialog; returns the result given to EndDialog. With
    // blockOtherWindows the program's other windows take no input meanwhile.
    int RunModalLoop(bool blockOtherWindows = true);
    // Ends the modal run with result once the main loop is back (the window is hidden, not
    // destroyed). Safe from any callback of the window or of what it holds.
    void EndDialog(int result);

    // Paints what lies beneath the child controls, in client coordinates. Controls take their
    // backdrop from here.
    virtual void PaintBackground(cairo_t* cr) = 0;

protected:
    CSkinWindow() = default;

    // Makes the window, width x height pixels, owned by owner (may be null).
    void CreateSkinWindow(int width, int height, GtkWindow* owner);
    // Makes a window that the window manager may maximise and make full screen, width x height
    // pixels when restored, holding content (which lays out its children itself; Container()
    // is null for such a window).
    void CreateSizableWindow(int width, int height, GtkWidget* content);

    // A key press on the window; true when handled.
    virtual bool OnKeyPress(const GdkEventKey& /*event*/) { return false; }
    // The window manager asks the window to close (e.g. Alt+F4). The window stays unless the
    // handler ends or destroys it.
    virtual void OnCloseRequest() {}
    // The window has appeared on the screen.
    virtual void OnMapped() {}
    // The window moved or changed size; (x, y) is its top-left corner on the screen.
    virtual void OnConfigure(int /*x*/, int /*y*/) {}
    // The window manager changed the window's state (maximised, minimised, full screen, ...).
    virtual void OnWindowState(const GdkEventWindowState& /*event*/) {}
    // A mouse button went down on the window's background; true when handled. By default a
    // window dragged from anywhere starts its drag here.
    virtual bool OnButtonPress(const GdkEventButton& event);
    // The pointer moved over the window's background with the left button held.
    virtual void OnDragMotion(const GdkEventMotion& /*event*/) {}

    // The window's scale changed (the desktop's setting did): reload the pictures for
    // ScaleFactor() and redo what was made from them. By default the window is drawn again.
    virtual void OnScaleChanged();

    // Makes the window see-through and click-through where picture has alpha 0: with a
    // compositor by per-pixel alpha, without one by a shape. picture may carry a device scale
    // (a 2x picture): the shape is measured in window pixels, each kept where any of its
    // device pixels is drawn. Call before the window is first shown; the window must then
    // paint picture's alpha as it is (CMyMemDC does). A window realized earlier must have
    // called PrepareSeeThrough before it was realized.
    void ApplyTransparency(cairo_surface_t* picture);
    // The first half of ApplyTransparency, for a window that is realized before its picture's
    // shape is worked out: with a compositor, the visual with an alpha channel.
    void PrepareSeeThrough();
    // Whether the screen composites windows (per-pixel and whole-window alpha work).
    bool IsComposited() const;

    void SetDragAnywhere(bool drag) { m_dragAnywhere = drag; }

private:
    void Paint(GtkWidget* widget, cairo_t* cr);
    // The caption-less top-level window both kinds start from.
    void MakeWindow();
    void Connect();

    // The connections go before the window: nothing reaches this object once it is going.
    ui::WidgetPtr m_window;
    GtkWidget* m_fixed = nullptr;  // the window's child
    std::vector<platform::SignalConnection> m_signals;
    platform::GMainLoopPtr m_loop;
    int m_result = 0;
    bool m_dragAnywhere = false;
};
