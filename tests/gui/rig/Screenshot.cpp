/*
 * Loads an image file through gdk-pixbuf and reads colours out of its raw pixel buffer. The
 * private Image owns the pixbuf and caches its buffer layout. Screenshot rejects anything but
 * 8-bit samples with at least three channels, so Image::At can always read R, G, B and an optional
 * alpha byte. Pixel checks bounds, CountPixels clips its area to the image, and ChangedArea
 * compares two images of one size pixel by pixel to bound their differences.
 */
#include "gui/rig/Screenshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace gui_rig {

bool Rgba::Near(const Rgba& other, int tolerance) const {
    // The channels promote to int, so the differences cannot wrap. For r 250 against 245 with
    // tolerance 5, the difference is 5, which passes.
    return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
           std::abs(b - other.b) <= tolerance && std::abs(a - other.a) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, const Rgba& color) {
    // int{} makes each channel print as a number rather than as a character.
    return out << "rgba(" << int{color.r} << ',' << int{color.g} << ',' << int{color.b} << ','
               << int{color.a} << ')';
}

struct Screenshot::Image {
    explicit Image(GdkPixbuf* loaded) : pixbuf(loaded) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // The Image owns the one reference it was given and drops it here. Copying is deleted so that
    // reference is dropped only once.
    ~Image() { g_object_unref(pixbuf); }

    GdkPixbuf* pixbuf;
    // Members initialise in declaration order, so these read the pixbuf already stored above.
    // Moving them above pixbuf would read it uninitialised.
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;

    Rgba At(int x, int y) const {
        // The byte offset is y * rowstride + x * channels. With rowstride 4000 and 4 channels,
        // (10, 2) gives 8000 + 40 = 8040. The size_t casts keep large images from overflowing int.
        const guint8* p = pixels + static_cast<std::size_t>(y) * rowstride +
                          static_cast<std::size_t>(x) * channels;
        // An image without alpha reads as fully opaque.
        return Rgba{p[0], p[1], p[2], hasAlpha ? p[3] : std::uint8_t{255}};
    }
};

Screenshot::Screenshot(const std::string& path) : m_path(path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        std::string reason = error != nullptr ? error->message : "unknown error";
        // The GError is freed before throwing, and reason already holds a copy of its message.
        g_clear_error(&error);
        throw std::runtime_error("cannot load the image " + path + ": " + reason);
    }
    // m_image takes the pixbuf before the checks below, so a throw still releases it through the
    // member's destructor.
    m_image = std::make_unique<Image>(pixbuf);
    m_width = gdk_pixbuf_get_width(pixbuf);
    m_height = gdk_pixbuf_get_height(pixbuf);
    // At assumes one byte per sample and reads three colour bytes per pixel, so anything else is
    // refused here.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || m_image->channels < 3) {
        throw std::runtime_error("not an 8-bit RGB image: " + path);
    }
}

// These are defaulted here, where Image is complete, as unique_ptr needs in order to destroy it.
Screenshot::Screenshot(Screenshot&&) noexcept = default;
Screenshot& Screenshot::operator=(Screenshot&&) noexcept = default;
Screenshot::~Screenshot() = default;

Rgba Screenshot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        throw std::out_of_range("pixel " + std::to_string(x) + "," + std::to_string(y) +
                                " outside the " + std::to_string(m_width) + "x" +
                                std::to_string(m_height) + " image " + m_path);
    }
    return m_image->At(x, y);
}

int Screenshot::CountPixels(const Rect& area, const Rgba& color) const {
    // Clipping limits the loops to the image. An area at x = -5 with width 10 covers columns 0 to
    // 4. Colours must match exactly, not within a tolerance.
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, m_width);
    const int bottom = std::min(area.y + area.height, m_height);
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += m_image->At(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

std::optional<Rect> ChangedArea(const Screenshot& before, const Screenshot& after) {
    if (before.Width() != after.Width() || before.Height() != after.Height()) {
        throw std::invalid_argument("images of different sizes: " + before.Path() + ", " +
                                    after.Path());
    }
    // The bounds start past the far edge and at -1, so the first differing pixel sets all four. If
    // right is still -1 at the end, nothing differed.
    int left = before.Width();
    int top = before.Height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < before.Height(); ++y) {
        for (int x = 0; x < before.Width(); ++x) {
            if (!(before.Pixel(x, y) == after.Pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    // The bounds are inclusive. Differences at x = 3 and x = 7 give a width of 7 - 3 + 1 = 5.
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace gui_rig
