#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The decisions about one zip entry's stored fields, apart from the archive reader.

// Attribute bits of an entry's description.
inline constexpr std::uint32_t kZipAttrReadOnly = 0x01;
inline constexpr std::uint32_t kZipAttrHidden = 0x02;
inline constexpr std::uint32_t kZipAttrSystem = 0x04;
inline constexpr std::uint32_t kZipAttrDirectory = 0x10;
inline constexpr std::uint32_t kZipAttrArchive = 0x20;

// The attribute bits of an entry from its "version made by" field and its external
// attributes. Archives from MS-DOS-like systems (made-by host 0, 7, 11, 14) carry the bits
// themselves; for any other host (Unix among them) the directory and owner-write bits of the
// file mode decide, archive is always set and hidden and system never.
std::uint32_t MapZipAttributes(std::uint16_t versionMadeBy, std::uint32_t externalAttributes);

// An MS-DOS date and time (date in the high 16 bits, time in the low 16) read as local time.
std::time_t DosDateTimeToTime(std::uint32_t dosDateTime);

// The times of an Info-ZIP extended-timestamp ("UT") record, each present only when its
// flag bit is set and its four bytes lie inside the extra field.
struct ExtendedTimestamp {
    std::optional<std::time_t> modification;
    std::optional<std::time_t> access;
    std::optional<std::time_t> creation;
};

// Finds the first "UT" record in a local extra field; nothing when there is none.
std::optional<ExtendedTimestamp> ParseExtendedTimestamp(std::string_view extraField);

// Cleans a stored entry name so that it stays below the folder it is extracted to: drops a
// drive prefix ("C:"), leading separators, and everything up to a "/../"-like step, until
// none of these applies. "/" and "\" both separate.
std::string CleanZipEntryName(std::string_view name);

// Whether a relative name has a ".." step, which could climb out of the base folder.
bool HasParentStep(std::string_view name);
