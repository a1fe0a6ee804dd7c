#include "launcher/LauncherMailbox.h"

#include "launcher/LauncherMessages.h"
#include "platform/desktop/WindowMessages.h"

LauncherMailbox::LauncherMailbox(std::function<void()> onShowRequest)
    // A pop-up window is never managed: realized and never mapped, it stays out of every
    // window list and taskbar.
    : m_window(ui::AdoptWidget(gtk_window_new(GTK_WINDOW_POPUP))),
      m_receiver(std::make_unique<platform::WindowMessageReceiver>(m_window.get())) {
    m_receiver->SetHandler([onShowRequest = std::move(onShowRequest)](
                               const platform::WindowMessage& message) -> std::int32_t {
        if (message.message != kWmLauncherShow) {
            return 0;
        }
        onShowRequest();
        return 1;
    });
}

LauncherMailbox::~LauncherMailbox() {
    m_receiver.reset();
}

platform::XWindowId LauncherMailbox::Address() const {
    return platform::XidOf(m_window.get());
}
