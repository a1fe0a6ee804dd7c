#pragma once

// The window scale for a desktop set to 200 % only through the X resource Xft.dpi (xrdb). GTK 3
// on X11 takes its window scale from GDK_SCALE or from an XSETTINGS daemon alone, yet reads
// Xft.dpi for its fonts: without help such a desktop gets small windows with doubled text.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What the desktop says before the toolkit starts.
struct DisplayScaleSources {
    std::optional<std::string> gdkScale;     // GDK_SCALE, when set
    std::optional<std::string> gdkDpiScale;  // GDK_DPI_SCALE, when set
    bool xsettingsDaemon = false;            // a daemon owns the screen's XSETTINGS selection
    std::optional<std::string> resources;    // the root window's RESOURCE_MANAGER, when set
};

// What to put into the environment before the toolkit starts.
struct ToolkitScale {
    std::string gdkScale;                    // GDK_SCALE
    std::optional<std::string> gdkDpiScale;  // GDK_DPI_SCALE, when it is to be set
};

// The Xft.dpi of an X resource database text ("Xft.dpi:\t192\n..."): Xft.dpi, else Xft*dpi,
// else *dpi, as X looks the resource up for the Xft class. Nothing when none is given or its
// value is not a positive number.
std::optional<double> XftDpiOfResources(std::string_view resources);

// 200 % (GDK_SCALE 2) when Xft.dpi is 192 or more, with GDK_DPI_SCALE 0.5 so that the fonts,
// which GTK already sizes by Xft.dpi, are not doubled again by the window scale; a
// GDK_DPI_SCALE the user set stays. Nothing, so that GTK decides alone, when GDK_SCALE is set
// (whatever its value), when an XSETTINGS daemon runs (it gives GTK the scale and the
// fonts' resolution together), or when Xft.dpi is missing or lower.
std::optional<ToolkitScale> ChooseToolkitScale(const DisplayScaleSources& sources);

}  // namespace platform
