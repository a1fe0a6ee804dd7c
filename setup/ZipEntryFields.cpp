/*
 * Turns the raw fields of a zip entry into usable values: attribute bits, local times, Info-ZIP
 * timestamps and a name kept below the extraction folder. CleanZipEntryName strips what would
 * escape the folder. HasParentStep is the later check the extractor applies to the final name.
 */
#include "setup/ZipEntryFields.h"

#include <algorithm>

namespace {

// Little-endian: the highest byte is read first and shifted down. Example: bytes 34 12 with width
// 2 give 0x1234.
std::uint32_t ReadLe(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::uint32_t MapZipAttributes(std::uint16_t versionMadeBy, std::uint32_t externalAttributes) {
    // The host system is the high byte of "version made by".
    const unsigned host = versionMadeBy >> 8;
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        return externalAttributes & (kZipAttrReadOnly | kZipAttrHidden | kZipAttrSystem |
                                     kZipAttrDirectory | kZipAttrArchive);
    }
    // Example: Unix mode 0100644 stored as 0x81A40000 has no directory bit and has owner-write
    // set, so only the archive bit (0x20) results.
    std::uint32_t attributes = kZipAttrArchive;
    if (externalAttributes & 0x40000000) {  // S_IFDIR in the high 16 bits
        attributes |= kZipAttrDirectory;
    }
    if (!(externalAttributes & 0x00800000)) {  // no S_IWUSR
        attributes |= kZipAttrReadOnly;
    }
    return attributes;
}

std::time_t DosDateTimeToTime(std::uint32_t dosDateTime) {
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFF;
    std::tm fields{};
    fields.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    fields.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    fields.tm_mday = static_cast<int>(date & 0x1F);
    fields.tm_hour = static_cast<int>(time >> 11);
    fields.tm_min = static_cast<int>((time >> 5) & 0x3F);
    // The time stores seconds halved. Example: time 0x6B4F gives 13:26:30.
    fields.tm_sec = static_cast<int>(2 * (time & 0x1F));
    // -1 lets mktime decide daylight saving time for that local date.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

std::optional<ExtendedTimestamp> ParseExtendedTimestamp(std::string_view extra) {
    std::size_t pos = 0;
    // Each record is a 2-byte id and a 2-byte size, and a "UT" record needs a fifth byte for its
    // flags.
    while (extra.size() >= pos + 5) {
        const std::uint32_t size = ReadLe(extra, pos + 2, 2);
        if (extra.substr(pos, 2) != "UT") {
            // Records other than "UT" are skipped by their header plus their declared size.
            pos += 4 + size;
            continue;
        }
        ExtendedTimestamp times;
        const unsigned flags = static_cast<unsigned char>(extra[pos + 4]);
        // A declared size larger than the field is cut to the field's end, so the reads stay in
        // bounds.
        const std::size_t end = std::min(extra.size(), pos + 4 + size);
        std::size_t at = pos + 5;
        auto take = [&](unsigned flag, std::optional<std::time_t>& out) {
            if ((flags & flag) && at + 4 <= end) {
                // The times are read as signed 32-bit values. Present times follow one another in
                // flag order: flags 0x5 put modification at pos+5 and creation at pos+9.
                out = static_cast<std::int32_t>(ReadLe(extra, at, 4));
                at += 4;
            }
        };
        take(0x1, times.modification);
        take(0x2, times.access);
        take(0x4, times.creation);
        return times;
    }
    return std::nullopt;
}

std::string CleanZipEntryName(std::string_view name) {
    std::string text(name);
    for (;;) {
        if (text.size() >= 2 && text[1] == ':') {
            text.erase(0, 2);
            continue;
        }
        if (!text.empty() && IsSeparator(text.front())) {
            text.erase(0, 1);
            continue;
        }
        bool cut = false;
        // Everything up to and including a middle ".." step is cut. Example: "C:\x\..\y" loses
        // "C:", then "\", then "x\..\", which leaves "y".
        for (const char* step : {"\\..\\", "\\../", "/../", "/..\\"}) {
            if (const auto at = text.find(step); at != std::string::npos) {
                text.erase(0, at + 4);
                cut = true;
                break;
            }
        }
        if (!cut) {
            return text;
        }
    }
}

bool HasParentStep(std::string_view name) {
    std::size_t start = 0;
    // The <= also checks the empty piece after a trailing separator. "a/.." is true and "a/..b" is
    // false.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        if (name.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}
