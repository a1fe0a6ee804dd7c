#pragma once

#include <glib.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace platform {

// Runs body inside a GTK, GLib or WebKit callback: an exception must never unwind through C
// frames, so it is logged and fallback is returned instead (nothing for a body without result).
template <typename Result, typename Body>
Result GuardCallback(Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        g_critical("unexpected error in a callback: %s", error.what());
    } catch (...) {
        g_critical("unexpected error in a callback");
    }
    return fallback;
}

template <typename Body>
void GuardCallback(Body&& body) noexcept {
    static_assert(std::is_void_v<std::invoke_result_t<Body>>);
    GuardCallback(0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

}  // namespace platform
