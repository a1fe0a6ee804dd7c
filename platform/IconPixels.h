#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A picture's pixels as the notification-area items of the session bus carry them (their
// IconPixmap): rows top to bottom without padding, each pixel four bytes, alpha, red, green,
// blue, not premultiplied (32-bit ARGB in network byte order).
//
// pixels: width x height pixels of channels bytes each (3 = red, green, blue, opaque; 4 = red,
// green, blue, alpha), each row starting rowstride bytes after the one before, as a decoded
// PNG has them. Empty for a size or layout that does not fit together.
std::vector<std::uint8_t> ArgbIconPixels(const std::uint8_t* pixels, int width, int height,
                                         int rowstride, int channels);

}  // namespace platform
