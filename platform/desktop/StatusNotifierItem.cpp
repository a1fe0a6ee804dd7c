/*
 * Offers a tray icon on the session bus as a StatusNotifierItem with a dbusmenu menu, and
 * registers it with the StatusNotifierWatcher. The constructor exports the item object and builds
 * the menu server, then owns a bus name unique to the process. Once the name is acquired, the
 * watcher is asked to register it, and its answer, or a lost name, reaches the registered callback
 * through Tell. Property reads are answered from the copied content and from pixmaps made once at
 * construction, and clicks arrive as method calls. Remove, run by the destructor, cancels the
 * registration call and drops the name and the object.
 */
#include "platform/desktop/StatusNotifierItem.h"

#include <unistd.h>

#include <atomic>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/IconPixels.h"

namespace platform {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The icon's own name, for a picture that could not be read.
constexpr const char* kFallbackIconName = "applications-games";

// Only interfaces[0] of this node is registered, so this interface must stay the first one in the
// XML.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Panels draw the icon from 16 to 48 pixels or so and pick the nearest size they are given:
// the picture itself and the smaller sizes, scaled here once rather than by every panel.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48, 64};

// Converts the picture to the ARGB bytes the item carries and appends one (width, height, bytes)
// entry. A picture that ArgbIconPixels returns nothing for, or one that is not 8 bits per sample,
// is skipped.
void AddPixmap(GVariantBuilder* builder, GdkPixbuf* picture) {
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const std::vector<std::uint8_t> argb =
        ArgbIconPixels(gdk_pixbuf_read_pixels(picture), width, height,
                       gdk_pixbuf_get_rowstride(picture), gdk_pixbuf_get_n_channels(picture));
    if (argb.empty() || gdk_pixbuf_get_bits_per_sample(picture) != 8) {
        return;
    }
    // With an element size of 1, the bytes are copied into the new variant, so argb may be freed
    // once this function returns.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(builder, "(ii@ay)", width, height, bytes);
}

// Adds a square scaled copy for each listed size smaller than both sides of the picture, then the
// picture at its own size. For example, a 48 x 48 picture gives 16, 22, 24 and 32, then 48 itself;
// a 20 x 20 picture gives 16, then 20. A null picture gives an empty array.
GVariant* MakePixmaps(GdkPixbuf* picture) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (picture != nullptr) {
        const int width = gdk_pixbuf_get_width(picture);
        const int height = gdk_pixbuf_get_height(picture);
        for (const int size : kPixmapSizes) {
            if (size < width && size < height) {
                GObjectPtr<GdkPixbuf> scaled(
                    gdk_pixbuf_scale_simple(picture, size, size, GDK_INTERP_HYPER));
                if (scaled) {
                    AddPixmap(&builder, scaled.get());
                }
            }
        }
        AddPixmap(&builder, picture);
    }
    // The array is sunk so the item holds its own reference; Property hands out further references
    // with g_variant_ref.
    return g_variant_ref_sink(g_variant_builder_end(&builder));
}

// Returns an empty, floating a(iiay) for the pixmap properties that have no picture.
GVariant* NoPixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// A name of our own on the bus, unique in the process: the watcher finds the item by it.
std::string MakeBusName() {
    // The process id separates names between processes, and the counter separates items within one
    // process. For example, the second item made in process 4242 ends in "-4242-2".
    static std::atomic<int> counter{0};
    return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter);
}

}  // namespace

