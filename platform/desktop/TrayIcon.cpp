#include "platform/desktop/TrayIcon.h"

#include <gio/gio.h>

#include <optional>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/MainLoop.h"
#include "platform/TrayKind.h"
#include "platform/desktop/BusSubscription.h"
#include "platform/desktop/Pixbuf.h"
#include "platform/desktop/StatusNotifierItem.h"
#include "platform/desktop/TrayIconContent.h"
#include "platform/desktop/XEmbedTrayIcon.h"

namespace platform {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A watcher answers at once; one that does not is taken at its word of being there, rather
// than leaving the player without an icon for long.
constexpr int kHostQuestionTimeoutMs = 3000;

}  // namespace

// Follows the desktop: a panel item while a StatusNotifierWatcher is on the session bus and
// does not say that no panel shows items, the XEmbed icon otherwise. The watcher may come, go
// or restart while the launcher runs (a panel restarting); the icon follows.
struct TrayIcon::Icon {
    TrayIconContent content;
    std::unique_ptr<TrayIconOfKind> shown;
    std::optional<TrayKind> kind;
    bool removed = false;

    guint watchId = 0;
    GObjectPtr<GDBusConnection> bus;
    std::string watcherOwner;  // the watcher's unique name, whose signals count
    BusSubscription watcherSignals;
    GObjectPtr<GCancellable> asking;  // the question whether a panel shows items
    SourceId fallback;                // to the XEmbed icon after the watcher refused the item

    ~Icon() {
        StopWatching();
        fallback.Reset();
        shown.reset();
    }

    void Watch() {
        watchId = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                   &OnWatcherAppeared, &OnWatcherVanished, this, nullptr);
    }

    void StopWatching() {
        if (watchId != 0) {
            g_bus_unwatch_name(watchId);
            watchId = 0;
        }
        ForgetWatcher();
    }

    void ForgetWatcher() {
        if (asking) {
            g_cancellable_cancel(asking.get());
            asking.reset();
        }
        watcherSignals.Reset();
        watcherOwner.clear();
    }

    static void OnWatcherAppeared(GDBusConnection* connection, const char*, const char* owner,
                                  gpointer self) {
        GuardCallback([&] { static_cast<Icon*>(self)->WatcherAppeared(connection, owner); });
    }
    static void OnWatcherVanished(GDBusConnection*, const char*, gpointer self) {
        GuardCallback([&] { static_cast<Icon*>(self)->WatcherVanished(); });
    }

    // Also between two watchers: the new one is told of here after the old one went, and gets
    // the item anew.
    void WatcherVanished() {
        ForgetWatcher();
        Use(TrayKind::XEmbed);
    }

    void WatcherAppeared(GDBusConnection* connection, const std::string& owner) {
        ForgetWatcher();
        bus = GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(connection)));
        watcherOwner = owner;
        // By its unique name: the signals carry that as their sender.
        watcherSignals = BusSubscription(
            bus.get(), g_dbus_connection_signal_subscribe(
                           bus.get(), owner.c_str(), kWatcherName, nullptr, kWatcherPath, nullptr,
                           G_DBUS_SIGNAL_FLAGS_NONE, &OnWatcherSignal, this, nullptr));
        AskForPanel();
    }

    static void OnWatcherSignal(GDBusConnection*, const char*, const char*, const char*,
                                const char* signal, GVariant*, gpointer self) {
        GuardCallback([&] {
            const std::string name = signal;
            if (name == "StatusNotifierHostRegistered" ||
                name == "StatusNotifierHostUnregistered") {
                static_cast<Icon*>(self)->AskForPanel();
            }
        });
    }

    void AskForPanel() {
        if (asking) {
            g_cancellable_cancel(asking.get());
        }
        asking = GObjectPtr<GCancellable>(g_cancellable_new());
        g_dbus_connection_call(
            bus.get(), watcherOwner.c_str(), kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kHostQuestionTimeoutMs, asking.get(),
            &OnPanelAnswer, this);
    }

    static void OnPanelAnswer(GObject* connection, GAsyncResult* result, gpointer self) {
        GError* raw = nullptr;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw);
        const GErrorPtr error(raw);
        const GVariantPtr answer(reply);
        // Cancelled when the watcher went, another question was asked, or the icon went.
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            return;
        }
        std::optional<bool> panel;
        if (answer) {
            GVariant* inner = nullptr;
            g_variant_get(answer.get(), "(v)", &inner);
            const GVariantPtr value(inner);
            if (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) {
                panel = g_variant_get_boolean(value.get()) == TRUE;
            }
        }
        GuardCallback([&] {
            auto* icon = static_cast<Icon*>(self);
            if (!panel) {
                DebugOutput(std::string("the StatusNotifierWatcher did not say whether a panel "
                                        "shows items: ") +
                            (error ? error->message : "no yes or no"));
            }
            icon->Use(ChooseTrayKind(true, panel));
        });
    }

    void Use(TrayKind next) {
        if (removed || (shown && kind == next)) {
            return;
        }
        shown.reset();
        kind = next;
        DebugOutput("tray icon: " + std::string(TrayKindName(next)));
        if (next == TrayKind::XEmbed) {
            shown = std::make_unique<XEmbedTrayIcon>(content);
            return;
        }
        // A refusal of an item before this one no longer counts.
        fallback.Reset();
        shown = std::make_unique<StatusNotifierItem>(bus.get(), content, [this](bool registered) {
            if (!registered) {
                // Not from inside the item's own call.
                fallback = SourceId::Timeout(0, [this] {
                    Use(TrayKind::XEmbed);
                    return false;
                });
            }
        });
    }
};

TrayIcon::TrayIcon(const unsigned char* pngBytes, std::size_t size, const std::string& tip)
    : m_icon(std::make_unique<Icon>()) {
    m_icon->content.picture = DecodePixbuf(pngBytes, size);
    m_icon->content.tip = tip;
    // The kind comes once the session bus has said whether a watcher is there: a moment after
    // the main loop runs, or at once where there is no bus.
    m_icon->Watch();
}

TrayIcon::~TrayIcon() {
    Remove();
}

void TrayIcon::SetActivateHandler(std::function<void()> handler) {
    m_icon->content.onActivate = std::move(handler);
}

void TrayIcon::SetMenu(std::vector<MenuItem> items, int menuOffsetX) {
    m_icon->content.items = std::move(items);
    m_icon->content.menuOffsetX = menuOffsetX;
    if (m_icon->shown) {
        m_icon->shown->MenuChanged();
    }
}

void TrayIcon::Remove() {
    // The kind's icon stays as an object until this goes: this may run from its own menu.
    m_icon->removed = true;
    m_icon->StopWatching();
    m_icon->fallback.Reset();
    if (m_icon->shown) {
        m_icon->shown->Remove();
    }
}

bool TrayIcon::IsShown() const {
    return m_icon->shown && m_icon->shown->IsShown();
}

bool TrayIcon::IsInTray() const {
    return IsShown() && m_icon->shown->IsInTray();
}

}  // namespace platform
