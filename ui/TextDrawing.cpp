/*
 * Builds Pango fonts for the skinned windows and draws text with cairo. MakeFont checks the
 * requested family against a cached list of installed families through ChooseFontFamily, then sets
 * an absolute pixel size and a weight. Both drawing functions build a new layout on each call
 * through MakeLayout. They set the colour between cairo_save and cairo_restore, so the caller's
 * source and clip come back afterwards. DrawTextInRect also bounds the layout to the rectangle and
 * clips to it.
 */
#include "ui/TextDrawing.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <memory>

namespace {

// The list is built on the first call only, by C++ static-local initialisation, and the same
// vector is returned every time after that.
const std::vector<std::string>& InstalledFamilies() {
    // Fonts installed while the program runs are not picked up; that is acceptable.
    static const std::vector<std::string> families = [] {
        std::vector<std::string> names;
        PangoFontFamily** list = nullptr;
        int count = 0;
        // Pango allocates the array of family pointers; only the array itself is released, by the
        // g_free below.
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
        for (int i = 0; i < count; ++i) {
            names.emplace_back(pango_font_family_get_name(list[i]));
        }
        g_free(list);
        return names;
    }();
    return families;
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr MakeLayout(cairo_t* cr, std::string_view text, const PangoFontDescription* font) {
    LayoutPtr layout(pango_cairo_create_layout(cr));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

}  // namespace

// This is a linear, ASCII-case-insensitive scan that returns the installed spelling: asking for
// "dejavu sans" when "DejaVu Sans" is installed returns "DejaVu Sans".
std::string ChooseFontFamily(std::string_view requested,
                             const std::vector<std::string>& installed) {
    const std::string wanted(requested);
    for (const std::string& family : installed) {
        if (g_ascii_strcasecmp(family.c_str(), wanted.c_str()) == 0) {
            return family;
        }
    }
    return "sans-serif";
}

ui::FontDescriptionPtr MakeFont(std::string_view family, int pixelSize, bool bold) {
    ui::FontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(),
                                      ChooseFontFamily(family, InstalledFamilies()).c_str());
    // The size is absolute, in Pango units rather than points: pixelSize 14 becomes 14 * 1024 =
    // 14336.
    pango_font_description_set_absolute_size(font.get(), pixelSize * PANGO_SCALE);
    pango_font_description_set_weight(font.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return font;
}

void DrawTextInRect(cairo_t* cr, std::string_view text, const PangoFontDescription* font,
                    unsigned argb, const ui::Rect& rect, PangoAlignment alignment) {
    if (text.empty() || rect.IsEmpty()) {
        return;
    }
    LayoutPtr layout = MakeLayout(cr, text, font);
    // The height is also in Pango units. Together with ellipsizing, it limits the layout to the
    // lines that fit, and the last one ends in the ellipsis.
    pango_layout_set_width(layout.get(), rect.width * PANGO_SCALE);
    pango_layout_set_height(layout.get(), rect.height * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout.get(), alignment);
    // The clip is set inside the save, so the restore removes it again.
    cairo_save(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    ui::SetSourceArgb(cr, argb);
    // The layout's origin is the rectangle's top-left corner, so the text starts at the top
    // whatever the rectangle's height.
    cairo_move_to(cr, rect.x, rect.y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

void DrawTextAt(cairo_t* cr, std::string_view text, const PangoFontDescription* font, unsigned argb,
                double x, double y) {
    if (text.empty()) {
        return;
    }
    LayoutPtr layout = MakeLayout(cr, text, font);
    cairo_save(cr);
    ui::SetSourceArgb(cr, argb);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}
