// The window scale chosen before GTK starts, for a desktop whose only 200 % setting is the X
// resource Xft.dpi.
#include "platform/DisplayScale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::ChooseToolkitScale;
using platform::DisplayScaleSources;
using platform::XftDpiOfResources;

// For each name, a later line replaces an earlier one. Among names, the exact Xft.dpi is preferred
// over Xft*dpi, and Xft*dpi over *dpi, wherever each stands. The value must be a positive number
// with nothing but blanks around it, or there is no result.
TEST(DisplayScaleTest, ReadsXftDpiAsXLooksItUp) {
    const struct {
        const char* resources;
        std::optional<double> dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t  144.5  \nXft.hinting:\t1\n", 144.5},
        {"Xft.dpi:\t192", 192},              // no line end after the last line
        {"*dpi:\t192\nXft.dpi:\t96\n", 96},  // the exact name wins wherever it stands
        {"Xft*dpi:\t120\n*dpi:\t192\n", 120},
        {"*dpi:\t192\n", 192},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},  // a later line of one name replaces it
        {"Xft.dpix:\t192\nMyXft.dpi:\t192\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t192px\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t-192\n", std::nullopt},
        {"Xft.dpi\t192\n", std::nullopt},  // no colon: not a resource line
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The resource text itself serves as the failure message, so a failing case shows its
        // input.
        EXPECT_EQ(XftDpiOfResources(c.resources), c.dpi) << c.resources;
    }
}

TEST(DisplayScaleTest, TwoHundredPercentOnlyFromXftDpiWhenNothingElseDecides) {
    const std::string hi = "Xft.dpi:\t192\n";
    const struct {
        const char* what;
        // The four sources are given in order: GDK_SCALE, GDK_DPI_SCALE, whether an XSETTINGS
        // daemon runs, and the X resource text.
        DisplayScaleSources sources;
        std::optional<std::string> gdkScale;
        std::optional<std::string> gdkDpiScale;
    } cases[] = {
        {"192 dpi", {std::nullopt, std::nullopt, false, hi}, "2", "0.5"},
        {"above 192", {std::nullopt, std::nullopt, false, "Xft.dpi: 288\n"}, "2", "0.5"},
        {"the user's font scale stays", {std::nullopt, "1.25", false, hi}, "2", std::nullopt},
        {"just below", {std::nullopt, std::nullopt, false, "Xft.dpi: 191.9\n"}, {}, {}},
        {"96 dpi", {std::nullopt, std::nullopt, false, "Xft.dpi: 96\n"}, {}, {}},
        {"no Xft.dpi", {std::nullopt, std::nullopt, false, "Xcursor.size: 48\n"}, {}, {}},
        {"no resources", {std::nullopt, std::nullopt, false, std::nullopt}, {}, {}},
        {"GDK_SCALE is respected", {"1", std::nullopt, false, hi}, {}, {}},
        {"even an empty GDK_SCALE", {"", std::nullopt, false, hi}, {}, {}},
        {"an XSETTINGS daemon decides", {std::nullopt, std::nullopt, true, hi}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scale = ChooseToolkitScale(c.sources);
        // Whether a scale was chosen must match before any field is read, so a wrong decision
        // fails here instead of reading an empty result.
        ASSERT_EQ(scale.has_value(), c.gdkScale.has_value());
        if (scale) {
            EXPECT_EQ(scale->gdkScale, *c.gdkScale);
            // gdkDpiScale is optional in its own right: it is absent when the user's own
            // GDK_DPI_SCALE is to stay.
            EXPECT_EQ(scale->gdkDpiScale, c.gdkDpiScale);
        }
    }
}

}  // namespace