// The pixmaps are made here once from the picture in content, so the icon shown is always the one
// given at construction.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, const TrayIconContent& content,
                                       std::function<void(bool registered)> registered)
    : m_content(content),
      m_onRegistered(std::move(registered)),
      m_connection(G_DBUS_CONNECTION(g_object_ref(connection))),
      m_interface(g_dbus_node_info_new_for_xml(kItemXml, nullptr)),
      m_pixmaps(MakePixmaps(content.picture.get())),
      m_busName(MakeBusName()),
      m_pending(g_cancellable_new()) {
    // Only method calls and property reads are handled. The null set_property slot leaves every
    // property read-only, as the XML declares.
    static const GDBusInterfaceVTable vtable = {&OnMethodCall, &OnGetProperty, nullptr, {}};
    GError* raw = nullptr;
    m_objectId = g_dbus_connection_register_object(
        m_connection.get(), kItemPath, m_interface->interfaces[0], &vtable, this, nullptr, &raw);
    const GErrorPtr error(raw);
    m_menuServer = GObjectPtr<DbusmenuServer>(dbusmenu_server_new(kMenuPath));
    // The menu is built before the check below, so even an item that failed to register has a menu
    // server with a root.
    MenuChanged();
    // On failure, Tell runs from inside the constructor, so the registered callback is called
    // before the caller has the object.
    if (m_objectId == 0) {
        // A watcher would register an item that answers nothing: not asked at all.
        Tell(false, std::string("the item could not be offered on the bus: ") +
                        (error ? error->message : "?"));
        return;
    }
    // Named on the bus once the object is there: the watcher reads it as soon as it hears.
    m_nameId = g_bus_own_name_on_connection(m_connection.get(), m_busName.c_str(),
                                            G_BUS_NAME_OWNER_FLAGS_NONE, &OnNameAcquired,
                                            &OnNameLost, this, nullptr);
}

// Remove runs first, so no more bus calls reach this object. The menu signal connections go before
// the server and the items they were made on.
StatusNotifierItem::~StatusNotifierItem() {
    Remove();
    m_menuSignals.clear();
    m_menuServer.reset();
    m_menuItems.clear();
}

// Rebuilds the whole menu from m_content.items: a fresh root with one child per item. The old
// signal connections are dropped first, so no old item can run an index once the items have
// changed. m_menuItems keeps the new items alive while the server shows them.
void StatusNotifierItem::MenuChanged() {
    m_menuSignals.clear();
    std::vector<GObjectPtr<DbusmenuMenuitem>> items;
    items.push_back(AdoptObject(dbusmenu_menuitem_new()));
    DbusmenuMenuitem* root = items.front().get();
    for (std::size_t i = 0; i < m_content.items.size(); ++i) {
        GObjectPtr<DbusmenuMenuitem> item = AdoptObject(dbusmenu_menuitem_new());
        dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                       m_content.items[i].text.c_str());
        m_menuSignals.push_back(SignalConnection::Connect<void(DbusmenuMenuitem*, guint)>(
            item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
            [this, i](DbusmenuMenuitem*, guint) { m_content.RunItem(i); }));
        dbusmenu_menuitem_child_append(root, item.get());
        items.push_back(std::move(item));
    }
    // The new root is set while the old items are still held; they are released only by the move
    // below.
    dbusmenu_server_set_root(m_menuServer.get(), root);
    m_menuItems = std::move(items);
}

// Runs once; any later call returns at once. Cancelling m_pending makes a pending
// RegisterStatusNotifierItem reply come back cancelled, and OnRegisterReply ignores that, so no
// reply touches a removed and perhaps destroyed item.
void StatusNotifierItem::Remove() {
    if (m_removed) {
        return;
    }
    m_removed = true;
    m_registered = false;
    g_cancellable_cancel(m_pending.get());
    // Losing the name takes the item off the panel: the watcher follows it.
    if (m_nameId != 0) {
        g_bus_unown_name(m_nameId);
        m_nameId = 0;
    }
    if (m_objectId != 0) {
        g_dbus_connection_unregister_object(m_connection.get(), m_objectId);
        m_objectId = 0;
    }
}

void StatusNotifierItem::OnMethodCall(GDBusConnection*, const char*, const char*, const char*,
                                      const char* method, GVariant* parameters,
                                      GDBusMethodInvocation* invocation, gpointer self) {
    GuardCallback([&] {
        static_cast<StatusNotifierItem*>(self)->HandleMethod(method, parameters, invocation);
    });
}

