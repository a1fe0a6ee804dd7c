#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/XWindowId.h"

namespace platform {

// Watches whether an X window, usually another process's, still exists, and reports when it is
// gone: destroyed, or taken away with its process's connection when that process ended in
// whatever way. The looking happens on a thread of its own with a connection of its own, so a
// busy or nested main loop does not delay it and no X error reaches this process's toolkit.
class WindowWatch {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{1000};

    // Looks at window xid now, whenever the display sends news of it, and at least every
    // interval (a destroyed window is noticed at once). The first time it is not there, or has
    // been destroyed since the watch began (its id may name another window by then), or the
    // display cannot be reached (which takes the window with it), onGone is queued to run once
    // on the main thread and the watch stops. Connects to the display before it returns: the
    // toolkit's display when there is one, else $DISPLAY. Call on the main thread.
    //
    // With endProcessAfter, the watch's own thread then ends the whole process with exit code 0
    // that long after queueing onGone, whether or not the main thread ever ran it: a process
    // whose main thread hangs still ends. From the moment the window is found gone this cannot
    // be called off, not by the watch's destruction either; a process that ends sooner on its
    // own keeps its own ending.
    WindowWatch(XWindowId xid, std::function<void()> onGone,
                std::chrono::milliseconds interval = kDefaultInterval,
                std::optional<std::chrono::milliseconds> endProcessAfter = std::nullopt);
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    // Stops the watch without waiting for the next look; onGone does not run after this, even
    // when the window went a moment before (the process's end, once due, still comes). Call on
    // the main thread; onGone may call it.
    ~WindowWatch();

private:
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

}  // namespace platform
