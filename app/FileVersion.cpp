/*
 * Reads an executable's version from the JSON of its package-metadata ELF note and keeps a missing
 * file, a missing note and an unusable note apart as distinct results.
 */
#include "app/FileVersion.h"

#include <nlohmann/json.hpp>

#include "platform/ElfPackageNote.h"

std::string GetFileVersionText(const std::string& path) {
    const platform::PackageNoteLookup note = platform::FindPackageMetadataNote(path);
    switch (note.status) {
        case platform::PackageNoteStatus::FileMissing:
            return {};
        case platform::PackageNoteStatus::NoNote:
            return kNoVersionText;
        case platform::PackageNoteStatus::Found:
            break;
    }
    // With exceptions off, malformed JSON gives a discarded value, which is not an object, so the
    // function returns the empty text below.
    const auto json = nlohmann::json::parse(note.json, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        return {};
    }
    const auto version = json.find("version");
    // A "version" that is not a string, such as a number, also gives the empty text.
    return version != json.end() && version->is_string() ? version->get<std::string>()
                                                         : std::string();
}
