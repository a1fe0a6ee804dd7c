#pragma once

#include <cstdint>

// The window messages the launcher and the game host exchange (platform/WindowMessageCodec.h is
// their wire form). Plain numbers, so that both sides and the tests agree on them without either
// side's windows.

// Asks the window that gets it to close, as a window manager's close would.
inline constexpr std::uint32_t kWmClose = 16;  // launcher to host, sent
// The host's window is ready: wParam is its X window id.
inline constexpr std::uint32_t kWmGameWndAttach = 3025;  // host to launcher, sent
inline constexpr std::uint32_t kWmGameWndReload = 3026;  // launcher to host, posted
// The launcher has placed the holding area: wParam 1 when it is the whole window.
inline constexpr std::uint32_t kWmGameWndFit = 3027;  // launcher to host, sent
// The game page's engine lives in the host: the launcher asks it to clear its caches (posted),
// and the host posts back when it is done, wParam 1 when they were cleared.
inline constexpr std::uint32_t kWmGameWndClearCache = 3028;    // launcher to host, posted
inline constexpr std::uint32_t kWmGameWndCacheCleared = 3029;  // host to launcher, posted
// The game page entered (wParam 1) or left (wParam 0) its own full screen, which the launcher's
// full screen follows.
inline constexpr std::uint32_t kWmGameWndPageFullScreen = 3030;  // host to launcher, posted
// The launcher left its full screen by its own means: the page leaves its own too.
inline constexpr std::uint32_t kWmGameWndLeavePageFullScreen = 3031;  // launcher to host, posted
// The launcher window's visibility (wParam: a GameWndVisibility), whenever it changes and to a
// host that has just attached. The host stops drawing the page while the window is not shown.
inline constexpr std::uint32_t kWmGameWndVisibility = 3032;  // launcher to host, posted
// The host's screen changed (its scale or its monitors): the launcher sizes the host's window
// anew. After a change of scale the host learns its size in the new window pixels only from a
// size that changes.
inline constexpr std::uint32_t kWmGameWndRescaled = 3033;  // host to launcher, posted

enum class GameWndVisibility : std::int32_t {
    Shown = 0,
    Minimized = 1,
    // Hidden by the boss key, the boss button or the tray menu, also where that hiding is done
    // as a minimise (no tray shows the icon): the player wants the game out of sight and
    // silent.
    HiddenByBoss = 2,
};
