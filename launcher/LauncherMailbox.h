#pragma once

#include <functional>
#include <memory>

#include "platform/XWindowId.h"
#include "ui/WidgetPtr.h"

namespace platform {
class WindowMessageReceiver;
}

// A hidden window of the launcher that lives for the whole of its run, the login included: the
// one address at which a later start of the program asks it to show itself.
class LauncherMailbox {
public:
    // onShowRequest runs on the main thread for each request that arrives.
    explicit LauncherMailbox(std::function<void()> onShowRequest);
    LauncherMailbox(const LauncherMailbox&) = delete;
    LauncherMailbox& operator=(const LauncherMailbox&) = delete;
    ~LauncherMailbox();

    // Where requests reach this launcher; none on a display that is not X11.
    platform::XWindowId Address() const;

private:
    // The receiver goes before its window.
    ui::WidgetPtr m_window;
    std::unique_ptr<platform::WindowMessageReceiver> m_receiver;
};
