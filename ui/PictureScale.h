#pragma once

// Which of the built-in pictures a window shows at its scale, and what its see-through shape
// is then. Plain C++: no GTK, reached by the unit tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The scale of the pictures to load for a window drawn at windowScale device pixels per pixel:
// 2 from 200 % on (at 300 % the 2x pictures are magnified by 1.5 rather than the 1x ones by
// 3), else 1. A window is never shown a magnified 1x picture where a 2x one exists.
int PictureScaleFor(int windowScale);

// The resource type under which pictures of type are stored at scale: type itself at 1,
// "<type>@<scale>" above ("PNG@2"), as res/artwork.table has the build store them.
std::string ScaledResourceType(std::string_view type, int scale);

// Which pixels of a picture a window keeps (true) and which are see-through, row by row.
struct PixelMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> kept;  // width * height, 1 where kept

    bool At(int x, int y) const { return kept[static_cast<std::size_t>(y) * width + x] != 0; }
    bool operator==(const PixelMask&) const = default;
};

// The mask of a picture drawn at scale device pixels per pixel, in the window's own pixels
// (which window shapes and clicks are measured in): a pixel is kept when any of its scale x
// scale device pixels is, so an edge that is partly drawn at 2x still shows and takes clicks.
// A last partial block counts as a pixel. scale 1 gives the mask itself.
PixelMask MaskInWindowPixels(const PixelMask& devicePixels, int scale);

}  // namespace ui
