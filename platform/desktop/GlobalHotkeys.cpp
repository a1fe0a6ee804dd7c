#include "platform/desktop/GlobalHotkeys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/VirtualKeys.h"

namespace platform {
namespace {

// A virtual-key code and the keysyms it stands for, as a US keyboard labels its keys; the first
// one the keyboard has wins. The grab is on the key, so every symbol the key carries counts.
struct KeyKeysyms {
    unsigned virtualKey;
    std::array<KeySym, 2> keysyms;  // NoSymbol where there is no second one
};

constexpr KeyKeysyms kKeysyms[] = {
    {vk::kShift, {XK_Shift_L}},
    {vk::kControl, {XK_Control_L}},
    {vk::kAlt, {XK_Alt_L}},
    {vk::kSpace, {XK_space}},
    {vk::kPageUp, {XK_Prior}},
    {vk::kPageDown, {XK_Next}},
    {vk::kEnd, {XK_End}},
    {vk::kHome, {XK_Home}},
    {vk::kLeft, {XK_Left}},
    {vk::kUp, {XK_Up}},
    {vk::kRight, {XK_Right}},
    {vk::kDown, {XK_Down}},
    {vk::kInsert, {XK_Insert}},
    {vk::kDelete, {XK_Delete}},
    {vk::kMultiply, {XK_KP_Multiply}},
    {vk::kAdd, {XK_KP_Add}},
    {vk::kSubtract, {XK_KP_Subtract}},
    // The number pad's "Del ." key: KP_Delete without Num Lock, KP_Decimal (or a comma) with it.
    // KP_Decimal alone is also the first symbol of a key few keyboards have (the evdev key 129),
    // which the search would find first.
    {vk::kDecimal, {XK_KP_Delete, XK_KP_Decimal}},
    {vk::kDivide, {XK_KP_Divide}},
    {vk::kSemicolon, {XK_semicolon}},
    {vk::kEquals, {XK_equal}},
    {vk::kComma, {XK_comma}},
    {vk::kMinus, {XK_minus}},
    {vk::kPeriod, {XK_period}},
    {vk::kSlash, {XK_slash}},
    {vk::kGrave, {XK_grave}},
    {vk::kBracketLeft, {XK_bracketleft}},
    {vk::kBackslash, {XK_backslash}},
    {vk::kBracketRight, {XK_bracketright}},
    {vk::kApostrophe, {XK_apostrophe}},
};

// A run of codes whose keysyms run on in the same order.
struct KeyRun {
    unsigned first;
    unsigned last;
    KeySym firstKeysym;
};

constexpr KeyRun kKeyRuns[] = {
    {vk::kA, vk::kZ, XK_a},
    {vk::k0, vk::k9, XK_0},
    {vk::kF1, vk::kF12, XK_F1},
    {vk::kNumPad0, vk::kNumPad9, XK_KP_0},
};

std::vector<KeySym> KeysymsOf(unsigned virtualKey) {
    for (const KeyRun& run : kKeyRuns) {
        if (virtualKey >= run.first && virtualKey <= run.last) {
            return {run.firstKeysym + (virtualKey - run.first)};
        }
    }
    const auto* found = std::ranges::find(kKeysyms, virtualKey, &KeyKeysyms::virtualKey);
    if (found == std::end(kKeysyms)) {
        return {};
    }
    std::vector<KeySym> keysyms;
    for (const KeySym keysym : found->keysyms) {
        if (keysym != NoSymbol) {
            keysyms.push_back(keysym);
        }
    }
    return keysyms;
}

// 0 when the keyboard has no key for it.
KeyCode KeyCodeOf(Display* display, unsigned virtualKey) {
    for (const KeySym keysym : KeysymsOf(virtualKey)) {
        if (const KeyCode keyCode = XKeysymToKeycode(display, keysym); keyCode != 0) {
            return keyCode;
        }
    }
    return 0;
}

std::optional<unsigned> XModifiersOf(unsigned modifiers) {
    if ((modifiers & ~(kHotkeyModAlt | kHotkeyModControl | kHotkeyModShift)) != 0) {
        return std::nullopt;
    }
    unsigned mask = 0;
    mask |= (modifiers & kHotkeyModAlt) != 0 ? Mod1Mask : 0;
    mask |= (modifiers & kHotkeyModControl) != 0 ? ControlMask : 0;
    mask |= (modifiers & kHotkeyModShift) != 0 ? ShiftMask : 0;
    return mask;
}

struct ModifierMapDeleter {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};

// Num Lock is a modifier like Shift, on whichever of Mod1 to Mod5 the keyboard puts it; 0 when
// the keyboard has none.
unsigned NumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (numLock == 0) {
        return 0;
    }
    std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display));
    if (!map) {
        return 0;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) {
                return 1u << modifier;
            }
        }
    }
    return 0;
}

constexpr unsigned kModifierMasks =
    ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

struct Grab {
    KeyCode keyCode = 0;
    unsigned modifiers = 0;    // X modifier mask
    unsigned numLockMask = 0;  // as the keyboard had it when the key was taken
    std::vector<unsigned> heldMasks;

    bool Matches(const XKeyEvent& key) const {
        return key.keycode == keyCode && (key.state & kModifierMasks & ~numLockMask) == modifiers;
    }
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
            XUngrabKey(XDisplay(), grab.keyCode, mask, RootXid());
        }
        // Given back now, not when the main loop next flushes: another program may be
        // waiting to take the key.
        XFlush(XDisplay());
    }

    // Each variant on its own: the error says which one another program holds, and the ones
    // taken before it are given back.
    bool Take(Grab& grab) {
        const unsigned lockVariants[] = {0, LockMask, grab.numLockMask,
                                         LockMask | grab.numLockMask};
        for (const unsigned variant : lockVariants) {
            const unsigned mask = grab.modifiers | variant;
            if (std::find(grab.heldMasks.begin(), grab.heldMasks.end(), mask) !=
                grab.heldMasks.end()) {
                continue;  // no Num Lock on this keyboard
            }
            gdk_x11_display_error_trap_push(display);
            XGrabKey(XDisplay(), grab.keyCode, mask, RootXid(), False, GrabModeAsync,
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
            if (grab.keyCode == keyCode) {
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
    const auto xModifiers = XModifiersOf(modifiers);
    const KeyCode keyCode = KeyCodeOf(m_grabs->XDisplay(), virtualKey);
    if (!xModifiers || keyCode == 0) {
        DebugOutput("hotkey " + std::to_string(id) + ": no such key");
        return false;
    }
    Grab grab{keyCode, *xModifiers, NumLockMask(m_grabs->XDisplay()), {}};
    for (const auto& [otherId, other] : m_grabs->byId) {
        // The X server would let us take it twice, and the first to give it back would take
        // it from the other.
        if (other.keyCode == grab.keyCode && other.modifiers == grab.modifiers) {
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
