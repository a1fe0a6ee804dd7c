#include <gtest/gtest.h>

#include <string>

#include "launcher/ServerName.h"

namespace {

TEST(ServerNameTest, TakesTheDecodedSvnameParameter) {
    const struct {
        const char* gameUrl;
        const char* serverName;
    } cases[] = {
        // the address the local site hands over after sign-in
        {"http://127.0.0.1:28114/game/play_gamecode.php?token=abc&svname="
         "%E9%9D%92%E9%BE%99%E4%B8%80%E5%8C%BA",
         "青龙一区"},
        // a "/" after the name ends it; without one, everything after it stays
        {"http://h/play_gamecode?svname=S1/further/on", "S1"},
        {"http://h/play_gamecode?svname=%E5%8C%97&next=/x", "北&next="},
        {"http://h/play_gamecode?svname=S1&x=2", "S1&x=2"},
        {"http://h/play_gamecode?svname=/S1", ""},
        // escapes are decoded before the search, so an escaped "/" or key counts as well
        {"http://h/play_gamecode?svname=S1%2FS2", "S1"},
        {"http://h/play_gamecode?sv%6Eame=S3", "S3"},
        // upper- and lower-case hexadecimal digits
        {"http://h/?svname=%e5%8c%97", "北"},
        {"http://h/?svname=%E5%8c%97", "北"},
        // the first "svname" wins, even inside another parameter's name or value
        {"http://h/?oldsvname=A&svname=B", "A&svname=B"},
        {"http://h/?svname=A&svname=B", "A&svname=B"},
        // the key is case-sensitive
        {"http://h/?SVNAME=S1", ""},
        {"http://h/?svName=S1", ""},
        // one character after the key is skipped, whatever it is and however many bytes it takes
        {"http://h/?svname:S1", "S1"},
        {"http://h/?svname北S1", "S1"},
        {"http://h/?svname%E5%8C%97S1", "S1"},
        // nothing or only the separator after the key
        {"http://h/play_gamecode?svname", ""},
        {"http://h/play_gamecode?svname=", ""},
        {"", ""},
        {"http://h/play_gamecode?token=abc", ""},
        // a "%" without two hexadecimal digits after it is copied as it is
        {"http://h/?svname=50%", "50%"},
        {"http://h/?svname=50%4", "50%4"},
        {"http://h/?svname=%4G%41", "%4GA"},
        {"http://h/?svname=%%41", "%A"},
        {"http://h/?svname=%2", "%2"},
        {"http://h/?svname=%41", "A"},
        // an escaped NUL ends the decoded text
        {"http://h/?svname=S1%00S2", "S1"},
        {"http://h/?x=%00&svname=S1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameUrl);
        EXPECT_EQ(ServerNameFromGameUrl(c.gameUrl), c.serverName);
    }
}

TEST(ServerNameTest, InvalidUtf8AfterDecodingBecomesReplacementCharacters) {
    const struct {
        const char* gameUrl;
        const char* serverName;
    } cases[] = {
        // a lone lead byte, a stray continuation byte, a truncated sequence at the end
        {"http://h/?svname=%E5S1", "\xEF\xBF\xBDS1"},
        {"http://h/?svname=%80", "\xEF\xBF\xBD"},
        {"http://h/?svname=S1%E5%8C", "S1\xEF\xBF\xBD\xEF\xBF\xBD"},
        // raw bytes that were never escaped are treated the same way
        {"http://h/?svname=\xFF\xFE/x", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // an invalid byte right after the key is the one character skipped
        {"http://h/?svname%FFS1", "S1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameUrl);
        EXPECT_EQ(ServerNameFromGameUrl(c.gameUrl), c.serverName);
    }
}

}  // namespace
