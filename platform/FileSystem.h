#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// The size of the file at path (following links); nothing when it does not exist.
std::optional<std::int64_t> FileSizeOf(const std::string& path);

// Creates one folder level (parents must exist). True when it was made.
bool MakeFolder(const std::string& path);

// Creates path and every missing folder above it, each with mode (less the umask). True when
// the folder exists afterwards.
bool MakeFolderWithParents(const std::string& path, mode_t mode);

// Removes one file (not a folder). True when it was removed.
bool DeleteFile(const std::string& path);

// Whose permission bits a replaced file gets.
enum class KeepMode { OfSource, OfTarget };

// Copies source over target, replacing it. The target is written under a temporary name
// in its own folder, flushed and then renamed into place (the folder flushed too), so a crash
// leaves either the old or the new file, never part of one. The target gets the source's
// permission bits, or with KeepMode::OfTarget those of the file it replaces (the source's
// when there is none). On failure errno tells why and no temporary file is left.
bool CopyFileReplacing(const std::string& source, const std::string& target,
                       KeepMode keep = KeepMode::OfSource);

// The names in a folder other than "." and "..", or nothing when it cannot be listed.
std::optional<std::vector<std::string>> ListFolder(const std::string& path);

// Calls consume with successive pieces of the file's bytes. False when the file cannot be
// opened or read; consume has then seen only part of it.
bool ReadFileInChunks(const std::string& path,
                      const std::function<void(const char* data, std::size_t size)>& consume);

enum class ReadLimitedStatus { Ok, Missing, NotRegular, TooLarge, Failed };
struct ReadLimitedResult {
    ReadLimitedStatus status;
    std::string bytes;
};
// Reads a whole regular file of at most maxBytes. Never blocks on a FIFO or device and
// never reads more than maxBytes of anything.
ReadLimitedResult ReadFileLimited(const std::string& path, std::size_t maxBytes);

// Replaces the file's contents atomically (temporary file, fsync, rename). An existing
// file keeps its permission bits; a new one gets newMode less the umask.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, mode_t newMode = 0666);

// Appends bytes to an existing file with O_APPEND, in one write unless the kernel cuts it
// short, so that lines written by several processes never interleave. The file is created when
// missing, its folder not. False when not all of bytes were written; errno tells why.
bool AppendToFile(const std::string& path, std::string_view bytes);

// A file written under a temporary name beside path and renamed onto it only once complete,
// so that a failure half-way (a full disk, say) leaves the file that was there, never part of
// a new one. Destroyed without Commit(), it removes what was written.
class ReplacementFile {
public:
    // Starts replacing path. A new file gets mode 0444 when readOnly, else 0666, less the
    // umask; a replaced one keeps its permission bits, less its write bits when readOnly. An
    // existing file without any write bit counts as read-only and is refused with EACCES,
    // whoever runs the program, and a folder with EISDIR. Nothing when the file cannot be
    // started; errno tells why.
    static std::optional<ReplacementFile> Begin(const std::string& path, bool readOnly);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // The descriptor to write the new contents to.
    int Fd() const { return m_fd.Get(); }

    // Flushes the new file and renames it onto the path. False, with errno, when that fails;
    // the old file is then untouched and the new one removed.
    bool Commit();

private:
    ReplacementFile(std::string path, std::string temporary, UniqueFd fd,
                    std::optional<mode_t> mode);

    std::string m_path;
    std::string m_temporary;  // empty once committed or removed
    UniqueFd m_fd;
    std::optional<mode_t> m_mode;  // the permission bits to give it, when not its own
};

// Sets the access and modification times of an open file.
bool SetFileTimes(int fd, std::time_t accessTime, std::time_t modificationTime);

// Adds an execute bit for each of owner, group and others that may read the file, as
// "chmod +x" would under a umask of 0. True when the file has them afterwards.
bool AddExecutePermission(const std::string& path);

// Whether both paths name the same existing file (same device and inode).
bool IsSameFile(const std::string& first, const std::string& second);

// The file that path names, links resolved, when only root or this process's user can have
// written it or put it where it is: a regular file that, like the folder holding it, is owned by
// root or this user and is writable by neither its group nor others. Nothing otherwise, and
// when there is no such file.
std::optional<std::string> ResolveFileOnlyRootOrUserCanChange(const std::string& path);

// Whether path names an entry directly inside the existing folder: its name is not empty, "."
// or "..", and the folder part of path is that same folder on disk (however either text spells
// it: through symbolic links, with doubled "/" or a trailing one).
bool IsDirectlyInsideFolder(std::string_view path, const std::string& folder);

// The file name after the last "/" of path.
std::string FileNameOf(std::string_view path);
// path up to, not including, its last "/"; empty when there is none.
std::string FolderOf(std::string_view path);

}  // namespace platform
