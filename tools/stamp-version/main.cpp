// stamp-version: writes a copy of a built executable that carries another version in its
// package-metadata note, e.g. to serve as a newer build to the self-update.
//
//   stamp-version INPUT OUTPUT VERSION
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ElfPackageNote.h"
#include "platform/FileSystem.h"

namespace {

// Prints the message on stderr after the tool's name and returns exit status 1, so each failure
// path can end with a single return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "stamp-version: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Exit status is 2 for a wrong argument count, 1 for any other failure and 0 on success.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stamp-version INPUT OUTPUT VERSION\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    const std::string version = argv[3];

    const platform::PackageNoteLookup note = platform::FindPackageMetadataNote(input);
    if (note.status != platform::PackageNoteStatus::Found) {
        return Fail(input + ": no package-metadata note");
    }
    // With exceptions off (no callback, allow_exceptions false) bad JSON yields a discarded value
    // instead of throwing, which the object check then rejects.
    auto json = nlohmann::json::parse(note.json, nullptr, false);
    if (!json.is_object()) {
        return Fail(input + ": the note's JSON is damaged");
    }
    json["version"] = version;
    std::string text = json.dump();
    // The note is patched in place, so the new JSON plus a terminating NUL must fit the existing
    // description; e.g. 64 bytes allow at most 63 characters.
    if (text.size() + 1 > note.descSize) {
        return Fail("the version does not fit in the note's " + std::to_string(note.descSize) +
                    " bytes");
    }
    // NUL padding makes the write cover the whole old description, so no tail of a longer old JSON
    // survives.
    text.resize(note.descSize, '\0');

    if (!platform::CopyFileReplacing(input, output)) {
        return Fail("cannot copy " + input + " to " + output);
    }
    // The copy is opened read-write without truncation, so only the description bytes at
    // descOffset change.
    std::fstream file(output, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(note.descOffset));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Checked after close, which also fails on a stream that never opened, so open, seek and write
    // failures all land here.
    if (!file) {
        return Fail("cannot write " + output);
    }
    return 0;
}
