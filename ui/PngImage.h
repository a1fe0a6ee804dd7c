#pragma once

#include <cairo.h>

#include <memory>
#include <optional>

#include "platform/Resources.h"
#include "ui/CairoHandles.h"
#include "ui/PictureScale.h"

// Skin images are PNG files built into the program as resources "PNG" <id>, each also at twice
// its size as "PNG@2" <id>. They are decoded once, when their window is made (and again when
// its scale changes), and drawn at their own size in the window's pixels. A window drawn at
// 200 % (its GTK scale factor) gets the 2x picture with a cairo device scale of 2, so its
// drawing code keeps its window-pixel places and the screen gets every device pixel of it.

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
    // The decoded picture (ARGB32, premultiplied, with the device scale of Scale()), or null
    // when empty.
    cairo_surface_t* Surface() const { return m_bitmap.get(); }
    // The size in the window's pixels (the 1x picture's size); 0 when empty.
    int Width() const;
    int Height() const;
    // Device pixels per window pixel of the decoded picture: 2 for a 2x picture.
    int Scale() const { return m_scale; }

    // Draws the picture with its top-left corner at (x, y), at its own size; nothing when empty.
    void Draw(cairo_t* cr, double x, double y) const;

    // Takes a decoded picture made at scale device pixels per pixel; an undecodable one
    // leaves the holder empty.
    void Assign(ui::CairoSurfacePtr surface, int scale = 1);

protected:
    ui::CairoSurfacePtr m_bitmap;
    int m_scale = 1;
};

// A picture decoded from a "PNG" resource, together with the resource bytes it came from.
class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    // Empties the holder, then loads resource "PNG" id for a window of windowScale (its GTK
    // scale factor): the 2x picture from 200 % on, else (or when there is none) the 1x one.
    // False, with the holder empty, when there is no such resource or its bytes are not a
    // picture.
    bool LoadPng(int id, int windowScale = 1);

    // Drops the picture and its bytes.
    void Clear() override;

private:
    std::optional<platform::ResourceBytes> m_resourceCopy;
};

// Decodes resource "PNG" id for a window of windowScale, as LoadPng picks it. Null when there
// is no such resource; a resource whose bytes are not a picture gives an empty image (width
// and height 0, drawing it draws nothing).
std::unique_ptr<CGdiPlusBitmap> LoadPngResource(int id, int windowScale = 1);

// Decodes resource "BITMAP" id (stored as PNG) for a window of windowScale, as LoadPng picks
// it, and makes every pixel of exactly colour keyRgb (0xRRGGBB) fully transparent. Null when
// there is no such resource.
std::unique_ptr<CGdiPlusBitmap> LoadColorKeyedBitmap(int id, unsigned keyRgb, int windowScale = 1);

// Decodes PNG bytes; an error surface (cairo_surface_status != SUCCESS) when they are not one.
ui::CairoSurfacePtr DecodePng(const unsigned char* data, std::size_t size);
