#pragma once

#include <cairo.h>

#include <memory>
#include <optional>

#include "platform/Resources.h"
#include "ui/CairoHandles.h"

// Skin images are PNG files built into the program as resources "PNG" <id>. They are decoded
// once, when their window is made, and drawn at their own pixel size.

// Holds one decoded picture; empty when it holds none.
class CGdiPlusBitmap {
public:
    CGdiPlusBitmap() = default;
    CGdiPlusBitmap(const CGdiPlusBitmap&) = delete;
    CGdiPlusBitmap& operator=(const CGdiPlusBitmap&) = delete;
    virtual ~CGdiPlusBitmap() = default;

    // Drops the picture.
    virtual void Clear() { m_bitmap.reset(); }

    bool IsEmpty() const { return !m_bitmap; }
    // The decoded picture (ARGB32, premultiplied), or null when empty.
    cairo_surface_t* Surface() const { return m_bitmap.get(); }
    // 0 when empty.
    int Width() const;
    int Height() const;

    // Draws the picture with its top-left corner at (x, y), at its own size; nothing when empty.
    void Draw(cairo_t* cr, double x, double y) const;

    // Takes a decoded picture; an undecodable one leaves the holder empty.
    void Assign(ui::CairoSurfacePtr surface);

protected:
    ui::CairoSurfacePtr m_bitmap;
};

// A picture decoded from a "PNG" resource, together with the resource bytes it came from.
class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    // Empties the holder, then loads resource "PNG" id. False, with the holder empty, when
    // there is no such resource or its bytes are not a picture.
    bool LoadPng(int id);

    // Drops the picture and its bytes.
    void Clear() override;

private:
    std::optional<platform::ResourceBytes> m_resourceCopy;
};

// Decodes resource "PNG" id. Null when there is no such resource; a resource whose bytes are
// not a picture gives an empty image (width and height 0, drawing it draws nothing).
std::unique_ptr<CGdiPlusBitmap> LoadPngResource(int id);

// Decodes resource "BITMAP" id (stored as PNG) and makes every pixel of exactly colour
// keyRgb (0xRRGGBB) fully transparent. Null when there is no such resource.
std::unique_ptr<CGdiPlusBitmap> LoadColorKeyedBitmap(int id, unsigned keyRgb);

// Decodes PNG bytes; an error surface (cairo_surface_status != SUCCESS) when they are not one.
ui::CairoSurfacePtr DecodePng(const unsigned char* data, std::size_t size);
