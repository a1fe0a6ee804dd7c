/*
 * Checks IsGameAddress. It is true when play_gamecode appears anywhere in the text, whether in the
 * host, the path or the query, matched case-sensitively and with the underscore exactly.
 */
#include <gtest/gtest.h>

#include "login/GameAddress.h"

namespace {

TEST(GameAddressTest, TheWordAnywhereInTheAddressAndOnlyInSmallLetters) {
    const struct {
        const char* url;
        bool game;
    } cases[] = {
        {"http://h/game/play_gamecode.php?token=1&svname=%E9%9D%92", true},
        {"http://h/x?next=play_gamecode", true},
        {"http://play_gamecode.example/", true},
        {"play_gamecode", true},
        {"http://h/game/PLAY_GAMECODE.php", false},
        {"http://h/game/play-gamecode.php", false},
        {"http://h/client/gamecode/qv/skin/as/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsGameAddress(c.url), c.game) << c.url;
    }
}

}  // namespace
