#include "ui/PngImage.h"

#include <cstdint>
#include <cstring>

namespace {

struct ReadCursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

cairo_status_t ReadFromMemory(void* closure, unsigned char* out, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (length > cursor->size - cursor->position) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, cursor->data + cursor->position, length);
    cursor->position += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

ui::CairoSurfacePtr DecodePng(const unsigned char* data, std::size_t size) {
    ReadCursor cursor{data, size, 0};
    return ui::CairoSurfacePtr(cairo_image_surface_create_from_png_stream(ReadFromMemory, &cursor));
}

int CGdiPlusBitmap::Width() const {
    return m_bitmap ? cairo_image_surface_get_width(m_bitmap.get()) : 0;
}

int CGdiPlusBitmap::Height() const {
    return m_bitmap ? cairo_image_surface_get_height(m_bitmap.get()) : 0;
}

void CGdiPlusBitmap::Draw(cairo_t* cr, double x, double y) const {
    if (!m_bitmap) {
        return;
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, m_bitmap.get(), x, y);
    cairo_rectangle(cr, x, y, Width(), Height());
    cairo_fill(cr);
    cairo_restore(cr);
}

void CGdiPlusBitmap::Assign(ui::CairoSurfacePtr surface) {
    if (surface && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
        m_bitmap = std::move(surface);
    } else {
        m_bitmap.reset();
    }
}

bool CGdiPlusBitmapResource::LoadPng(int id) {
    Clear();
    auto bytes = platform::LoadResourceBytes("PNG", id);
    if (!bytes || bytes->Size() == 0) {
        return false;
    }
    Assign(DecodePng(bytes->Data(), bytes->Size()));
    if (IsEmpty()) {
        return false;
    }
    m_resourceCopy = std::move(bytes);
    return true;
}

void CGdiPlusBitmapResource::Clear() {
    CGdiPlusBitmap::Clear();
    m_resourceCopy.reset();
}

std::unique_ptr<CGdiPlusBitmap> LoadPngResource(int id) {
    const auto bytes = platform::LoadResourceBytes("PNG", id);
    if (!bytes || bytes->Size() == 0) {
        return nullptr;
    }
    auto image = std::make_unique<CGdiPlusBitmap>();
    image->Assign(DecodePng(bytes->Data(), bytes->Size()));
    return image;
}

std::unique_ptr<CGdiPlusBitmap> LoadColorKeyedBitmap(int id, unsigned keyRgb) {
    const auto bytes = platform::LoadResourceBytes("BITMAP", id);
    if (!bytes || bytes->Size() == 0) {
        return nullptr;
    }
    auto image = std::make_unique<CGdiPlusBitmap>();
    ui::CairoSurfacePtr decoded = DecodePng(bytes->Data(), bytes->Size());
    if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) {
        return image;
    }
    const int width = cairo_image_surface_get_width(decoded.get());
    const int height = cairo_image_surface_get_height(decoded.get());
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
    const std::uint32_t key = 0xFF000000u | (keyRgb & 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            if (row[x] == key) {
                row[x] = 0;
            }
        }
    }
    cairo_surface_mark_dirty(keyed.get());
    image->Assign(std::move(keyed));
    return image;
}
