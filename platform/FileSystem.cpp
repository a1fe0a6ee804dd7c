/*
 * Wraps POSIX file calls for the rest of the program: status queries, folder creation and listing,
 * bounded and streaming reads, appends and whole-file replacement. Each replacement path writes a
 * new file beside the target under a random name (MakeTemporarySibling) and ends in
 * CommitTemporary. CommitTemporary flushes the file, renames it over the target and flushes the
 * folder, so readers see either the old contents or the new. Reads and copies go through
 * ReadPieces. Failures return false or nothing; CommitTemporary and CopyFileReplacing keep the
 * failing call's errno across their cleanup.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/PieceIo.h"

namespace platform {
namespace {

// stat follows symbolic links, so each query built on it describes the link's target; any failure,
// a missing path included, gives nothing.
std::optional<struct stat> Stat(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return st;
}

// A temporary file beside path, for an atomic replacement.
struct TemporarySibling {
    std::string name;
    UniqueFd fd;
};

// Creates a new file beside path under an unused name; mode is applied less the umask.
std::optional<TemporarySibling> MakeTemporarySibling(const std::string& path, mode_t mode) {
    // 36 characters, eight per name: about 2.8 × 10^12 names, so a clash that forces another
    // attempt is rare.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + ".tmp-";
        for (int i = 0; i < 8; ++i) {
            name += kLetters[random() % (sizeof kLetters - 1)];
        }
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            return TemporarySibling{name, UniqueFd(fd)};
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Flushes, closes and renames the temporary file onto path, then flushes the folder so the
// new name survives a crash; removes the temporary file on any failure, keeping errno.
// keepMode, when given, replaces the permission bits the file was created with.
bool CommitTemporary(TemporarySibling& temp, const std::string& path,
                     std::optional<mode_t> keepMode) {
    // Short-circuits in this order: the file is closed before the rename, so a failing close is
    // caught while the old file is still in place.
    const bool ok = (!keepMode || ::fchmod(temp.fd.Get(), *keepMode) == 0) &&
                    ::fsync(temp.fd.Get()) == 0 && temp.fd.Close() &&
                    ::rename(temp.name.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temp.name.c_str());
        errno = error;
        return false;
    }
    const std::string parent = FolderOf(path);
    // A path without a folder part means the current folder, a path directly under the root the
    // root: "/a" gives "/", "a" gives ".".
    const char* folder = !parent.empty() ? parent.c_str() : path.starts_with('/') ? "/" : ".";
    UniqueFd dir(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) {
        ::fsync(dir.Get());
    }
    return true;
}

}  // namespace

bool PathExists(const std::string& path) {
    return Stat(path).has_value();
}

bool IsDirectory(const std::string& path) {
    const auto st = Stat(path);
    return st && S_ISDIR(st->st_mode);
}

bool IsRegularFile(const std::string& path) {
    const auto st = Stat(path);
    return st && S_ISREG(st->st_mode);
}

std::optional<std::int64_t> FileSizeOf(const std::string& path) {
    const auto st = Stat(path);
    if (!st) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(st->st_size);
}

bool MakeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool MakeFolderWithParents(const std::string& path, mode_t mode) {
    if (IsDirectory(path)) {
        return true;
    }
    const std::string parent = FolderOf(path);
    if (!parent.empty() && parent != path) {
        // The parent's own result is not checked; the mkdir of path below decides.
        MakeFolderWithParents(parent, mode);
    }
    // Another process may have made it meanwhile: only the end result counts.
    return ::mkdir(path.c_str(), mode) == 0 || IsDirectory(path);
}

bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool CopyFileReplacing(const std::string& source, const std::string& target, KeepMode keep) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.Get(), &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // Permission bits of the source, including setuid, setgid and sticky.
    mode_t mode = st.st_mode & 07777;
    if (keep == KeepMode::OfTarget) {
        if (const auto old = Stat(target); old && S_ISREG(old->st_mode)) {
            mode = old->st_mode & 07777;
        }
    }
    // Created for the owner alone; CommitTemporary sets the chosen mode before the rename.
    auto temp = MakeTemporarySibling(target, 0600);
    if (!temp) {
        return false;
    }
    std::vector<char> buffer(1024 * 1024);
    const PiecesEnd copied =
        ReadPieces(DescriptorSource(in.Get()), buffer,
                   [&temp](std::string_view piece) { return WriteAll(temp->fd.Get(), piece); });
    if (copied != PiecesEnd::End) {
        const int error = errno;  // the failed read's or write's
        ::unlink(temp->name.c_str());
        errno = error;
        return false;
    }
    return CommitTemporary(*temp, target, mode);
}

std::optional<std::vector<std::string>> ListFolder(const std::string& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
    if (!dir) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Names come in the order readdir gives them, which is not sorted.
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

bool ReadFileInChunks(const std::string& path,
                      const std::function<void(const char*, std::size_t)>& consume) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return false;
    }
    std::vector<char> buffer(256 * 1024);
    // Each piece is passed on as it is read; when a read fails, the pieces before it have already
    // reached consume.
    return ReadPieces(DescriptorSource(fd.Get()), buffer, [&consume](std::string_view piece) {
               consume(piece.data(), piece.size());
               return true;
           }) == PiecesEnd::End;
}

ReadLimitedResult ReadFileLimited(const std::string& path, std::size_t maxBytes) {
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        // Missing only for an absent path or one through a non-folder; other open errors, such as
        // denied permission, are Failed.
        return {errno == ENOENT || errno == ENOTDIR ? ReadLimitedStatus::Missing
                                                    : ReadLimitedStatus::Failed,
                {}};
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return {ReadLimitedStatus::Failed, {}};
    }
    if (!S_ISREG(st.st_mode)) {
        return {ReadLimitedStatus::NotRegular, {}};
    }
    // Checked before anything is read: with maxBytes 100, a 150-byte file gives TooLarge and no
    // bytes.
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        return {ReadLimitedStatus::TooLarge, {}};
    }
    // Reads ask for no more than the size fstat gave: a file that grows meanwhile gives its
    // first size bytes, one that shrinks what is left.
    const auto size = static_cast<std::size_t>(st.st_size);
    std::string bytes;
    bytes.reserve(size);
    const PieceSource file = DescriptorSource(fd.Get());
    std::vector<char> piece(std::min<std::size_t>(size, 64 * 1024));
    const PiecesEnd end = ReadPieces(
        [&](std::span<char> buffer) {
            // Limits each read to what is left of size: with size 100 and 60 bytes read, at most
            // 40 are asked for.
            return file(buffer.first(std::min(buffer.size(), size - bytes.size())));
        },
        piece,
        [&bytes](std::string_view part) {
            bytes.append(part);
            return true;
        });
    if (end != PiecesEnd::End) {
        return {ReadLimitedStatus::Failed, {}};
    }
    return {ReadLimitedStatus::Ok, std::move(bytes)};
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, mode_t newMode) {
    std::optional<mode_t> keepMode;
    // An existing file keeps its permission bits; only a new one gets newMode, less the umask.
    if (const auto st = Stat(path)) {
        keepMode = st->st_mode & 07777;
    }
    // 0600 until the kept bits are applied, so others cannot read the new contents before then.
    auto temp = MakeTemporarySibling(path, keepMode ? 0600 : newMode);
    if (!temp) {
        return false;
    }
    if (!WriteAll(temp->fd.Get(), bytes)) {
        ::unlink(temp->name.c_str());
        return false;
    }
    return CommitTemporary(*temp, path, keepMode);
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd) {
        return false;
    }
    // With O_APPEND the kernel places each write whole at the end of the file: bytes go in one
    // write, and only one cut short (a full disk, a signal) leaves its rest to another.
    return WriteAll(fd.Get(), bytes) && fd.Close();
}

std::optional<ReplacementFile> ReplacementFile::Begin(const std::string& path, bool readOnly) {
    std::optional<mode_t> keepMode;
    if (const auto st = Stat(path); st && S_ISDIR(st->st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    } else if (st && S_ISREG(st->st_mode)) {
        // A file without any write bit is refused with EACCES, whoever the caller is.
        if ((st->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            errno = EACCES;
            return std::nullopt;
        }
        // readOnly drops the write bits from the kept mode, so 0644 becomes 0444.
        keepMode = st->st_mode & (readOnly ? 07555 : 07777);
    }
    // A new file gets 0444 or 0666 less the umask and keeps it, since keepMode stays empty.
    auto temp = MakeTemporarySibling(path, readOnly ? 0444 : 0666);
    if (!temp) {
        return std::nullopt;
    }
    return ReplacementFile(path, std::move(temp->name), std::move(temp->fd), keepMode);
}

ReplacementFile::ReplacementFile(std::string path, std::string temporary, UniqueFd fd,
                                 std::optional<mode_t> mode)
    : m_path(std::move(path)),
      m_temporary(std::move(temporary)),
      m_fd(std::move(fd)),
      m_mode(mode) {}

// Empties the other's temporary name so its destructor leaves the file to this object.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_temporary(std::exchange(other.m_temporary, {})),
      m_fd(std::move(other.m_fd)),
      m_mode(other.m_mode) {}

ReplacementFile::~ReplacementFile() {
    // An uncommitted temporary file is removed; after Commit or a move the name is empty.
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
}

bool ReplacementFile::Commit() {
    if (m_temporary.empty()) {
        errno = EBADF;
        return false;
    }
    // Clearing m_temporary first means the destructor never unlinks a renamed file, or one a
    // failed commit already removed; a second Commit gets EBADF.
    TemporarySibling temp{std::exchange(m_temporary, {}), std::move(m_fd)};
    return CommitTemporary(temp, m_path, m_mode);
}

bool SetFileTimes(int fd, std::time_t accessTime, std::time_t modificationTime) {
    const timespec times[2] = {{accessTime, 0}, {modificationTime, 0}};
    return ::futimens(fd, times) == 0;
}

bool AddExecutePermission(const std::string& path) {
    const auto st = Stat(path);
    if (!st) {
        return false;
    }
    const mode_t readBits = st->st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    // Each read bit shifted right by two is the matching execute bit: 0644 has read bits 0444,
    // which give 0111, so the file becomes 0755.
    const mode_t wanted = (st->st_mode & 07777) | (readBits >> 2);
    return wanted == (st->st_mode & 07777) || ::chmod(path.c_str(), wanted) == 0;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    const auto a = Stat(first);
    const auto b = Stat(second);
    // Equal device and inode numbers mean the same file under two paths, links included; a path
    // that cannot be stat'ed compares unequal.
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

std::optional<std::string> ResolveFileOnlyRootOrUserCanChange(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    std::string file = resolved.get();
    const std::string parent = FolderOf(file);
    const auto fileStat = Stat(file);
    const auto folderStat = Stat(parent.empty() ? "/" : parent);
    const uid_t user = ::geteuid();
    // A folder others may write lets them put another file in this one's place.
    const auto onlyRootOrUser = [user](const struct stat& st) {
        return (st.st_uid == 0 || st.st_uid == user) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    // The file must be regular, and both it and its folder must pass the owner and write test.
    if (!fileStat || !S_ISREG(fileStat->st_mode) || !onlyRootOrUser(*fileStat) || !folderStat ||
        !onlyRootOrUser(*folderStat)) {
        return std::nullopt;
    }
    return file;
}

bool IsDirectlyInsideFolder(std::string_view path, const std::string& folder) {
    const std::string name = FileNameOf(path);
    // A path ending in '/' has no file name and is refused, as are the . and .. entries.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The executable's path comes resolved from the kernel, the folder's from the user's
    // settings, which may go through a linked home: only the folders on disk compare.
    const std::string parent = FolderOf(path);
    return !parent.empty() && IsSameFile(parent, folder);
}

std::string FileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    // Everything after the last '/': "/a/b" gives "b", "b" gives "b", "a/" gives "".
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    // Everything before the last '/': "/a/b" gives "/a", while "/a" and "a" give empty.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace platform
