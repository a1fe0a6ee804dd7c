// Image, colour and drawing helpers on image surfaces: no display needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Resources.h"
#include "res/Artwork.h"
#include "ui/CairoHandles.h"
#include "ui/ColorMatrix.h"
#include "ui/MemDC.h"
#include "ui/PngImage.h"
#include "ui/TextDrawing.h"

namespace {

using ui::CairoPtr;
using ui::CairoSurfacePtr;

// The SOURCE operator stores the colour as given, alpha included, instead of blending it over the
// surface. The flush makes the painted pixels visible to PixelAt's direct reads.
CairoSurfacePtr Canvas(int width, int height, std::uint32_t argb) {
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CairoPtr cr(cairo_create(surface.get()));
    ui::SetSourceArgb(cr.get(), argb);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cairo_surface_flush(surface.get());
    return surface;
}

// Flushing first puts any pending cairo drawing into memory. The result is the native ARGB32 word
// with alpha in the top byte and premultiplied colour; for example, 0xFF0000FF is opaque blue.
std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    // Rows are addressed through the stride, because rows can be padded beyond width * 4 bytes.
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

TEST(ColorMatrixTest, BrightensEveryChannelAndKeepsAlpha) {
    const struct {
        Rgba8 in;
        Rgba8 out;
    } cases[] = {
        {{0, 0, 0, 255}, {13, 13, 13, 255}},           // 0 * 1.05 + 0.05 = 12.75 of 255
        {{100, 150, 200, 255}, {118, 170, 223, 255}},  // 105+12.75, 157.5+12.75, 210+12.75
        {{255, 255, 255, 128}, {255, 255, 255, 128}},  // saturates, alpha kept
        {{230, 10, 240, 7}, {254, 23, 255, 7}},        // 254.25 rounds down; 264.75 saturates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrightenPixel(c.in), c.out)
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
    }
}

TEST(ColorMatrixTest, BrightensStraightColoursOfPremultipliedPixels) {
    // A half-transparent (alpha 128) mid grey (straight 100) and a fully transparent pixel.
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1));
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    // (100 * 128 + 127) / 255 = 12927 / 255 = 50, the grey's premultiplied channel at alpha 128.
    const std::uint32_t premultiplied = (100 * 128 + 127) / 255;
    data[0] = (128u << 24) | (premultiplied << 16) | (premultiplied << 8) | premultiplied;
    data[1] = 0;
    // Tells cairo that the data was written behind its back, before another surface reads it.
    cairo_surface_mark_dirty(surface.get());
    CairoSurfacePtr bright = BrightenSurface(surface.get());
    ASSERT_TRUE(bright);
    const std::uint32_t p = PixelAt(bright.get(), 0, 0);
    EXPECT_EQ(p >> 24, 128u);
    // Undoes the premultiplication with rounding. A stored 59 gives (59 * 255 + 64) / 128 = 118.
    // The tolerance of 2 covers rounding in both directions.
    const unsigned straight = ((p & 0xFF) * 255 + 64) / 128;
    EXPECT_NEAR(straight, 118, 2);  // 100 * 1.05 + 12.75
    EXPECT_EQ(PixelAt(bright.get(), 1, 0), 0u);
    // An RGB24 surface has no alpha, and BrightenSurface is expected to return null for it.
    CairoSurfacePtr rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    EXPECT_FALSE(BrightenSurface(rgb.get())) << "only ARGB32 pictures are brightened";
}

TEST(MemDCTest, CopiesOnlyItsAreaWhenItGoes) {
    // A 20 x 10 opaque blue target; the area {5, 2, 4, 3} is x, y, width and height.
    CairoSurfacePtr target = Canvas(20, 10, 0xFF0000FF);
    CairoPtr cr(cairo_create(target.get()));
    {
        CMyMemDC memDC(cr.get(), {5, 2, 4, 3});
        EXPECT_EQ(memDC.Area(), (ui::Rect{5, 2, 4, 3}));
        ui::SetSourceArgb(memDC.Get(), 0xFFFF0000);
        cairo_paint(memDC.Get());  // in target coordinates, clipped to the area by its size
        // While the CMyMemDC lives, its drawing is held apart from the target.
        EXPECT_EQ(PixelAt(target.get(), 6, 3), 0xFF0000FFu) << "nothing reaches the target before";
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The area covers columns 5 to 8 and rows 2 to 4. Only these turn red when the
            // CMyMemDC goes out of scope; everything else stays blue.
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(PixelAt(target.get(), x, y), inside ? 0xFFFF0000u : 0xFF0000FFu)
                << x << "," << y;
        }
    }
}

