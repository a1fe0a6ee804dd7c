#include "platform/desktop/GlobalHotkeys.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/desktop/KeyCombination.h"

namespace platform {
namespace {

struct Grab {
    KeyCombination keys;
    std::vector<unsigned> heldMasks;

    bool Matches(const XKeyEvent& key) const { return keys.Matches(key.keycode, key.state); }
};

}  // namespace

struct GlobalHotkeys::Grabs {
    GdkDisplay* display = nullptr;  // null without an X display: nothing can be taken
    GObjectPtr<GdkWindow> root;
    std::map<int, Grab> byId;
    Handler handler;
    // Keys of ours that are down, and whether their auto-repeat was noted yet.
    std::map<KeyCode, bool> down;
    // The last release of a key of ours: a client without detectable auto-repeat gets each
    // repeat as a release and a press with the same time.
    KeyCode releasedKey = 0;
    Time releasedAt = CurrentTime;

    Display* XDisplay() const { return gdk_x11_display_get_xdisplay(display); }
    Window RootXid() const { return gdk_x11_window_get_xid(root.get()); }

    void Ungrab(const Grab& grab) {
        for (const unsigned mask : grab.heldMasks) {
            XUngrabKey(XDisplay(), grab.keys.keyCode, mask, RootXid());
        }
        // Given back now, not when the main loop next flushes: another program may be
        // waiting to take the key.
        XFlush(XDisplay());
    }

    // Each variant on its own: the error says which one another program holds, and the ones
    // taken before it are given back.
    bool Take(Grab& grab) {
        const unsigned lockVariants[] = {0, LockMask, grab.keys.numLockMask,
                                         LockMask | grab.keys.numLockMask};
        for (const unsigned variant : lockVariants) {
            const unsigned mask = grab.keys.modifiers | variant;
            if (std::find(grab.heldMasks.begin(), grab.heldMasks.end(), mask) !=
                grab.heldMasks.end()) {
                continue;  // no Num Lock on this keyboard
            }
            gdk_x11_display_error_trap_push(display);
            XGrabKey(XDisplay(), grab.keys.keyCode, mask, RootXid(), False, GrabModeAsync,
                     GrabModeAsync);
            if (gdk_x11_display_error_trap_pop(display) != 0) {
                Ungrab(grab);
                grab.heldMasks.clear();
                return false;
            }
            grab.heldMasks.push_back(mask);
        }
        return true;
    }

    // The id whose combination the event is, if any.
    std::optional<int> IdOf(const XKeyEvent& key) const {
        for (const auto& [id, grab] : byId) {
            if (grab.Matches(key)) {
                return id;
            }
        }
        return std::nullopt;
    }

    bool IsOurKey(KeyCode keyCode) const {
        for (const auto& [id, grab] : byId) {
            if (grab.keys.keyCode == keyCode) {
                return true;
            }
        }
        return false;
    }

    GdkFilterReturn Pressed(const XKeyEvent& key) {
        const auto id = IdOf(key);
        if (!id) {
            return GDK_FILTER_CONTINUE;
        }
        const auto keyCode = static_cast<KeyCode>(key.keycode);
        const bool repeat =
            down.contains(keyCode) || (keyCode == releasedKey && key.time == releasedAt);
        const bool repeatNoted = down[keyCode];
        down[keyCode] = repeat;
        if (repeat) {
            if (!repeatNoted) {
                DebugOutput("hotkey " + std::to_string(*id) + " held down: auto-repeat ignored");
            }
            return GDK_FILTER_REMOVE;
        }
        // A copy: the handler may replace it or destroy this object.
        Handler called = handler;
        if (called) {
            GuardCallback([&] { called(*id); });
        }
        return GDK_FILTER_REMOVE;
    }

    GdkFilterReturn Released(const XKeyEvent& key) {
        const auto keyCode = static_cast<KeyCode>(key.keycode);
        if (down.erase(keyCode) == 0 && !IsOurKey(keyCode)) {
            return GDK_FILTER_CONTINUE;
        }
        releasedKey = keyCode;
        releasedAt = key.time;
        return GDK_FILTER_REMOVE;
    }

    static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        return GuardCallback(GDK_FILTER_CONTINUE, [&] {
            auto* self = static_cast<Grabs*>(data);
            const auto& event = *static_cast<const XEvent*>(native);
            if (event.type == KeyPress) {
                return self->Pressed(event.xkey);
            }
            if (event.type == KeyRelease) {
                return self->Released(event.xkey);
            }
            return GDK_FILTER_CONTINUE;
        });
    }
};

GlobalHotkeys::GlobalHotkeys() : m_grabs(std::make_unique<Grabs>()) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        DebugOutput("hotkeys: no X display, so no system-wide keys");
        return;
    }
    m_grabs->display = display;
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    m_grabs->root.reset(GDK_WINDOW(g_object_ref(root)));
    gdk_window_add_filter(root, &Grabs::Filter, m_grabs.get());
}

GlobalHotkeys::~GlobalHotkeys() {
    if (m_grabs->display == nullptr) {
        return;
    }
    for (const auto& [id, grab] : m_grabs->byId) {
        m_grabs->Ungrab(grab);
    }
    gdk_window_remove_filter(m_grabs->root.get(), &Grabs::Filter, m_grabs.get());
}

bool GlobalHotkeys::Register(int id, unsigned modifiers, unsigned virtualKey) {
    Unregister(id);
    if (m_grabs->display == nullptr) {
        return false;
    }
    const auto keys = ResolveKeyCombination(m_grabs->XDisplay(), modifiers, virtualKey);
    if (!keys) {
        DebugOutput("hotkey " + std::to_string(id) + ": no such key");
        return false;
    }
    Grab grab{*keys, {}};
    for (const auto& [otherId, other] : m_grabs->byId) {
        // The X server would let us take it twice, and the first to give it back would take
        // it from the other.
        if (other.keys.keyCode == grab.keys.keyCode &&
            other.keys.modifiers == grab.keys.modifiers) {
            DebugOutput("hotkey " + std::to_string(id) + ": already hotkey " +
                        std::to_string(otherId));
            return false;
        }
    }
    if (!m_grabs->Take(grab)) {
        DebugOutput("hotkey " + std::to_string(id) + ": another program holds the key");
        return false;
    }
    m_grabs->byId.emplace(id, std::move(grab));
    return true;
}

void GlobalHotkeys::Unregister(int id) {
    const auto found = m_grabs->byId.find(id);
    if (found == m_grabs->byId.end()) {
        return;
    }
    m_grabs->Ungrab(found->second);
    m_grabs->byId.erase(found);
}

void GlobalHotkeys::SetHandler(Handler handler) {
    m_grabs->handler = std::move(handler);
}

}  // namespace platform
