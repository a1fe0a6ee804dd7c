/*
 * Turns the tray probe's two answers into one TrayKind, and names each kind.
 */
#include "platform/TrayKind.h"

namespace platform {

TrayKind ChooseTrayKind(bool watcherOwned, std::optional<bool> hostRegistered) {
    // value_or(true): a missing host answer counts as a registered host.
    return watcherOwned && hostRegistered.value_or(true) ? TrayKind::StatusNotifierItem
                                                         : TrayKind::XEmbed;
}

std::string_view TrayKindName(TrayKind kind) {
    return kind == TrayKind::StatusNotifierItem ? "StatusNotifierItem" : "XEmbed";
}

}  // namespace platform
