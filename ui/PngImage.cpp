/*
 * Loads skin pictures from built-in resources. LoadScaledBytes picks the 2x resource for windows
 * from 200 % and falls back to the 1x one, DecodePng feeds the bytes to cairo through a memory
 * cursor, and Assign keeps the surface and sets its device scale so drawing measures in window
 * pixels. LoadPng, LoadPngResource and LoadColorKeyedBitmap all go through these steps; the last
 * also clears pixels of a key colour.
 */
#include "ui/PngImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A read position in a byte buffer, advanced by each read callback.
struct ReadCursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

cairo_status_t ReadFromMemory(void* closure, unsigned char* out, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    // A read past the end is refused instead of being shortened, which makes cairo's decode fail.
    // Position only grows after this check passes, so size minus position never underflows.
    if (length > cursor->size - cursor->position) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, cursor->data + cursor->position, length);
    cursor->position += length;
    return CAIRO_STATUS_SUCCESS;
}

// The picture's bytes for a window of windowScale, and the scale they were drawn at: the
// picture of that scale, else the 1x one.
struct ScaledBytes {
    platform::ResourceBytes bytes;
    int scale;
};

// An empty resource counts as missing at either scale; e.g. a window at scale 3 with no usable
// "PNG@2" falls back to "PNG" at scale 1.
std::optional<ScaledBytes> LoadScaledBytes(std::string_view type, int id, int windowScale) {
    const int scale = ui::PictureScaleFor(windowScale);
    if (scale != 1) {
        if (auto bytes = platform::LoadResourceBytes(ui::ScaledResourceType(type, scale), id);
            bytes && bytes->Size() != 0) {
            return ScaledBytes{std::move(*bytes), scale};
        }
    }
    if (auto bytes = platform::LoadResourceBytes(type, id); bytes && bytes->Size() != 0) {
        return ScaledBytes{std::move(*bytes), 1};
    }
    return std::nullopt;
}

}  // namespace

ui::CairoSurfacePtr DecodePng(const unsigned char* data, std::size_t size) {
    ReadCursor cursor{data, size, 0};
    // The cursor lives only for this call; cairo reads all the bytes it needs before returning.
    return ui::CairoSurfacePtr(cairo_image_surface_create_from_png_stream(ReadFromMemory, &cursor));
}

int CGdiPlusBitmap::Width() const {
    // Device pixels are divided by the scale; e.g. a 200-pixel-wide 2x picture is 100 wide.
    return m_bitmap ? cairo_image_surface_get_width(m_bitmap.get()) / m_scale : 0;
}

int CGdiPlusBitmap::Height() const {
    return m_bitmap ? cairo_image_surface_get_height(m_bitmap.get()) / m_scale : 0;
}

void CGdiPlusBitmap::Draw(cairo_t* cr, double x, double y) const {
    if (!m_bitmap) {
        return;
    }
    cairo_save(cr);
    // The source is placed at (x, y) so the picture's origin lines up with the rectangle filled
    // below.
    cairo_set_source_surface(cr, m_bitmap.get(), x, y);
    // Filling only the picture's rectangle keeps the rest of the context untouched.
    cairo_rectangle(cr, x, y, Width(), Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

void CGdiPlusBitmap::Assign(ui::CairoSurfacePtr surface, int scale) {
    // Scale is reset first so a rejected surface leaves the holder at scale 1.
    m_scale = 1;
    if (surface && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
        m_bitmap = std::move(surface);
        // Scales below 1 become 1, which also keeps Width and Height from dividing by zero.
        m_scale = std::max(1, scale);
        // With this device scale cairo draws a 2x picture at its 1x size in user space.
        cairo_surface_set_device_scale(m_bitmap.get(), m_scale, m_scale);
    } else {
        m_bitmap.reset();
    }
}

bool CGdiPlusBitmapResource::LoadPng(int id, int windowScale) {
    Clear();
    auto found = LoadScaledBytes("PNG", id, windowScale);
    if (!found) {
        return false;
    }
    Assign(DecodePng(found->bytes.Data(), found->bytes.Size()), found->scale);
    if (IsEmpty()) {
        return false;
    }
    // The bytes are kept only after a successful decode; the earlier failure paths leave the
    // holder cleared.
    m_resourceCopy = std::move(found->bytes);
    return true;
}

void CGdiPlusBitmapResource::Clear() {
    CGdiPlusBitmap::Clear();
    m_resourceCopy.reset();
}

std::unique_ptr<CGdiPlusBitmap> LoadPngResource(int id, int windowScale) {
    const auto found = LoadScaledBytes("PNG", id, windowScale);
    if (!found) {
        return nullptr;
    }
    auto image = std::make_unique<CGdiPlusBitmap>();
    // Unlike LoadPng, a decode failure still returns an object, holding no picture.
    image->Assign(DecodePng(found->bytes.Data(), found->bytes.Size()), found->scale);
    return image;
}

std::unique_ptr<CGdiPlusBitmap> LoadColorKeyedBitmap(int id, unsigned keyRgb, int windowScale) {
    const auto found = LoadScaledBytes("BITMAP", id, windowScale);
    if (!found) {
        return nullptr;
    }
    auto image = std::make_unique<CGdiPlusBitmap>();
    ui::CairoSurfacePtr decoded = DecodePng(found->bytes.Data(), found->bytes.Size());
    if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) {
        // Undecodable bytes give an empty image rather than null.
        return image;
    }
    const int width = cairo_image_surface_get_width(decoded.get());
    const int height = cairo_image_surface_get_height(decoded.get());
    // Painting into a fresh ARGB32 surface with SOURCE gives pixels without alpha an alpha of
    // 0xFF, which the key comparison below needs.
    ui::CairoSurfacePtr keyed(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    {
        ui::CairoPtr cr(cairo_create(keyed.get()));
        cairo_set_source_surface(cr.get(), decoded.get(), 0, 0);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(keyed.get());
    const int stride = cairo_image_surface_get_stride(keyed.get());
    unsigned char* data = cairo_image_surface_get_data(keyed.get());
    // Only fully opaque pixels of exactly the key colour match; e.g. key 0xFF00FF is compared as
    // 0xFFFF00FF.
    const std::uint32_t key = 0xFF000000u | (keyRgb & 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            if (row[x] == key) {
                // Zero is fully transparent black in premultiplied form.
                row[x] = 0;
            }
        }
    }
    // The pixels were changed directly, so cairo must be told before the surface is drawn.
    cairo_surface_mark_dirty(keyed.get());
    image->Assign(std::move(keyed), found->scale);
    return image;
}
