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

bool ShouldReplaceInstalledCopy(std::string_view installedVersion,
                                std::string_view runningVersion) {
    const std::int32_t installed = VersionNumberOf(installedVersion);
    return installed == 0 || installed < VersionNumberOf(runningVersion);
}
