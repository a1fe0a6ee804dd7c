/*
 * Repacks 3- or 4-channel RGB(A) rows, which may be padded, into tightly packed four-byte alpha,
 * red, green, blue pixels.
 */
#include "platform/IconPixels.h"

namespace platform {

std::vector<std::uint8_t> ArgbIconPixels(const std::uint8_t* pixels, int width, int height,
                                         int rowstride, int channels) {
    // Requiring rowstride >= width * channels keeps every row's reads inside its own stride.
    if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        rowstride < width * channels) {
        return {};
    }
    std::vector<std::uint8_t> argb;
    argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * rowstride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * channels;
            // Alpha comes first; three-channel input is treated as fully opaque.
            argb.push_back(channels == 4 ? pixel[3] : 0xff);
            argb.push_back(pixel[0]);
            argb.push_back(pixel[1]);
            argb.push_back(pixel[2]);
        }
    }
    return argb;
}

}  // namespace platform