// A window drawn at 200 %: the area is in window pixels, the picture and the copy in device
// pixels, twice as many each way.
TEST(MemDCTest, CopiesOnlyItsAreaAtTwoHundredPercent) {
    CairoSurfacePtr target = Canvas(40, 20, 0xFF0000FF);
    // 40 x 20 device pixels at scale 2 make a 20 x 10 window.
    cairo_surface_set_device_scale(target.get(), 2, 2);
    CairoPtr cr(cairo_create(target.get()));
    {
        CMyMemDC memDC(cr.get(), {5, 2, 4, 3});
        ui::SetSourceArgb(memDC.Get(), 0xFFFF0000);
        cairo_paint(memDC.Get());
        // a window-pixel line at the area's left edge covers two device columns
        ui::SetSourceArgb(memDC.Get(), 0xFF00FF00);
        cairo_rectangle(memDC.Get(), 5, 2, 1, 3);
        cairo_fill(memDC.Get());
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The window-pixel area {5, 2, 4, 3} doubles to device columns 10 to 17 and rows 4 to
            // 9.
            const bool inside = x >= 10 && x < 18 && y >= 4 && y < 10;
            // The one-window-pixel green line at x = 5 fills device columns 10 and 11, hence x <
            // 12.
            const std::uint32_t expected = !inside  ? 0xFF0000FFu
                                           : x < 12 ? 0xFF00FF00u
                                                    : 0xFFFF0000u;
            EXPECT_EQ(PixelAt(target.get(), x, y), expected) << x << "," << y;
        }
    }
}

TEST(MemDCTest, EmptyAreaCoversTheClipBox) {
    CairoSurfacePtr target = Canvas(20, 10, 0xFF000000);
    CairoPtr cr(cairo_create(target.get()));
    cairo_rectangle(cr.get(), 3, 4, 6, 2);
    // The clip box, 3,4 sized 6 x 2, is what a CMyMemDC built without an area is expected to take
    // as its area.
    cairo_clip(cr.get());
    {
        CMyMemDC memDC(cr.get());
        EXPECT_EQ(memDC.Area(), (ui::Rect{3, 4, 6, 2}));
        // drawing at target coordinates lands where it should
        ui::SetSourceArgb(memDC.Get(), 0xFF00FF00);
        cairo_rectangle(memDC.Get(), 3, 4, 1, 1);
        cairo_fill(memDC.Get());
    }
    EXPECT_EQ(PixelAt(target.get(), 3, 4), 0xFF00FF00u);
    // (4, 4) lies inside the area but was never drawn. It ends up as 0 rather than black, so the
    // copy overwrites the target instead of blending onto it.
    EXPECT_EQ(PixelAt(target.get(), 4, 4), 0u)
        << "the whole area is replaced, transparent included";
    // (2, 4) is left of the clip and (3, 6) is below its two rows, so both keep the black
    // background.
    EXPECT_EQ(PixelAt(target.get(), 2, 4), 0xFF000000u);
    EXPECT_EQ(PixelAt(target.get(), 3, 6), 0xFF000000u);
}

TEST(PngImageTest, LoadsReportsAndReloads) {
    // a missing id
    EXPECT_EQ(LoadPngResource(9999), nullptr);
    CGdiPlusBitmapResource holder;
    EXPECT_FALSE(holder.LoadPng(9999));
    EXPECT_TRUE(holder.IsEmpty());

    // bytes that are not a picture: an empty image, and a holder that stays empty
    const auto broken = LoadPngResource(9001);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Width(), 0);
    EXPECT_EQ(broken->Height(), 0);
    CairoSurfacePtr canvas = Canvas(4, 4, 0xFF123456);
    CairoPtr cr(cairo_create(canvas.get()));
    broken->Draw(cr.get(), 0, 0);
    EXPECT_EQ(PixelAt(canvas.get(), 1, 1), 0xFF123456u) << "an empty image draws nothing";
    EXPECT_FALSE(holder.LoadPng(9001));
    EXPECT_TRUE(holder.IsEmpty());

    // two real pictures in turn: the second replaces the first
    constexpr art::Picture kFirst = art::kMessageCloseNormal;
    constexpr art::Picture kSecond = art::kMessageBox;
    // Both sizes differ, so a size left over from the first load would fail the checks after the
    // second.
    static_assert(kFirst.width != kSecond.width && kFirst.height != kSecond.height);
    ASSERT_TRUE(holder.LoadPng(kFirst.id));
    EXPECT_EQ(holder.Width(), kFirst.width);
    EXPECT_EQ(holder.Height(), kFirst.height);
    ASSERT_TRUE(holder.LoadPng(kSecond.id));
    EXPECT_EQ(holder.Width(), kSecond.width);
    EXPECT_EQ(holder.Height(), kSecond.height);
    EXPECT_FALSE(holder.LoadPng(9001));
    EXPECT_TRUE(holder.IsEmpty()) << "a failed load leaves nothing of the earlier picture";
}

