#include "setup/ZipExtract.h"

#include <unistd.h>

#include <climits>
#include <limits>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PieceIo.h"
#include "platform/TextEncoding.h"
#include "setup/ZipMemorySource.h"

namespace {

constexpr std::size_t kCopyBufferSize = 16384;
constexpr std::size_t kMaxStoredNameBytes = 259;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAbsoluteName(std::string_view name) {
    return (!name.empty() && IsSeparator(name.front())) || (name.size() >= 2 && name[1] == ':');
}

std::string WithForwardSlashes(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

// Makes root (when given) and then each level of folder below it; failures are left for
// the file creation to report.
void MakeFolders(const std::string& root, std::string_view folder) {
    if (!root.empty() && !platform::PathExists(root)) {
        platform::MakeFolder(root);
    }
    if (folder.empty()) {
        return;
    }
    const auto last = folder.find_last_of('/');
    if (last != std::string_view::npos && last != 0) {
        MakeFolders(root, folder.substr(0, last));
    }
    const std::string path = root + std::string(folder);
    if (!platform::PathExists(path)) {
        platform::MakeFolder(path);
    }
}

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return "./";
    }
    std::string folder = buffer.data();
    return folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

struct ZipHandle {
    ZipHandle(const void* data, std::size_t length) : source(data, length) {}
    ~ZipHandle() {
        CloseOpenEntry();
        if (archive != nullptr) {
            unzClose(archive);
        }
    }

    void CloseOpenEntry() {
        if (entryOpen) {
            unzCloseCurrentFile(archive);
            entryOpen = false;
        }
    }

    // Moves minizip's cursor to entry index, walking forward from the current entry and
    // starting over when index lies before it. False when the directory ends or is damaged
    // before index is reached. Where the walk broke is kept: the archive does not change,
    // so an end record that claims many more entries than the directory holds costs one walk,
    // not one for every entry it claims.
    bool MoveTo(int index) {
        if (index >= unreachableFrom) {
            return false;
        }
        if (current < 0 || index < current) {
            current = -1;
            if (unzGoToFirstFile(archive) != UNZ_OK) {
                unreachableFrom = 0;
                return false;
            }
            current = 0;
        }
        while (current < index) {
            if (unzGoToNextFile(archive) != UNZ_OK) {
                unreachableFrom = current + 1;
                current = -1;
                return false;
            }
            ++current;
        }
        return true;
    }

    ZipResult Describe(int index, ZipEntryInfo& out);

    ZipMemorySource source;
    unzFile archive = nullptr;
    int entryCount = 0;
    int current = -1;  // the entry minizip's cursor is on; -1 when unknown
    int unreachableFrom = std::numeric_limits<int>::max();  // the first entry the walk misses
    bool entryOpen = false;
    std::optional<ZipEntryInfo> cached;
    std::vector<char> copyBuffer;
    std::string baseFolder;
};

void ZipHandleDeleter::operator()(ZipHandle* handle) const {
    delete handle;
}

ZipResult ZipHandle::Describe(int index, ZipEntryInfo& out) {
    if (cached && cached->index == index) {
        out = *cached;
        return ZipResult::Ok;
    }
    if (!MoveTo(index)) {
        return ZipResult::HeaderMismatch;
    }
    unz_file_info64 info{};
    char storedName[kMaxStoredNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(archive, &info, storedName, kMaxStoredNameBytes, nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
        return ZipResult::HeaderMismatch;
    }
    const std::size_t nameLength =
        info.size_filename < kMaxStoredNameBytes ? info.size_filename : kMaxStoredNameBytes;

    // Opening the entry raw checks its local header without starting to inflate.
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) {
        return ZipResult::HeaderMismatch;
    }
    const int extraSize = unzGetLocalExtrafield(archive, nullptr, 0);
    std::string extra(extraSize > 0 ? static_cast<std::size_t>(extraSize) : 0, '\0');
    const int extraRead =
        extra.empty()
            ? 0
            : unzGetLocalExtrafield(archive, extra.data(), static_cast<unsigned>(extra.size()));
    unzCloseCurrentFile(archive);
    if (extraSize < 0 || extraRead != extraSize) {
        return ZipResult::ExtraFieldUnreadable;
    }

    ZipEntryInfo entry;
    entry.index = index;
    entry.name =
        CleanZipEntryName(platform::MakeValidUtf8(std::string_view(storedName, nameLength)));
    entry.attributes = MapZipAttributes(static_cast<std::uint16_t>(info.version),
                                        static_cast<std::uint32_t>(info.external_fa));
    const std::time_t dosTime = DosDateTimeToTime(static_cast<std::uint32_t>(info.dosDate));
    entry.accessTime = entry.creationTime = entry.modificationTime = dosTime;
    if (const auto ut = ParseExtendedTimestamp(extra)) {
        entry.modificationTime = ut->modification.value_or(entry.modificationTime);
        entry.accessTime = ut->access.value_or(entry.accessTime);
        entry.creationTime = ut->creation.value_or(entry.creationTime);
    }
    entry.compressedSize = static_cast<std::uint32_t>(info.compressed_size);
    entry.uncompressedSize = static_cast<std::uint32_t>(info.uncompressed_size);
    cached = entry;
    out = std::move(entry);
    return ZipResult::Ok;
}

ZipHandlePtr OpenZipFromMemory(const void* data, std::size_t length) {
    ZipHandlePtr handle(new ZipHandle(data, length));
    handle->baseFolder = CurrentFolder();
    handle->archive = handle->source.Open();
    if (handle->archive == nullptr) {
        return nullptr;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle->archive, &global) != UNZ_OK || global.number_entry > INT_MAX) {
        return nullptr;
    }
    handle->entryCount = static_cast<int>(global.number_entry);
    handle->current = global.number_entry > 0 ? 0 : -1;
    return handle;
}

