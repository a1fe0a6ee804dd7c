#pragma once

#include <cairo.h>

#include "ui/CairoHandles.h"

// An off-screen picture laid over an area of a target: whatever is drawn into it reaches the
// target in one copy when it goes, so skinned windows never show half-drawn states.
class CMyMemDC {
public:
    // area defaults to the empty rectangle, which stands for the target's current clip
    // extents. Drawing uses the target's coordinates.
    explicit CMyMemDC(cairo_t* target, ui::Rect area = {});
    CMyMemDC(const CMyMemDC&) = delete;
    CMyMemDC& operator=(const CMyMemDC&) = delete;
    // Copies the picture over the area of the target; nothing outside the area changes.
    ~CMyMemDC();

    cairo_t* Get() const { return m_cr.get(); }
    const ui::Rect& Area() const { return m_area; }

private:
    cairo_t* m_target;
    ui::Rect m_area;
    ui::CairoSurfacePtr m_offscreen;
    ui::CairoPtr m_cr;
};