TEST(TextDrawingTest, FallsBackToSansSerif) {
    const std::vector<std::string> installed = {"DejaVu Sans", "Noto Sans CJK SC", "Arial"};
    // Matching ignores case ("arial" finds "Arial"). An unknown or empty family falls back to
    // "sans-serif".
    EXPECT_EQ(ChooseFontFamily("arial", installed), "Arial");
    EXPECT_EQ(ChooseFontFamily("Noto Sans CJK SC", installed), "Noto Sans CJK SC");
    EXPECT_EQ(ChooseFontFamily("微软雅黑", installed), "sans-serif");
    EXPECT_EQ(ChooseFontFamily("", installed), "sans-serif");
    // Pango sizes are in units of 1 / PANGO_SCALE, so 15 becomes 15 * PANGO_SCALE.
    EXPECT_EQ(pango_font_description_get_size(MakeFont("微软雅黑", 15, true).get()),
              15 * PANGO_SCALE);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(MakeFont("arial", 11, false).get()));
    EXPECT_EQ(pango_font_description_get_weight(MakeFont("arial", 11, true).get()),
              PANGO_WEIGHT_BOLD);
}

// The columns and rows that text inked on a transparent canvas.
struct Ink {
    // Sentinels: right stays -1 when no pixel has any alpha, which the callers treat as nothing
    // drawn.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
Ink InkOf(cairo_surface_t* surface) {
    Ink ink;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            // Any nonzero alpha counts, so anti-aliased edge pixels widen the ink.
            if (PixelAt(surface, x, y) >> 24) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

TEST(TextDrawingTest, CentresFromTheTopAndStaysInsideItsRectangle) {
    const auto font = MakeFont("arial", 11, false);
    {
        CairoSurfacePtr canvas = Canvas(art::kMessageBox.width, art::kMessageBox.height, 0);
        CairoPtr cr(cairo_create(canvas.get()));
        DrawTextCentredInRect(cr.get(), "OK", font.get(), 0xFFDAC29D, {28, 50, 170, 30});
        const Ink ink = InkOf(canvas.get());
        ASSERT_GE(ink.right, 0) << "something was drawn";
        // The rectangle spans x 28 to 197, centre 28 + 85 = 113; the tolerance allows 3 pixels of
        // glyph asymmetry.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 28 + 85, 3) << "centred horizontally";
        // Ink starting within 8 pixels of y = 50 shows the text is placed from the top, not
        // centred vertically in the 30 rows.
        EXPECT_LT(ink.top, 50 + 8) << "starts at the rectangle's top";
    }
    {
        CairoSurfacePtr canvas = Canvas(art::kMessageBox.width, art::kMessageBox.height, 0);
        CairoPtr cr(cairo_create(canvas.get()));
        std::string longText;
        // 40 repeats of a 7-character phrase, far wider than 170 pixels, force wrapping and
        // cutting.
        for (int i = 0; i < 40; ++i) {
            longText += "您是否确认卸载";
        }
        DrawTextCentredInRect(cr.get(), longText, font.get(), 0xFFDAC29D, {28, 50, 170, 30});
        const Ink ink = InkOf(canvas.get());
        // The bounds are inclusive, so the last allowed column is 197 and the last allowed row is
        // 79.
        EXPECT_GE(ink.left, 28);
        EXPECT_LE(ink.right, 28 + 170 - 1);
        EXPECT_GE(ink.top, 50);
        EXPECT_LE(ink.bottom, 50 + 30 - 1) << "a long message never grows out of its box";
    }
}

}  // namespace

namespace {

// The raw pixels of a resource, decoded without any scale.
CairoSurfacePtr DecodeResource(std::string_view type, int id) {
    const auto bytes = platform::LoadResourceBytes(type, id);
    if (!bytes) {
        // ADD_FAILURE marks the test failed but lets it go on; callers check for null.
        ADD_FAILURE() << "no resource " << type << "/" << id;
        return nullptr;
    }
    return DecodePng(bytes->Data(), bytes->Size());
}

// Every device pixel of drawn equals the picture's own, from (0, 0).
void ExpectSamePixels(cairo_surface_t* drawn, cairo_surface_t* picture) {
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    // A failed ASSERT returns only from this void helper, so the calling test keeps running.
    ASSERT_EQ(cairo_image_surface_get_width(drawn), width);
    ASSERT_EQ(cairo_image_surface_get_height(drawn), height);
    int differ = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Exact equality of premultiplied words, so any resampling or blur counts as a
            // difference.
            differ += PixelAt(drawn, x, y) != PixelAt(picture, x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0) << "of " << width * height << " device pixels";
}

}  // namespace

// A window at 200 % (or more) gets the 2x picture: the same size in window pixels, drawn with
// every device pixel of it, where a magnified 1x picture would be blurred.
TEST(PngImageTest, AWindowAtTwoHundredPercentGetsTheTwiceSizedPicturePixelForPixel) {
    constexpr art::Picture kRow = art::kMessageOkNormal;
    // "PNG@2" is the resource type holding the twice-sized pictures.
    const CairoSurfacePtr twice = DecodeResource("PNG@2", kRow.id);
    ASSERT_TRUE(twice);
    // A window at 300 % still expects the 2x picture, not a magnified one.
    for (const int windowScale : {2, 3}) {
        SCOPED_TRACE("window scale " + std::to_string(windowScale));
        for (const bool holder : {false, true}) {
            CGdiPlusBitmapResource resource;
            std::unique_ptr<CGdiPlusBitmap> loaded;
            if (holder) {
                ASSERT_TRUE(resource.LoadPng(kRow.id, windowScale));
            } else {
                loaded = LoadPngResource(kRow.id, windowScale);
                ASSERT_TRUE(loaded);
            }
            const CGdiPlusBitmap& image = holder ? resource : *loaded;
            EXPECT_EQ(image.Scale(), 2);
            // Width and Height are in window pixels and equal the row's 1x size, although the
            // surface holds twice as many pixels each way.
            EXPECT_EQ(image.Width(), kRow.width);
            EXPECT_EQ(image.Height(), kRow.height);

            // Twice the row's size in device pixels at device scale 2 is exactly the picture's
            // window size, so each device pixel can be compared.
            CairoSurfacePtr window = Canvas(kRow.width * 2, kRow.height * 2, 0);
            cairo_surface_set_device_scale(window.get(), 2, 2);
            CairoPtr cr(cairo_create(window.get()));
            image.Draw(cr.get(), 0, 0);
            ExpectSamePixels(window.get(), twice.get());
        }
    }
    // the hover picture is brightened from it and stays a 2x picture
    const auto image = LoadPngResource(kRow.id, 2);
    const CairoSurfacePtr bright = BrightenSurface(image->Surface());
    double scaleX = 0;
    double scaleY = 0;
    // The brightened surface has to keep device scale 2, or it would draw at double size.
    cairo_surface_get_device_scale(bright.get(), &scaleX, &scaleY);
    EXPECT_EQ(scaleX, 2);
    EXPECT_EQ(scaleY, 2);

    // at 100 % the 1x picture, as before
    const auto plain = LoadPngResource(kRow.id, 1);
    EXPECT_EQ(plain->Scale(), 1);
    CairoSurfacePtr window = Canvas(kRow.width, kRow.height, 0);
    CairoPtr cr(cairo_create(window.get()));
    plain->Draw(cr.get(), 0, 0);
    ExpectSamePixels(window.get(), DecodeResource("PNG", kRow.id).get());
}

// A picture that exists at 1x only still shows at 200 %, magnified, and the colour key works on
// the 2x bitmap as on the 1x one.
TEST(PngImageTest, OneScaleOnlyFallsBackAndTheColourKeyHoldsAtTwice) {
    // This id has no 2x version: a request at scale 2 falls back to the 3 x 2 picture at scale 1.
    const auto only = LoadPngResource(9002, 2);
    ASSERT_TRUE(only);
    EXPECT_EQ(only->Scale(), 1);
    EXPECT_EQ(only->Width(), 3);
    EXPECT_EQ(only->Height(), 2);

    // 0x00FF00 is the green that IsKeyGreen checks for in the stored bitmap.
    const auto keyed = LoadColorKeyedBitmap(art::kLoginPopup.id, 0x00FF00, 2);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->Scale(), 2);
    EXPECT_EQ(keyed->Width(), art::kLoginPopup.width);
    // the see-through top rows (9 window pixels, 18 device pixels) and the strip from x = 417
    EXPECT_EQ(PixelAt(keyed->Surface(), 100, 17), 0u);
    EXPECT_EQ(PixelAt(keyed->Surface(), 2 * 417, 300), 0u);
    // Row 18 is the first page row, so it stays opaque.
    EXPECT_EQ(PixelAt(keyed->Surface(), 100, 18) >> 24, 0xFFu);
}
