/*
 * Tabulates ChooseTrayKind. A StatusNotifierItem is picked only when the watcher is owned and the
 * host report is not false, so an unknown host report counts as yes. Every other row gets XEmbed.
 * The name text for each kind is checked too.
 */
#include "platform/TrayKind.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::TrayKind;

TEST(TrayKindTest, APanelItemOnlyWhereAWatcherIsThereAndDoesNotSayNoPanelShowsItems) {
    const struct {
        bool watcherOwned;
        std::optional<bool> hostRegistered;
        TrayKind kind;
    } rows[] = {
        {true, true, TrayKind::StatusNotifierItem},
        {true, std::nullopt, TrayKind::StatusNotifierItem},
        {true, false, TrayKind::XEmbed},
        {false, std::nullopt, TrayKind::XEmbed},
        {false, true, TrayKind::XEmbed},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::ChooseTrayKind(row.watcherOwned, row.hostRegistered), row.kind)
            << row.watcherOwned << " " << row.hostRegistered.value_or(-1);
    }
    EXPECT_EQ(platform::TrayKindName(TrayKind::StatusNotifierItem), "StatusNotifierItem");
    EXPECT_EQ(platform::TrayKindName(TrayKind::XEmbed), "XEmbed");
}

}  // namespace
