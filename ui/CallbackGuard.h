#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace ui {

// Runs body inside a GTK callback: an exception must never unwind through GTK's C frames,
// so it is logged and fallback is returned instead.
template <typename Result, typename Body>
Result GuardCallback(Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        g_critical("unexpected error in a window callback: %s", error.what());
    } catch (...) {
        g_critical("unexpected error in a window callback");
    }
    return fallback;
}

}  // namespace ui
