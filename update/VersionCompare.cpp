/*
 * Turns version texts into comparable integers by dropping dots and reading the rest as a decimal,
 * then compares these numbers to decide on newer builds and on replacing the installed copy.
 */
#include "update/VersionCompare.h"

#include <string>

#include "app/DecimalText.h"

std::int32_t VersionNumberOf(std::string_view versionText) {
    std::string digits;
    for (char c : versionText) {
        if (c != '.') {
            digits += c;
        }
    }
    return ReadDecimalInt(digits);
}

bool IsNewerVersion(std::string_view candidate, std::string_view current) {
    const std::int32_t number = VersionNumberOf(candidate);
    return number > 0 && number > VersionNumberOf(current);
}

bool ShouldReplaceInstalledCopy(std::string_view installedVersion,
                                std::string_view runningVersion) {
    return VersionNumberOf(installedVersion) == 0 ||
           IsNewerVersion(runningVersion, installedVersion);
}
