/*
 * Derives a GTK window scale from the X resource database. XftDpiOfResources picks the Xft.dpi
 * value out of the resource text line by line. ChooseToolkitScale turns a high enough value into
 * GDK_SCALE and GDK_DPI_SCALE settings, unless the environment or an XSETTINGS daemon already
 * decides the scale.
 */
#include "platform/DisplayScale.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Strips spaces and tabs at both ends, and a carriage return at the end, so CRLF lines compare; an
// all-blank text gives empty.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole text must be a finite number above zero: "192" gives 192, while "192x", "0", "-96" or
// "inf" give nothing.
std::optional<double> PositiveNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> XftDpiOfResources(std::string_view resources) {
    // The most specific name wins, wherever it stands; a later line of one name replaces an
    // earlier one, as xrdb's merge does.
    constexpr std::string_view kNames[] = {"Xft.dpi", "Xft*dpi", "*dpi"};
    std::optional<std::string_view> found[std::size(kNames)];
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = Trim(line.substr(0, colon));
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (name == kNames[i]) {
                found[i] = Trim(line.substr(colon + 1));
            }
        }
    }
    // The first name present decides even when its value is not a number: "Xft.dpi: x" together
    // with "*dpi: 192" gives nothing.
    for (const auto& value : found) {
        if (value) {
            return PositiveNumber(*value);
        }
    }
    return std::nullopt;
}

std::optional<ToolkitScale> ChooseToolkitScale(const DisplayScaleSources& sources) {
    if (sources.gdkScale || sources.xsettingsDaemon || !sources.resources) {
        return std::nullopt;
    }
    const std::optional<double> dpi = XftDpiOfResources(*sources.resources);
    // Example: 144 (150 %) or no usable value leaves GTK alone; 192 and above gives the doubled
    // scale.
    if (!dpi || *dpi < 192) {
        return std::nullopt;
    }
    ToolkitScale scale{"2", std::nullopt};
    if (!sources.gdkDpiScale) {
        scale.gdkDpiScale = "0.5";
    }
    return scale;
}

}  // namespace platform
