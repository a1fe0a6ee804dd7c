#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers of the string table. Paths use "/" where the texts had a backslash.
namespace ids {
inline constexpr unsigned kGameTitle = 102;          // "Orvenna"
inline constexpr unsigned kPublisherName = 105;      // Start-menu folder
inline constexpr unsigned kLauncherTitle = 107;      // splash and launcher title
inline constexpr unsigned kUninstallName = 109;      // uninstall entry name
inline constexpr unsigned kLoginPageUrl = 114;       // the publisher's login page
inline constexpr unsigned kCacheCleaningText = 116;  // wait overlay text
inline constexpr unsigned kGameCode = 117;           // "qv"
inline constexpr unsigned kDownloadFileName = 118;   // "/pxqvtmp.exe"
inline constexpr unsigned kBrandFolderPath = 119;    // "/plexo/"
inline constexpr unsigned kUninstallCopyPath = 120;  // "/cache/pxqvtmpu.exe"
inline constexpr unsigned kBrandFolder = 124;        // "plexo"
inline constexpr unsigned kPublisherSite = 125;      // desktop entry name prefix
inline constexpr unsigned kVersionServerUrl = 191;   // scheme and host, no path
inline constexpr unsigned kVersionQuery = 192;       // version check query
inline constexpr unsigned kSettingsFileName = 197;   // "res//systemset.ini"
}  // namespace ids

// The text of string id; the empty text when the table has no such entry. Strings 114 and
// 191 are built from the publisher's base address (GetPublisherAddress).
std::string LoadStringResource(unsigned id);

// The publisher's base address: $ORVENNA_PUBLISHER when it is a valid one, else the
// address built into the program. An invalid $ORVENNA_PUBLISHER is reported once on
// standard error and ignored.
std::string GetPublisherAddress();

// text as a base address: "http://" or "https://", a host with an optional port, nothing
// after it but an optional trailing "/" (which is dropped). Nothing when text is not one.
std::optional<std::string> NormalizePublisherAddress(std::string_view text);
