// Version texts and the self-copy's decision.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/FileVersion.h"
#include "update/VersionCompare.h"

namespace {

TEST(VersionCompareTest, VersionTextsCompareAsTheirDigits) {
    const struct {
        const char* text;
        std::int32_t number;
    } numbers[] = {
        {"1.0.0.9", 1009},
        {"1.0.0.10", 10010},
        {"1.0.1.0", 1010},
        {"2.0", 20},
        {"", 0},
        {kNoVersionText, 0},
        {"1.0.0.9-beta", 1009},
        {"99999.99999.9", 2147483647},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(VersionNumberOf(n.text), n.number) << n.text;
    }
}

// Only a strictly larger number is newer, so equal texts are not. A versionless candidate is never
// newer, whatever the current text, while any versioned candidate beats an empty or versionless
// current one.
TEST(VersionCompareTest, OnlyALargerNumberIsNewerAndATextWithoutVersionNeverIs) {
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"1.0.1.0", "1.0.0.9", true},
        {"1.0.0.10", "1.0.1.0", true},  // 10010 > 1010
        {"1.0.0.9", "1.0.0.9", false},
        {"1.0.0.8", "1.0.0.9", false},
        {"1.0.0.9", "", true},
        {"1.0.0.9", kNoVersionText, true},
        {"", "", false},
        {kNoVersionText, kNoVersionText, false},
        {"", "-1", false},  // no version is never newer, whatever the other reads as
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNewerVersion(c.candidate, c.current), c.newer)
            << c.candidate << " against " << c.current;
    }
}

// A missing or versionless installed copy is always replaced, even by a versionless running
// program. Otherwise only a strictly larger running number replaces it, and a versionless running
// program never does.
TEST(VersionCompareTest, ReplacesTheInstalledCopyWhenItIsMissingWithoutVersionOrOlder) {
    const struct {
        const char* installed;
        const char* running;
        bool replace;
    } cases[] = {
        {"", "1.0.0.9", true},              // no installed copy
        {kNoVersionText, "1.0.0.9", true},  // a copy without a version
        {kNoVersionText, kNoVersionText, true},
        {"1.0.0.9", "1.0.0.10", true},
        {"1.0.1.0", "1.0.0.10", true},  // 1010 < 10010: the digits decide, not the parts
        {"1.0.0.10", "1.0.1.0", false},
        {"1.0.0.9", "1.0.0.9", false},
        {"1.0.0.9", "1.0.0.8", false},
        {"1.0.0.9", kNoVersionText, false},  // a program without a version never replaces one
        {"1.0.0.9", "", false},
        {"2.0", "1.9.9", true},  // 20 < 199
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShouldReplaceInstalledCopy(c.installed, c.running), c.replace)
            << "installed " << c.installed << ", running " << c.running;
    }
}

}  // namespace