// Names that are not declared get an UNKNOWN_METHOD error. All four declared methods get an empty
// reply before any action is taken.
void StatusNotifierItem::HandleMethod(const std::string& method, GVariant* parameters,
                                      GDBusMethodInvocation* invocation) {
    if (method != "Activate" && method != "ContextMenu" && method != "SecondaryActivate" &&
        method != "Scroll") {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no method %s", method.c_str());
        return;
    }
    // Answered first: what follows may wait for the player (the exit question), and the panel
    // waits for the answer.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (method == "Activate") {
        m_content.Activate();
    } else if (method == "ContextMenu") {
        gint32 x = 0;
        gint32 y = 0;
        // ContextMenu carries the click's screen coordinates, and the popup is placed at that
        // point.
        g_variant_get(parameters, "(ii)", &x, &y);
        m_popup.PopUp(m_content, TrayPopupMenu::ScreenPoint{x, y});
    }
    // The middle button and the wheel do nothing, as any other button on the icon.
}

GVariant* StatusNotifierItem::OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                            const char* property, GError** error, gpointer self) {
    GVariant* value = GuardCallback<GVariant*>(
        nullptr, [&] { return static_cast<const StatusNotifierItem*>(self)->Property(property); });
    // Any null value, including Property's answer for an unknown name, becomes an UNKNOWN_PROPERTY
    // error for the caller.
    if (value == nullptr) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    }
    return value;
}

// Returns a new floating value or, for IconPixmap, an extra reference to the prebuilt array.
// IconName names the fallback theme icon only when there is no picture, and is empty otherwise, so
// panels draw the pixmaps.
GVariant* StatusNotifierItem::Property(const std::string& name) const {
    const char* tip = m_content.tip.c_str();
    if (name == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (name == "Id") {
        // Id is the program name as GLib knows it, with a fixed default when none has been set.
        const char* program = g_get_prgname();
        return g_variant_new_string(program != nullptr ? program : "orvenna");
    }
    if (name == "Title") {
        return g_variant_new_string(tip);
    }
    if (name == "Status") {
        return g_variant_new_string("Active");
    }
    if (name == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (name == "IconName") {
        return g_variant_new_string(m_content.picture ? "" : kFallbackIconName);
    }
    if (name == "IconPixmap") {
        return g_variant_ref(m_pixmaps.get());
    }
    if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        return NoPixmaps();
    }
    if (name == "ToolTip") {
        // No picture of its own: panels show the item's.
        return g_variant_new("(s@a(iiay)ss)", "", NoPixmaps(), tip, "");
    }
    if (name == "ItemIsMenu") {
        // A left click activates; the menu is the right button's.
        return g_variant_new_boolean(FALSE);
    }
    if (name == "Menu") {
        return g_variant_new_object_path(kMenuPath);
    }
    return nullptr;
}

void StatusNotifierItem::OnNameAcquired(GDBusConnection* connection, const char* name,
                                        gpointer self) {
    // Asks the watcher to register the item under the name just acquired. The call runs through
    // m_pending, so Remove can cancel it.
    auto* item = static_cast<StatusNotifierItem*>(self);
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", name), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, item->m_pending.get(), &OnRegisterReply,
                           self);
}

void StatusNotifierItem::OnNameLost(GDBusConnection*, const char*, gpointer self) {
    GuardCallback([&] {
        auto* item = static_cast<StatusNotifierItem*>(self);
        // The name is reported lost only while the item is still offered; once Remove has run, the
        // loss is not reported.
        if (!item->m_removed) {
            item->Tell(false, "its bus name " + item->m_busName + " was lost");
        }
    });
}

void StatusNotifierItem::OnRegisterReply(GObject* connection, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw);
    const GErrorPtr error(raw);
    // The reply carries nothing that is needed, so it is freed at once. Only success or error
    // decides what Tell reports.
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    // Cancelled only when the item is removed, and perhaps gone.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;
    }
    GuardCallback(
        [&] { static_cast<StatusNotifierItem*>(self)->Tell(!error, error ? error->message : ""); });
}

// Records the state, logs it and calls m_onRegistered through a copy, so the handler may destroy
// the item without ending the function it is running in.
void StatusNotifierItem::Tell(bool registered, const std::string& why) {
    m_registered = registered;
    if (registered) {
        DebugOutput("tray icon registered with the StatusNotifierWatcher as " + m_busName);
    } else {
        DebugOutput("the StatusNotifierWatcher did not take the tray icon: " + why);
    }
    const std::function<void(bool)> handler = m_onRegistered;
    if (handler) {
        handler(registered);
    }
}

}  // namespace platform
