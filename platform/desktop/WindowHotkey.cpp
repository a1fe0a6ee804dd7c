/*
 * Runs a handler when one key combination is pressed while a GTK window has focus. The constructor
 * hooks the window's key press, key release and focus-out signals, and Set resolves the
 * combination against the X display. OnPress claims matching presses, and OnRelease claims the
 * release, with m_down linking the two.
 */
#include "platform/desktop/WindowHotkey.h"

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

#include <utility>

namespace platform {

WindowHotkey::WindowHotkey(GtkWindow* window, Handler handler) : m_handler(std::move(handler)) {
    // Connected after the window's own key handler, which passes the keys of an embedded
    // window on: this one sees them too.
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventKey*)>(
        window, "key-press-event", FALSE,
        [this](GtkWidget*, GdkEventKey* event) { return OnPress(*event) ? TRUE : FALSE; }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventKey*)>(
        window, "key-release-event", FALSE,
        [this](GtkWidget*, GdkEventKey* event) { return OnRelease(*event) ? TRUE : FALSE; }));
    // A release while another window has the focus never comes here.
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventFocus*)>(
        window, "focus-out-event", FALSE, [this](GtkWidget*, GdkEventFocus*) {
            m_down = false;
            m_repeat.Released();
            return FALSE;
        }));
}

bool WindowHotkey::Set(unsigned modifiers, unsigned virtualKey) {
    // Cleared first, so any failure below leaves nothing watched and no press half-tracked.
    m_keys.reset();
    m_down = false;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    unsigned delay = 0;
    unsigned interval = 0;
    // If the rate cannot be read, the timing already held stays, which is the server defaults at
    // first.
    if (XkbGetAutoRepeatRate(xdisplay, XkbUseCoreKbd, &delay, &interval)) {
        m_repeat = KeyRepeat(std::chrono::milliseconds(delay), std::chrono::milliseconds(interval));
    }
    m_keys = ResolveKeyCombination(xdisplay, modifiers, virtualKey);
    return m_keys.has_value();
}

bool WindowHotkey::OnPress(const GdkEventKey& event) {
    // Returning false passes every other key, and this key with other modifiers, on to the
    // window's other handlers.
    if (!m_keys || !m_keys->Matches(event.hardware_keycode, event.state)) {
        return false;
    }
    m_down = true;
    // Auto-repeat presses are still claimed, so the window never sees them, but they call nothing.
    if (m_repeat.IsRepeat(event.time)) {
        return true;
    }
    // A copy: the handler may replace it.
    Handler called = m_handler;
    if (called) {
        called();
    }
    return true;
}

bool WindowHotkey::OnRelease(const GdkEventKey& event) {
    // Only the key code is checked because the modifiers may come up first. m_down keeps a release
    // whose press went elsewhere from being taken.
    if (!m_keys || event.hardware_keycode != m_keys->keyCode || !m_down) {
        return false;
    }
    m_down = false;
    m_repeat.Released();
    return true;
}

}  // namespace platform
