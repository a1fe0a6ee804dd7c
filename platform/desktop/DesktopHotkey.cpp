/*
 * Builds one desktop-wide hotkey out of a key grab and, on a Wayland session, a desktop portal
 * shortcut. The constructor takes the grab first and then asks the portal. The portal's bound
 * handler gives the grab back, and its failed handler takes it again. The grab's handler and the
 * portal's activated handler both call the same pressed callback. m_grabbed is the state all of
 * these share: it tells whether the grab holds the key right now.
 */
#include "platform/desktop/DesktopHotkey.h"

#include <gdk/gdkx.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/DebugOutput.h"
#include "platform/DesktopSession.h"
#include "platform/ShortcutTrigger.h"
#include "platform/desktop/GlobalHotkeys.h"
#include "platform/desktop/PortalShortcut.h"

namespace platform {
namespace {

// The single id this object registers with GlobalHotkeys; Grab and the bound handler must use the
// same one.
constexpr int kGrabId = 1;

// The portal's name for an X11 window: "x11:" and its XID in hexadecimal; empty without one.
std::string PortalWindowName(GtkWindow* window) {
    if (window == nullptr) {
        return {};
    }
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) {
        return {};
    }
    // 32 bytes hold "x11:", up to 16 hex digits of a 64-bit XID, and the terminator.
    char name[32];
    std::snprintf(name, sizeof name, "x11:%lx", gdk_x11_window_get_xid(gdkWindow));
    return name;
}

}  // namespace

DesktopHotkey::DesktopHotkey(Key key, GtkWindow* parent, std::function<void()> pressed)
    : m_key(std::move(key)),
      m_pressed(std::move(pressed)),
      m_grabs(std::make_unique<GlobalHotkeys>()) {
    // The id is ignored because only kGrabId is ever registered here.
    m_grabs->SetHandler([this](int) { m_pressed(); });
    // Taken before the session check, so the key works while the portal answers, and for good if
    // it never binds.
    Grab();
    if (!InWaylandSession()) {
        Log("key grab (an X11 session)");
        return;
    }
    const std::optional<std::string> trigger = ShortcutTrigger(m_key.modifiers, m_key.virtualKey);
    if (!trigger) {
        Log("key grab (a Wayland session, but no key to offer the desktop portal)");
        return;
    }
    DebugOutput("hotkey " + m_key.name + ": asking the desktop portal for the global shortcut " +
                *trigger + " (a Wayland session); the key grab holds meanwhile");
    m_portal = std::make_unique<PortalShortcut>(
        PortalShortcut::Shortcut{m_key.name, m_key.description, *trigger}, PortalWindowName(parent),
        PortalShortcut::Handlers{
            .bound =
                [this, trigger = *trigger](const std::string& triggerDescription) {
                    // The grab goes only once the desktop has bound the shortcut, so that a press
                    // is not reported twice.
                    if (m_grabbed) {
                        m_grabs->Unregister(kGrabId);
                        m_grabbed = false;
                    }
                    Log("the desktop portal's global shortcut " + trigger +
                        " (a Wayland session; the desktop bound it" +
                        (triggerDescription.empty() ? "" : " as " + triggerDescription) + ")");
                },
            .failed =
                [this](const std::string& reason) {
                    // Grab does nothing while the grab already holds, so a failure before binding
                    // keeps the existing grab.
                    Grab();
                    Log("key grab (a Wayland session, but " + reason + ")");
                },
            .activated = [this] { m_pressed(); },
        });
}

DesktopHotkey::~DesktopHotkey() = default;

void DesktopHotkey::Grab() {
    if (!m_grabbed) {
        // Register is false when another program holds the key; m_grabbed then stays false, and a
        // later Grab tries again.
        m_grabbed = m_grabs->Register(kGrabId, m_key.modifiers, m_key.virtualKey);
    }
}

void DesktopHotkey::Log(const std::string& what) const {
    DebugOutput("hotkey " + m_key.name + ": " + what);
}

}  // namespace platform
