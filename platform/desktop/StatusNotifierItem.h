#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/GLibHandles.h"
#include "platform/SignalConnection.h"
#include "platform/desktop/TrayIconContent.h"
#include "platform/desktop/TrayPopupMenu.h"

namespace platform {

// The icon as an item that the desktop's panel draws itself: an org.kde.StatusNotifierItem
// object on the session bus, registered with the panel's StatusNotifierWatcher. The panel
// reads its picture (IconPixmap), title and tooltip, and calls Activate on a left click. The
// menu is exported over the bus (com.canonical.dbusmenu) and the panel shows it where it
// likes; a panel that asks the item to show its menu itself (ContextMenu) gets our own popup
// at the place it names, moved sideways as the content says.
class StatusNotifierItem : public TrayIconOfKind {
public:
    // Offers the item on connection, whose StatusNotifierWatcher is asked to take it;
    // registered is told whether it did (again false when the item loses its bus name later,
    // and false from inside this constructor when the item cannot be offered at all). It may
    // not destroy this object from inside the call.
    StatusNotifierItem(GDBusConnection* connection, const TrayIconContent& content,
                       std::function<void(bool registered)> registered);
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
    ~StatusNotifierItem() override;

    void MenuChanged() override;
    void Remove() override;
    bool IsShown() const override { return !m_removed; }
    bool IsInTray() const override { return !m_removed && m_registered; }

private:
    struct NodeInfoDeleter {
        void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
    };

    static void OnMethodCall(GDBusConnection*, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const char* sender, const char* path,
                                   const char* interface, const char* property, GError** error,
                                   gpointer self);
    static void OnNameAcquired(GDBusConnection*, const char* name, gpointer self);
    static void OnNameLost(GDBusConnection*, const char* name, gpointer self);
    static void OnRegisterReply(GObject* connection, GAsyncResult* result, gpointer self);

    void HandleMethod(const std::string& method, GVariant* parameters,
                      GDBusMethodInvocation* invocation);
    GVariant* Property(const std::string& name) const;
    void Tell(bool registered, const std::string& why);

    const TrayIconContent& m_content;
    std::function<void(bool)> m_onRegistered;
    GObjectPtr<GDBusConnection> m_connection;
    std::unique_ptr<GDBusNodeInfo, NodeInfoDeleter> m_interface;
    GVariantPtr m_pixmaps;  // the picture at the sizes panels use, made once
    std::string m_busName;
    guint m_objectId = 0;
    guint m_nameId = 0;
    GObjectPtr<GCancellable> m_pending;  // the registration's call, cancelled when removed
    GObjectPtr<DbusmenuServer> m_menuServer;
    std::vector<GObjectPtr<DbusmenuMenuitem>> m_menuItems;  // the root first
    std::vector<SignalConnection> m_menuSignals;
    TrayPopupMenu m_popup;
    bool m_registered = false;
    bool m_removed = false;
};

}  // namespace platform
