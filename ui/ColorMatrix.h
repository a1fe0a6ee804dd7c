#pragma once

#include <cairo.h>

#include <cstdint>

#include "ui/CairoHandles.h"

// The hover picture of an image button is its image brightened: every colour channel
// becomes 1.05 times itself plus 0.05 (of full scale), saturating; alpha stays.

struct Rgba8 {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba8&) const = default;
};

// One straight (not premultiplied) pixel, brightened.
Rgba8 BrightenPixel(Rgba8 pixel);

// A copy of an ARGB32 surface (premultiplied, as cairo stores it) with every pixel
// brightened, at the same device scale. Null when surface is not an ARGB32 image surface.
ui::CairoSurfacePtr BrightenSurface(cairo_surface_t* surface);
