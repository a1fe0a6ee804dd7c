#pragma once

#include "platform/desktop/TrayIconContent.h"
#include "platform/desktop/TrayPopupMenu.h"

namespace platform {

// The icon as a small window of ours that an X11 system tray embeds (XEmbed): a left click
// activates, the right button opens our own menu at the pointer.
class XEmbedTrayIcon : public TrayIconOfKind {
public:
    explicit XEmbedTrayIcon(const TrayIconContent& content);
    ~XEmbedTrayIcon() override;

    void Remove() override;
    bool IsShown() const override;
    bool IsInTray() const override;

private:
    const TrayIconContent& m_content;
    GObjectPtr<GtkStatusIcon> m_status;
    std::vector<SignalConnection> m_signals;
    TrayPopupMenu m_menu;
};

}  // namespace platform