ZipResult SetZipBaseFolder(ZipHandle* handle, std::string_view folder) {
    if (handle == nullptr) {
        return ZipResult::BadArguments;
    }
    // Only entry names take the archive's separator rule: a backslash is an ordinary
    // character of a folder name here.
    handle->baseFolder = std::string(folder);
    if (handle->baseFolder.empty() || handle->baseFolder.back() != '/') {
        handle->baseFolder += '/';
    }
    return ZipResult::Ok;
}

ZipResult GetZipEntry(ZipHandle* handle, int index, ZipEntryInfo& entry) {
    if (handle == nullptr || index < -1 || index >= handle->entryCount) {
        return ZipResult::BadArguments;
    }
    handle->CloseOpenEntry();
    if (index == -1) {
        entry = ZipEntryInfo{};
        entry.index = handle->entryCount;
        return ZipResult::Ok;
    }
    return handle->Describe(index, entry);
}

namespace {

// Inflates the entry the archive stands at into fd, then closes the entry, which checks its CRC.
ZipResult CopyCurrentEntry(ZipHandle* handle, int fd) {
    if (unzOpenCurrentFile(handle->archive) != UNZ_OK) {
        return ZipResult::HeaderMismatch;
    }
    handle->entryOpen = true;
    if (handle->copyBuffer.empty()) {
        handle->copyBuffer.resize(kCopyBufferSize);
    }

    ZipResult result = ZipResult::Ok;
    for (;;) {
        const int n = unzReadCurrentFile(handle->archive, handle->copyBuffer.data(),
                                         static_cast<unsigned>(handle->copyBuffer.size()));
        if (n < 0) {
            result = ZipResult::InflateFailed;
            break;
        }
        if (!platform::WriteAll(fd, {handle->copyBuffer.data(), static_cast<std::size_t>(n)})) {
            result = ZipResult::WriteFailed;
            break;
        }
        if (unzeof(handle->archive) == 1) {
            break;
        }
        if (n == 0) {
            result = ZipResult::InflateFailed;  // the data ended before the entry did
            break;
        }
    }
    // Closing after the whole entry was read checks its CRC.
    const int closed = unzCloseCurrentFile(handle->archive);
    handle->entryOpen = false;
    if (result == ZipResult::Ok && closed != UNZ_OK) {
        result = ZipResult::InflateFailed;
    }
    return result;
}

}  // namespace

ZipResult ExtractZipEntry(ZipHandle* handle, int index, std::string_view fileName) {
    if (handle == nullptr) {
        return ZipResult::BadArguments;
    }
    handle->CloseOpenEntry();
    if (index < 0 || index >= handle->entryCount) {
        return ZipResult::BadArguments;
    }
    ZipEntryInfo entry;
    if (const ZipResult described = handle->Describe(index, entry); described != ZipResult::Ok) {
        return described;
    }
    if (!handle->MoveTo(index)) {
        return ZipResult::HeaderMismatch;
    }

    const std::string name = WithForwardSlashes(fileName);
    const bool absolute = IsAbsoluteName(fileName);
    if (!absolute && HasParentStep(name)) {
        return ZipResult::CannotCreate;
    }
    const std::string root = absolute ? std::string() : handle->baseFolder;
    if (entry.attributes & kZipAttrDirectory) {
        MakeFolders(root, name);
        return ZipResult::Ok;
    }
    const auto slash = name.find_last_of('/');
    const std::string folderPart =
        slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    MakeFolders(root, folderPart);

    const std::string outputPath = root + name;
    // Written beside its place and renamed into it once whole: a damaged entry or a full disk
    // leaves the file that was there.
    auto output =
        platform::ReplacementFile::Begin(outputPath, (entry.attributes & kZipAttrReadOnly) != 0);
    if (!output) {
        return ZipResult::CannotCreate;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle->archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        return ZipResult::HeaderMismatch;
    }
    if (info.flag & 0x1) {
        return ZipResult::PasswordNeeded;  // no password is ever given
    }
    ZipResult result = CopyCurrentEntry(handle, output->Fd());
    if (result == ZipResult::Ok) {
        platform::SetFileTimes(output->Fd(), entry.accessTime, entry.modificationTime);
        if (!output->Commit()) {
            result = ZipResult::WriteFailed;
        }
    }
    return result;
}

ZipResult CloseZipHandle(ZipHandlePtr handle) {
    if (!handle) {
        return ZipResult::BadArguments;
    }
    handle.reset();
    return ZipResult::Ok;
}
