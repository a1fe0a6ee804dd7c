// Zip archives from outside: every entry is listed and extracted below a base folder, and
// nothing may land anywhere else, however the entries are named.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "setup/ZipExtract.h"

namespace fs = std::filesystem;

namespace {

// <TMPDIR>/orvenna-zip-fuzz-<pid>/outer/inner/base: a name that climbs out of the base folder by
// up to three steps leaves a trace in one of the folders around it.
struct Folders {
    fs::path root;
    std::vector<fs::path> chain;  // root, outer, inner, base
};

const Folders& TheFolders() {
    // Never destroyed: the exit handler still needs it.
    static const Folders& folders = *new Folders([] {
        Folders f;
        f.root = fuzz::ProcessTempPath("zip-fuzz");
        f.chain = {f.root, f.root / "outer", f.root / "outer" / "inner",
                   f.root / "outer" / "inner" / "base"};
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(TheFolders().root, ignored);
        });
        return f;
    }());
    return folders;
}

// Extracted entries may be read-only files in read-only folders: open them up, then remove.
void Empty(const fs::path& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        fs::remove_all(entry.path(), error);
    }
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folders& folders = TheFolders();
    std::error_code error;
    fs::create_directories(folders.chain.back(), error);
    FUZZ_CHECK(!error, folders.chain.back().string());
    const std::string base = folders.chain.back().string();

    ZipHandlePtr zip = OpenZipFromMemory(data, size);
    if (zip) {
        FUZZ_CHECK(SetZipBaseFolder(zip.get(), base) == ZipResult::Ok, base);
        ZipEntryInfo count;
        FUZZ_CHECK(GetZipEntry(zip.get(), -1, count) == ZipResult::Ok, "entry count");
        FUZZ_CHECK(count.index >= 0, std::to_string(count.index));
        std::set<int> seen;
        for (int i = 0; i < count.index; ++i) {
            ZipEntryInfo entry;
            if (GetZipEntry(zip.get(), i, entry) != ZipResult::Ok) {
                continue;
            }
            // Each entry is described once, under its own index.
            FUZZ_CHECK(entry.index == i, std::to_string(entry.index) + " for " + std::to_string(i));
            FUZZ_CHECK(seen.insert(entry.index).second, std::to_string(i));
            const ZipResult result = ExtractZipEntry(zip.get(), i, entry.name);
            if (result != ZipResult::Ok || (entry.attributes & kZipAttrDirectory) ||
                entry.name.find('\\') != std::string::npos) {
                continue;
            }
            // An extracted file is where its name says, and holds the whole entry.
            const fs::path written = base + "/" + entry.name;
            struct stat st {};
            FUZZ_CHECK(::lstat(written.c_str(), &st) == 0 && S_ISREG(st.st_mode),
                       fuzz::Shown(entry.name));
            FUZZ_CHECK(static_cast<std::uint64_t>(st.st_size) == entry.uncompressedSize,
                       fuzz::Shown(entry.name) + " " + std::to_string(st.st_size));
        }
        FUZZ_CHECK(CloseZipHandle(std::move(zip)) == ZipResult::Ok, "close");
    }

    // Nothing was written outside the base folder.
    for (std::size_t level = 0; level + 1 < folders.chain.size(); ++level) {
        const auto names = Names(folders.chain[level]);
        FUZZ_CHECK(
            names.size() == 1 && names[0] == folders.chain[level + 1].filename().string(),
            folders.chain[level].string() + " holds " + std::to_string(names.size()) + " names");
    }
    Empty(folders.chain.back());
    return 0;
}
