#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update/VersionAnswer.h"

namespace {

TEST(VersionAnswerTest, ShortOrNegativeAnswersMeanNoUpdate) {
    const struct {
        std::string answer;
        std::optional<std::string> download;
    } cases[] = {
        {"", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"12345", std::nullopt},               // five characters
        {"abcdef", "abcdef"},                  // six, not a negative number
        {"-12345678", std::nullopt},           // a minus sign and eight digits
        {"  -7 and more text", std::nullopt},  // blanks, then a negative number
        {"-x123456", "-x123456"},              // a minus sign without digits reads 0
        {"青龙一区五", std::nullopt},          // five characters, fifteen bytes
        {"青龙一区五六", "青龙一区五六"},
        {"http://h/builds/orvenna-1.0.1.0\r\n", "http://h/builds/orvenna-1.0.1.0\r\n"},
        {" http://h/b ", " http://h/b "},  // kept as it stands
        {"1.0.0.10", "1.0.0.10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeVersionAnswer(c.answer), c.download) << "\"" << c.answer << "\"";
    }
}

TEST(VersionAnswerTest, TheVersionGoesIntoTheAddressAsAValidRequest) {
    const std::string query = "getClientVersion.php?p=plexo&g=qv&v=";
    EXPECT_EQ(FormatVersionCheckUrl("http://127.0.0.1:28114", query, "1.0.0.9"),
              "http://127.0.0.1:28114/getClientVersion.php?p=plexo&g=qv&v=1.0.0.9");
    // Blanks would break the request line; the server reads the same text back.
    EXPECT_EQ(FormatVersionCheckUrl("http://h", query, "None VerSion Supprot"),
              "http://h/getClientVersion.php?p=plexo&g=qv&v=None%20VerSion%20Supprot");
    EXPECT_EQ(FormatVersionCheckUrl("http://h", query, "1.0\r\n#%"),
              "http://h/getClientVersion.php?p=plexo&g=qv&v=1.0%0D%0A%23%25");
    EXPECT_EQ(FormatVersionCheckUrl("http://h", query, ""),
              "http://h/getClientVersion.php?p=plexo&g=qv&v=");
}

}  // namespace
