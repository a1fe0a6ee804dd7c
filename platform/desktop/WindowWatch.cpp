#include "platform/desktop/WindowWatch.h"

#include <gdk/gdk.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "platform/DebugOutput.h"
#include "platform/MainLoop.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

struct XcbDisconnecter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnectionPtr = std::unique_ptr<xcb_connection_t, XcbDisconnecter>;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// The name of the display the toolkit uses; empty for $DISPLAY.
std::string ToolkitDisplayName() {
    GdkDisplay* display = gdk_display_get_default();
    const char* name = display != nullptr ? gdk_display_get_name(display) : nullptr;
    return name != nullptr ? name : "";
}

// Errors arrive with the reply on this connection alone: XSetErrorHandler would be process-wide
// and take the toolkit's handler away. BadWindow is the answer for a window that is gone; a
// connection that broke means the server, and every window on it, is gone too. Any other
// error says nothing, and the next look decides.
bool WindowExists(xcb_connection_t* connection, xcb_window_t window) {
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), &rawError));
    XcbPtr<xcb_generic_error_t> error(rawError);
    if (reply) {
        return true;
    }
    if (error) {
        return error->error_code != XCB_WINDOW;
    }
    return false;
}

// Window ids come back into use as soon as the slot of the client that made them is taken
// again, and a new client makes its windows in the same order: between two looks a window could
// go and another come under its id. With the window's structure events selected, its
// destruction waits in our queue for the next look however soon the id is taken again.
bool Follow(xcb_connection_t* connection, xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    XcbPtr<xcb_generic_error_t> error(xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask)));
    return !error || error->error_code != XCB_WINDOW;
}

// Takes every event that has come; true when the window's destruction is among them.
bool DestructionNoticed(xcb_connection_t* connection, xcb_window_t window) {
    bool destroyed = false;
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
            reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == window) {
            destroyed = true;
        }
    }
    return destroyed;
}

bool IsGone(xcb_connection_t* connection, xcb_window_t window) {
    if (xcb_connection_has_error(connection) != 0) {
        return true;
    }
    // The round trip first: what the server sent before its answer is in our queue after it.
    const bool exists = WindowExists(connection, window);
    return !exists || DestructionNoticed(connection, window);
}

// Wakes the watch's thread when the display sends anything, when its stop is requested, or
// when the interval is up, whichever comes first.
class Wakeup {
public:
    explicit Wakeup(std::stop_token stop)
        : m_stopped(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          m_onStop(std::move(stop), [this] { Signal(); }) {}
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void Wait(xcb_connection_t* connection, std::chrono::milliseconds interval) const {
        std::array<pollfd, 2> watched{{{xcb_get_file_descriptor(connection), POLLIN, 0},
                                       {m_stopped.Get(), POLLIN, 0}}};
        // Without its descriptor (no memory for one) the wait still ends with the interval.
        const nfds_t count = m_stopped.Get() >= 0 ? 2 : 1;
        ::poll(watched.data(), count, static_cast<int>(interval.count()));
    }

private:
    void Signal() const {
        const std::uint64_t one = 1;
        if (m_stopped.Get() >= 0) {
            [[maybe_unused]] const auto written = ::write(m_stopped.Get(), &one, sizeof one);
        }
    }

    UniqueFd m_stopped;
    std::stop_callback<std::function<void()>> m_onStop;  // last: it may signal at once
};

}  // namespace

struct WindowWatch::Watcher {
    // Shared by the watch and the report on its way to the main thread, the only thread that
    // touches it: a watch destroyed before the report runs cancels it.
    struct Report {
        std::function<void()> onGone;
        bool cancelled = false;
    };
    // Whether the thread has committed to ending the process: decided under the lock on both
    // sides, so the destructor either stops the thread before it commits or lets it go.
    struct Ending {
        std::mutex mutex;
        bool stopped = false;
        bool committed = false;
    };
    std::shared_ptr<Report> report;
    std::shared_ptr<Ending> ending = std::make_shared<Ending>();
    std::jthread thread;  // last: it stops and joins before the rest goes

    // followed: the window's structure events are selected, so no destruction after the
    // selection can be missed, however soon its id is taken again.
    static void Watch(std::stop_token stop, XcbConnectionPtr connection, xcb_window_t window,
                      bool followed, std::chrono::milliseconds interval,
                      std::optional<std::chrono::milliseconds> endProcessAfter,
                      std::shared_ptr<Report> report, std::shared_ptr<Ending> ending) {
        const Wakeup wakeup(stop);
        bool gone = !followed;
        while (!stop.stop_requested()) {
            gone = gone || IsGone(connection.get(), window);
            if (gone) {
                if (endProcessAfter && !Commit(*ending)) {
                    return;
                }
                RunOnMainThread([report = std::move(report)] {
                    if (!report->cancelled) {
                        report->cancelled = true;
                        std::function<void()> onGone = std::move(report->onGone);
                        onGone();
                    }
                });
                if (endProcessAfter) {
                    EndProcess(*endProcessAfter);
                }
                return;
            }
            // The destruction event of a followed window wakes the wait at once; the interval
            // bounds it for a window that could not be followed and for a display gone quiet.
            wakeup.Wait(connection.get(), interval);
        }
    }

    static bool Commit(Ending& ending) {
        std::lock_guard lock(ending.mutex);
        ending.committed = !ending.stopped;
        return ending.committed;
    }

    // Touches nothing the main thread might hold or be tearing down (no locks, no stdio, no
    // exit handlers): it may be hung anywhere, or half-way through its own exit.
    [[noreturn]] static void EndProcess(std::chrono::milliseconds delay) {
        std::this_thread::sleep_for(delay);
        ::_exit(0);
    }
};

WindowWatch::WindowWatch(XWindowId xid, std::function<void()> onGone,
                         std::chrono::milliseconds interval,
                         std::optional<std::chrono::milliseconds> endProcessAfter)
    : m_watcher(std::make_unique<Watcher>()) {
    m_watcher->report = std::make_shared<Watcher::Report>();
    m_watcher->report->onGone = std::move(onGone);
    const xcb_window_t window = xid.Value();
    // Connected and following before this returns, so that the window's end is noticed from
    // here on, even when it comes before the thread's first look.
    const std::string displayName = ToolkitDisplayName();
    XcbConnectionPtr connection(
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr));
    const bool reached = xcb_connection_has_error(connection.get()) == 0;
    if (!reached) {
        DebugOutput("window watch: cannot reach the display " + displayName);
    }
    const bool followed = reached && Follow(connection.get(), window);
    m_watcher->thread =
        std::jthread(&Watcher::Watch, std::move(connection), window, followed, interval,
                     endProcessAfter, m_watcher->report, m_watcher->ending);
}

WindowWatch::~WindowWatch() {
    m_watcher->report->cancelled = true;
    bool committed = false;
    {
        std::lock_guard lock(m_watcher->ending->mutex);
        m_watcher->ending->stopped = true;
        committed = m_watcher->ending->committed;
    }
    // A thread that has committed owns only what it was given and ends the process; joining it
    // would hold this thread until then.
    if (committed) {
        m_watcher->thread.detach();
    }
}

}  // namespace platform
