/*
 * Wraps cairo and Pango objects in unique_ptr types whose deleters call each library's own release
 * function, so surfaces, contexts, patterns, regions and font descriptions are freed with their
 * owner. It also gives a pixel rectangle and a helper that turns a packed ARGB value into a cairo
 * source colour.
 */
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>

namespace ui {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct CairoRegionDeleter {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;
using CairoRegionPtr = std::unique_ptr<cairo_region_t, CairoRegionDeleter>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

// A rectangle in pixels; a window's client area starts at (0, 0).
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // Zero or negative width or height counts as empty; e.g. {5, 5, 0, 10} is empty.
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
};

// Sets an ARGB colour (0xAARRGGBB) as the source of cr.
inline void SetSourceArgb(cairo_t* cr, unsigned argb) {
    // Each 8-bit channel is shifted down, masked and divided by 255 to reach cairo's 0..1 range;
    // e.g. 0x80FF0000 gives red 1, green 0, blue 0 and alpha about 0.502.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace ui
