/*
 * Pure helpers that pick a picture scale and its resource type name, and shrink a device-pixel
 * mask to window pixels.
 */
#include "ui/PictureScale.h"

#include <algorithm>

namespace ui {

int PictureScaleFor(int windowScale) {
    return windowScale >= 2 ? 2 : 1;
}

std::string ScaledResourceType(std::string_view type, int scale) {
    std::string name(type);
    if (scale != 1) {
        name += "@" + std::to_string(scale);
    }
    return name;
}

PixelMask MaskInWindowPixels(const PixelMask& devicePixels, int scale) {
    if (scale <= 1) {
        return devicePixels;
    }
    PixelMask mask;
    // Rounds up so a partial last block counts; e.g. width 5 at scale 2 gives 3.
    mask.width = (devicePixels.width + scale - 1) / scale;
    mask.height = (devicePixels.height + scale - 1) / scale;
    mask.kept.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
    for (int y = 0; y < devicePixels.height; ++y) {
        for (int x = 0; x < devicePixels.width; ++x) {
            if (devicePixels.At(x, y)) {
                // Any kept device pixel marks its whole block kept; none clears one.
                mask.kept[static_cast<std::size_t>(y / scale) * mask.width + x / scale] = 1;
            }
        }
    }
    return mask;
}

}  // namespace ui
