/*
 * Double-buffers drawing: the constructor makes an off-screen surface like the target's, covering
 * one area, and the destructor copies it over that area in a single fill.
 */
#include "ui/MemDC.h"

#include <cmath>

CMyMemDC::CMyMemDC(cairo_t* target, ui::Rect area) : m_target(target), m_area(area) {
    if (m_area.IsEmpty()) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(target, &x1, &y1, &x2, &y2);
        // The clip extents are rounded outward; e.g. x from 10.5 to 20.2 gives x 10 and width 21 -
        // 10 = 11.
        m_area = {static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
                  static_cast<int>(std::ceil(x2) - std::floor(x1)),
                  static_cast<int>(std::ceil(y2) - std::floor(y1))};
    }
    m_offscreen.reset(
        cairo_surface_create_similar(cairo_get_target(target), CAIRO_CONTENT_COLOR_ALPHA,
                                     std::max(1, m_area.width), std::max(1, m_area.height)));
    // The offset is in device pixels: a target drawn at 200 % gives a picture of twice the
    // area's pixels (create_similar takes over its device scale).
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(m_offscreen.get(), &scaleX, &scaleY);
    // The negative offset lets target coordinates be used directly; e.g. area x 10 at scale 2
    // gives offset -20.
    cairo_surface_set_device_offset(m_offscreen.get(), -m_area.x * scaleX, -m_area.y * scaleY);
    m_cr.reset(cairo_create(m_offscreen.get()));
}

CMyMemDC::~CMyMemDC() {
    // The drawing context is released first so all its drawing is finished before the copy.
    m_cr.reset();
    if (m_area.IsEmpty()) {
        return;
    }
    cairo_save(m_target);
    // SOURCE replaces the target's pixels instead of blending, so transparent parts of the picture
    // clear it.
    cairo_set_operator(m_target, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(m_target, m_offscreen.get(), 0, 0);
    cairo_rectangle(m_target, m_area.x, m_area.y, m_area.width, m_area.height);
    cairo_fill(m_target);
    cairo_restore(m_target);
}
