#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The freedesktop package-metadata note of an ELF file: section ".note.package", owner
// "FDO", type 0xcafe1a7e, a NUL-terminated JSON object as its description.
inline constexpr std::uint32_t kPackageMetadataNoteType = 0xcafe1a7e;

enum class PackageNoteStatus {
    FileMissing,  // nothing at the path
    NoNote,       // a file that is not ELF, is damaged, or carries no such note
    Found,
};

struct PackageNoteLookup {
    PackageNoteStatus status = PackageNoteStatus::FileMissing;
    std::string json;              // the description up to its first NUL
    std::uint64_t descOffset = 0;  // where the description starts in the file
    std::uint32_t descSize = 0;    // the description's full size, padding included
};

// Finds the note by the section headers, or by the program headers when a file has none.
// Every offset and size read from the file is bounds-checked.
PackageNoteLookup FindPackageMetadataNote(const std::string& path);

}  // namespace platform
