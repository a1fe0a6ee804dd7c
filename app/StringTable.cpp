/*
 * Serves the program's fixed texts by number from a built-in table. The login page and version
 * server addresses are the exceptions: they are built on each call from the publisher's base
 * address, so $ORVENNA_PUBLISHER can replace the built-in one. NormalizePublisherAddress decides
 * what counts as a valid base address.
 */
#include "app/StringTable.h"

#include <cstdio>
#include <cstdlib>

#include "BuildConfig.h"

namespace {

// Searched in order; the first entry with a matching id wins.
constexpr struct {
    unsigned id;
    const char* text;
} kStrings[] = {
    {ids::kGameTitle, "Orvenna"},
    {ids::kPublisherName, "Valdoro"},
    {ids::kLauncherTitle, "Orvenna登录器"},
    {ids::kUninstallName, "卸载-Orvenna"},
    {ids::kCacheCleaningText, "缓存清理中，请稍后……"},
    {ids::kGameCode, "qv"},
    {ids::kDownloadFileName, "/pxqvtmp.exe"},
    {ids::kBrandFolderPath, "/plexo/"},
    {ids::kUninstallCopyPath, "/cache/pxqvtmpu.exe"},
    {ids::kBrandFolder, "plexo"},
    {ids::kPublisherSite, "Valdoro"},
    {ids::kVersionQuery, "getClientVersion.php?p=plexo&g=qv&v="},
    {ids::kSettingsFileName, "res//systemset.ini"},
};

constexpr const char* kLoginPagePath = "/client/gamecode/qv/skin/as/";

}  // namespace

std::optional<std::string> NormalizePublisherAddress(std::string_view text) {
    std::string_view host;
    // Schemes are compared case-sensitively. A text with neither scheme leaves host empty and is
    // rejected below.
    for (std::string_view scheme : {"http://", "https://"}) {
        if (text.substr(0, scheme.size()) == scheme) {
            host = text.substr(scheme.size());
            break;
        }
    }
    if (!host.empty() && host.back() == '/') {
        host.remove_suffix(1);
    }
    if (host.empty() || host.front() == ':') {
        return std::nullopt;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) {
            return std::nullopt;
        }
    }
    return std::string(text.substr(0, text.size() - (text.back() == '/' ? 1 : 0)));
}

std::string GetPublisherAddress() {
    const char* fromEnvironment = std::getenv("ORVENNA_PUBLISHER");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        if (auto address = NormalizePublisherAddress(fromEnvironment)) {
            return *address;
        }
        // The static flag prints the warning once per process, even though the environment is read
        // again on every lookup of 114 or 191.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(
                stderr, "orvenna: ignoring ORVENNA_PUBLISHER=\"%s\": expected http://host[:port]\n",
                fromEnvironment);
        }
    }
    return kBuiltInPublisherUrl;
}

std::string LoadStringResource(unsigned id) {
    if (id == ids::kLoginPageUrl) {
        // kLoginPagePath begins with "/" and relies on the normalized address having no trailing
        // "/".
        return GetPublisherAddress() + kLoginPagePath;
    }
    if (id == ids::kVersionServerUrl) {
        return GetPublisherAddress();
    }
    for (const auto& entry : kStrings) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return {};
}
