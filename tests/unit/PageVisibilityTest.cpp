/*
 * Checks PageVisibilityFor: wParam 0 shows the page, 1 hides it, 2 hides and mutes it, and any
 * other value, including -1, gives no visibility at all.
 */
#include <gtest/gtest.h>

#include "gamehost/PageVisibility.h"

namespace {

TEST(PageVisibilityTest, OnlyTheShownWindowShowsThePageAndOnlyTheBossSilencesIt) {
    const struct {
        std::int32_t wParam;
        std::optional<PageVisibility> expected;
    } cases[] = {
        {0, PageVisibility{.visible = true, .muted = false}},
        {1, PageVisibility{.visible = false, .muted = false}},
        {2, PageVisibility{.visible = false, .muted = true}},
        {3, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wParam);
        EXPECT_EQ(PageVisibilityFor(c.wParam), c.expected);
    }
}

}  // namespace
