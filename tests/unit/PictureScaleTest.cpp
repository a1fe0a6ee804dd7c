// Which built-in picture a window shows at its scale, and its see-through shape then.
#include "ui/PictureScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::MaskInWindowPixels;
using ui::PixelMask;

TEST(PictureScaleTest, TwoHundredPercentAndMoreGetTheTwiceSizedPictures) {
    const struct {
        int windowScale;
        int pictureScale;
        const char* pngType;
    } cases[] = {
        {0, 1, "PNG"}, {1, 1, "PNG"}, {2, 2, "PNG@2"}, {3, 2, "PNG@2"}, {4, 2, "PNG@2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("window scale " + std::to_string(c.windowScale));
        const int scale = ui::PictureScaleFor(c.windowScale);
        EXPECT_EQ(scale, c.pictureScale);
        EXPECT_EQ(ui::ScaledResourceType("PNG", scale), c.pngType);
    }
    EXPECT_EQ(ui::ScaledResourceType("BITMAP", 2), "BITMAP@2");
    EXPECT_EQ(ui::ScaledResourceType("ICON", 1), "ICON");
}

PixelMask Mask(int width, const std::vector<const char*>& rows) {
    PixelMask mask;
    mask.width = width;
    mask.height = static_cast<int>(rows.size());
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x) {
            mask.kept.push_back(row[x] == '#' ? 1 : 0);
        }
    }
    return mask;
}

TEST(PictureScaleTest, AWindowPixelIsKeptWhenAnyOfItsDevicePixelsIsDrawn) {
    // 7 x 5 device pixels at 2x: 4 x 3 window pixels, the last column and row half blocks.
    const PixelMask device = Mask(7, {
                                         "##.....",
                                         "##...#.",
                                         ".......",
                                         "...#...",
                                         "......#",
                                     });
    EXPECT_EQ(MaskInWindowPixels(device, 2), Mask(4, {
                                                         "#.#.",
                                                         ".#..",
                                                         "...#",
                                                     }));
    EXPECT_EQ(MaskInWindowPixels(device, 1), device);
    // nothing drawn stays nothing: a see-through margin keeps its whole width
    EXPECT_EQ(MaskInWindowPixels(Mask(4, {"....", "...."}), 2), Mask(2, {".."}));
}

}  // namespace
