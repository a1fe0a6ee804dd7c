/*
 * Checks platform::AddressForLog against a table. An address with no query or fragment passes
 * unchanged. Otherwise everything from the first "?" or "#" onward becomes one ellipsis, even when
 * nothing follows it.
 */
#include "platform/AddressForLog.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressForLogTest, HidesTheQueryAndTheFragmentBehindAnEllipsis) {
    const struct {
        const char* address;
        const char* shown;
    } rows[] = {
        {"http://h:8/game/play.php", "http://h:8/game/play.php"},
        {"http://h/game/play_gamecode.php?token=abc&svname=%E9%9D%92",
         "http://h/game/play_gamecode.php…"},
        {"http://h/page#token=abc", "http://h/page…"},
        {"http://h/page?token=abc#top", "http://h/page…"},
        // a "?" inside the fragment: the fragment starts first
        {"http://h/page#section?token=abc", "http://h/page…"},
        {"http://h/?", "http://h/…"},
        {"", ""},
    };
    for (const auto& row : rows) {
        // The address is streamed into the failure message, so a failing row names itself.
        EXPECT_EQ(platform::AddressForLog(row.address), row.shown) << row.address;
    }
}

}  // namespace
