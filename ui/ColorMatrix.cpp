/*
 * Brightens pictures for hover states. The channel formula works on straight colour, so
 * BrightenSurface undoes cairo's premultiplication for each pixel, brightens it through
 * BrightenPixel and premultiplies again. It reads the source row by row through its stride, writes
 * a new surface of the same size and copies the source's device scale onto it.
 */
#include "ui/ColorMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::uint8_t Brighten(std::uint8_t channel) {
    // Maps 0..255 to 0..1, applies the formula, clamps at 1 and rounds back; e.g. 200 gives 0.8735
    // and so 223, 0 gives 13, and 255 saturates at 255.
    const double value = channel / 255.0 * 1.05 + 0.05;
    return static_cast<std::uint8_t>(std::lround(std::min(1.0, value) * 255.0));
}

}  // namespace

Rgba8 BrightenPixel(Rgba8 pixel) {
    return {Brighten(pixel.r), Brighten(pixel.g), Brighten(pixel.b), pixel.a};
}

ui::CairoSurfacePtr BrightenSurface(cairo_surface_t* surface) {
    if (surface == nullptr || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    // Flush so any pending drawing reaches the pixel data before it is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    ui::CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    const int inStride = cairo_image_surface_get_stride(surface);
    const int outStride = cairo_image_surface_get_stride(out.get());
    const unsigned char* in = cairo_image_surface_get_data(surface);
    unsigned char* dst = cairo_image_surface_get_data(out.get());
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by stride, which can be wider than width times 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(in + y * inStride);
        auto* outRow = reinterpret_cast<std::uint32_t*>(dst + y * outStride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            if (a == 0) {
                outRow[x] = 0;  // nothing to brighten where nothing is drawn
                continue;
            }
            // Premultiplied to straight, brighten, back to premultiplied.
            auto straight = [a](unsigned c) {
                // Divides by alpha with rounding; e.g. a = 128 and c = 64 give (16320 + 64) / 128
                // = 128. The min keeps a channel above its alpha from passing 255.
                return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a));
            };
            const Rgba8 bright =
                BrightenPixel({straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF),
                               straight(p & 0xFF), static_cast<std::uint8_t>(a)});
            // Rounds c * a / 255 to nearest; e.g. 150 at a = 128 gives (19200 + 127) / 255 = 75.
            auto premultiply = [a](unsigned c) { return (c * a + 127) / 255; };
            outRow[x] = (a << 24) | (premultiply(bright.r) << 16) | (premultiply(bright.g) << 8) |
                        premultiply(bright.b);
        }
    }
    // The pixels were written directly, so cairo must be told before the surface is used.
    cairo_surface_mark_dirty(out.get());
    // A 2x picture stays one: drawn at its window size, every device pixel of it.
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    cairo_surface_set_device_scale(out.get(), scaleX, scaleY);
    return out;
}
