/*
 * Reads and writes one key of one section in a profile text file. Both go through ReadFileLimited,
 * so neither reads more than kMaxProfileFileBytes.
 */
#include "platform/ProfileFile.h"

#include "platform/FileSystem.h"
#include "platform/ProfileText.h"

namespace platform {

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
    const ReadLimitedResult file = ReadFileLimited(path, kMaxProfileFileBytes);
    // Any status other than Ok, a missing file among them, reads as defaultValue, and so does a
    // key that is not found.
    if (file.status != ReadLimitedStatus::Ok) {
        return std::string(defaultValue);
    }
    return FindProfileValue(file.bytes, section, key).value_or(std::string(defaultValue));
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    // Names and value are checked before the file is touched, so a refused write reads nothing.
    if (!IsValidProfileName(section) || !IsValidProfileName(key) || !IsValidProfileValue(value)) {
        return false;
    }
    const ReadLimitedResult file = ReadFileLimited(path, kMaxProfileFileBytes);
    // Missing is let through, so the first write to an absent file still goes ahead.
    if (file.status != ReadLimitedStatus::Ok && file.status != ReadLimitedStatus::Missing) {
        return false;  // never replace what could not be read whole
    }
    return ReplaceFileContents(path, SetProfileValue(file.bytes, section, key, value));
}

}  // namespace platform
