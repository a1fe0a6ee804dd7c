// The package note reader on any file: what it reports found must lie inside the file and be
// the description's text up to its first NUL.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/ElfPackageNote.h"
#include "platform/PieceIo.h"

namespace {

// One file per process, rewritten for every input and removed at exit.
const std::string& InputPath() {
    // Never destroyed: the exit handler still needs it.
    static const std::string& path = *new std::string([] {
        std::string p = fuzz::ProcessTempPath("elfnote-fuzz");
        std::atexit([] { ::unlink(InputPath().c_str()); });
        return p;
    }());
    return path;
}

void WriteInput(std::string_view bytes) {
    const int fd = ::open(InputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, InputPath());
    FUZZ_CHECK(platform::WriteAll(fd, bytes), InputPath());
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    WriteInput(bytes);
    const platform::PackageNoteLookup note = platform::FindPackageMetadataNote(InputPath());
    FUZZ_CHECK(note.status != platform::PackageNoteStatus::FileMissing, InputPath());
    if (note.status != platform::PackageNoteStatus::Found) {
        FUZZ_CHECK(note.json.empty(), fuzz::Shown(note.json));
        return 0;
    }
    // Any file shorter than an ELF header is no ELF file.
    FUZZ_CHECK(size >= 52, std::to_string(size));
    FUZZ_CHECK(note.descOffset <= size && note.descSize <= size - note.descOffset,
               std::to_string(note.descOffset) + "+" + std::to_string(note.descSize));
    const std::string_view desc = bytes.substr(note.descOffset, note.descSize);
    FUZZ_CHECK(note.json == desc.substr(0, desc.find('\0')), fuzz::Shown(note.json));
    return 0;
}
