#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "gui/rig/XClient.h"

namespace gui_rig {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    bool operator==(const Rgba&) const = default;
    // Every channel within tolerance of other's (alpha included).
    bool Near(const Rgba& other, int tolerance) const;
};
std::ostream& operator<<(std::ostream& out, const Rgba& color);

// A PNG image loaded into memory, e.g. a screenshot of the root window. Pixels are addressed
// in the image's own coordinates, which for a root screenshot are the screen's.
class Screenshot {
public:
    // Throws std::runtime_error when the file cannot be read as an image.
    explicit Screenshot(const std::string& path);
    Screenshot(Screenshot&&) noexcept;
    Screenshot& operator=(Screenshot&&) noexcept;
    ~Screenshot();

    const std::string& Path() const { return m_path; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Throws std::out_of_range outside the image.
    Rgba Pixel(int x, int y) const;
    Rgba Pixel(Point p) const { return Pixel(p.x, p.y); }
    // How many pixels inside area (clipped to the image) have exactly this colour.
    int CountPixels(const Rect& area, const Rgba& color) const;

private:
    struct Image;
    std::string m_path;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Image> m_image;
};

// The smallest rectangle holding every pixel that differs between two images of one size;
// nothing when they are equal. Throws std::invalid_argument when the sizes differ.
std::optional<Rect> ChangedArea(const Screenshot& before, const Screenshot& after);

}  // namespace gui_rig
