#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The two ways a desktop shows a program's icon in its notification area.
enum class TrayKind {
    // An item the desktop's panel draws itself, found through the StatusNotifierWatcher on the
    // session bus (KDE, GNOME with its usual extension, XFCE, most Wayland panels).
    StatusNotifierItem,
    // A small window the program draws, embedded into an X11 system tray (XEmbed).
    XEmbed,
};

// Which kind to offer. watcherOwned: the watcher's name has an owner on the session bus.
// hostRegistered: its answer whether a panel shows items (IsStatusNotifierHostRegistered),
// nothing when it gave none. A watcher that says no panel shows items leaves the icon to an
// X11 tray, which may be there even so; a watcher that does not say is taken at its word of
// being there.
TrayKind ChooseTrayKind(bool watcherOwned, std::optional<bool> hostRegistered);

// The kind's name for debug lines.
std::string_view TrayKindName(TrayKind kind);

}  // namespace platform
