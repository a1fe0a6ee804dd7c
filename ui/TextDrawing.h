#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/CairoHandles.h"

// Skinned windows name a font family and a size in pixels; when the family is not installed
// the generic sans-serif family stands in, at the same size and weight.

// requested when installed names it (ignoring ASCII case), else "sans-serif".
std::string ChooseFontFamily(std::string_view requested, const std::vector<std::string>& installed);

// The font for family at pixelSize, bold or regular, by the rule above.
ui::FontDescriptionPtr MakeFont(std::string_view family, int pixelSize, bool bold);

// Draws text in rect: wrapped by character, aligned as asked, from the rectangle's top;
// what does not fit ends in an ellipsis and nothing is drawn outside rect.
void DrawTextInRect(cairo_t* cr, std::string_view text, const PangoFontDescription* font,
                    unsigned argb, const ui::Rect& rect, PangoAlignment alignment);

// DrawTextInRect, horizontally centred.
inline void DrawTextCentredInRect(cairo_t* cr, std::string_view text,
                                  const PangoFontDescription* font, unsigned argb,
                                  const ui::Rect& rect) {
    DrawTextInRect(cr, text, font, argb, rect, PANGO_ALIGN_CENTER);
}

// Draws one line of text with its layout origin at (x, y).
void DrawTextAt(cairo_t* cr, std::string_view text, const PangoFontDescription* font, unsigned argb,
                double x, double y);
