/*
 * Checks the program's built-in text table by numeric id, and how the two server addresses derive
 * from a publisher address. An id with no entry gives an empty string. The ORVENNA_PUBLISHER
 * environment variable is set for one block at a time. It replaces the built-in address only when
 * NormalizePublisherAddress accepts it, and it does so for both addresses. An accepted address is
 * http or https plus a host and optional port, with at most a trailing slash, which is dropped.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/StringTable.h"
#include "support/TestSupport.h"

namespace {

TEST(StringTableTest, HoldsTheProgramsTexts) {
    const struct {
        unsigned id;
        const char* text;
    } cases[] = {
        {102, "Orvenna"},
        {105, "Valdoro"},
        {107, "Orvenna登录器"},
        {109, "卸载-Orvenna"},
        {116, "缓存清理中，请稍后\u2026\u2026"},
        {117, "qv"},
        {118, "/pxqvtmp.exe"},
        {119, "/plexo/"},
        {120, "/cache/pxqvtmpu.exe"},
        {124, "plexo"},
        {125, "Valdoro"},
        {192, "getClientVersion.php?p=plexo&g=qv&v="},
        {197, "res//systemset.ini"},
        {101, ""},  // no such entry
        {0, ""},
    };
    for (const auto& c : cases) {
        // Ids 101 and 0 have no entry, so they expect the empty string.
        EXPECT_EQ(LoadStringResource(c.id), c.text) << c.id;
    }
}

TEST(StringTableTest, ServerAddressesComeFromThePublisherAddress) {
    const std::string builtIn = LoadStringResource(ids::kVersionServerUrl);
    EXPECT_EQ(NormalizePublisherAddress(builtIn), builtIn) << "the built-in address is well formed";
    // The login page is the version server address plus a fixed suffix, so both follow any change
    // of publisher.
    EXPECT_EQ(LoadStringResource(ids::kLoginPageUrl), builtIn + "/client/gamecode/qv/skin/as/");
    {
        testing_support::ScopedEnv env("ORVENNA_PUBLISHER", "http://127.0.0.1:50001/");
        EXPECT_EQ(LoadStringResource(ids::kVersionServerUrl), "http://127.0.0.1:50001");
        EXPECT_EQ(LoadStringResource(ids::kLoginPageUrl),
                  "http://127.0.0.1:50001/client/gamecode/qv/skin/as/");
    }
    {
        // A file URL fails normalization, so the version server read falls back to the built-in
        // address.
        testing_support::ScopedEnv env("ORVENNA_PUBLISHER", "file:///etc/passwd");
        EXPECT_EQ(LoadStringResource(ids::kVersionServerUrl), builtIn)
            << "an invalid override is ignored";
    }
}

TEST(StringTableTest, AcceptsOnlySchemeAndHostAsPublisherAddress) {
    const struct {
        const char* text;
        std::optional<std::string> normalized;
    } cases[] = {
        {"http://127.0.0.1:48114", "http://127.0.0.1:48114"},
        {"https://game.example.com/", "https://game.example.com"},
        {"http://[::1]:8000", "http://[::1]:8000"},
        {"http://", std::nullopt},
        {"http:///", std::nullopt},
        {"ftp://host", std::nullopt},
        {"http://host/path", std::nullopt},
        {"http://host?q=1", std::nullopt},
        {"http://host name", std::nullopt},
        {"http://user@host", std::nullopt},
        {"127.0.0.1:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // A path, query, user part, blank, missing host or missing scheme each makes the address
        // refused.
        EXPECT_EQ(NormalizePublisherAddress(c.text), c.normalized) << c.text;
    }
}

}  // namespace
