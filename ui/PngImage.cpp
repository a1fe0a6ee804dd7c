#include "ui/PngImage.h"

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
