#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace platform {

// Runs body inside a GTK, GLib or WebKit callback: an exception must never unwind through GTK's C
// frames, so it is logged and fallback is returned instead.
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

}  // namespace platform
