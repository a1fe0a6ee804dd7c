#include "platform/CacheFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Each open listing holds a descriptor and a buffer of its own, so only the deepest few folders
// of the path keep theirs; a folder whose listing was let go is opened again from its child.
constexpr std::size_t kMaxOpenFolders = 16;

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

enum class OpenOutcome { Opened, NotAFolder, OtherFileSystem, Failed };

struct OpenedFolder {
    OpenOutcome outcome = OpenOutcome::Failed;
    DirPtr dir;
    FolderIdentity identity;
};

// Adds the owner's rwx to folder name, which could not be opened; a link is left as it is
// (glibc changes the mode through a descriptor of the entry itself, never through a link).
void GrantOwnerAccessAt(int parentFd, const char* name) {
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        ::fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    }
}

// Opens a listing of folder name without following a link; null with errno set when that fails.
DirPtr OpenListingAt(int parentFd, const char* name) {
    const int fd = ::openat(parentFd, name, kFolderOpenFlags);
    if (fd < 0) {
        return nullptr;
    }
    DirPtr dir(::fdopendir(fd));
    if (!dir) {
        // fdopendir takes the descriptor over only when it succeeds.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

// Opens folder name for listing and gives it the owner's rwx so that its entries can go. With a
// device, a folder on another file system or at a mount point is refused.
OpenedFolder OpenFolderAt(int parentFd, const char* name, const dev_t* device) {
    OpenedFolder result;
    DirPtr dir = OpenListingAt(parentFd, name);
    if (!dir && errno == EACCES) {
        GrantOwnerAccessAt(parentFd, name);
        dir = OpenListingAt(parentFd, name);
    }
    if (!dir) {
        // O_NOFOLLOW gives ELOOP for a link; O_DIRECTORY gives ENOTDIR for anything else.
        result.outcome =
            errno == ELOOP || errno == ENOTDIR ? OpenOutcome::NotAFolder : OpenOutcome::Failed;
        return result;
    }
    const int fd = ::dirfd(dir.get());
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MODE | STATX_INO, &sx) != 0) {
        return result;
    }
    result.identity = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    const bool mountRoot =
        (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if (device != nullptr && (result.identity.device != *device || mountRoot)) {
        result.outcome = OpenOutcome::OtherFileSystem;
        return result;
    }
    if ((sx.stx_mode & S_IRWXU) != S_IRWXU) {
        ::fchmod(fd, (sx.stx_mode & 07777) | S_IRWXU);
    }
    result.dir = std::move(dir);
    result.outcome = OpenOutcome::Opened;
    return result;
}

// One folder of the path from the starting folder down to the one being cleaned.
struct Level {
    DirPtr dir;  // null while its listing is let go
    FolderIdentity identity;
    ino_t entryInode = 0;              // its inode number in its parent's listing
    std::size_t pathLength = 0;        // its path is the first pathLength bytes of the walk's path
    std::vector<ino_t> leftBehind;     // entries that stayed, passed over when listed again
    std::size_t sortedLeftBehind = 0;  // leftBehind's sorted prefix, the part a new listing checks
};

class FolderCleaner {
public:
    FolderCleaner(const std::string& folder,
                  const std::function<void(const std::string&)>& debugLine)
        : m_path(folder), m_debugLine(debugLine) {}

    bool Run() {
        OpenedFolder start = OpenFolderAt(AT_FDCWD, m_path.c_str(), nullptr);
        WriteEntering();
        if (start.outcome != OpenOutcome::Opened) {
            return false;
        }
        m_device = start.identity.device;
        m_levels.push_back(Level{std::move(start.dir), start.identity, 0, m_path.size(), {}, 0});
        m_openCount = 1;
        while (!m_levels.empty()) {
            Level& top = m_levels.back();
            const dirent* entry = ::readdir(top.dir.get());
            if (entry == nullptr) {
                // A read error ends the folder like its end would: what stays, stays.
                LeaveTop();
                continue;
            }
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
                ::strcasecmp(name, "desktop.ini") == 0 || WasLeftBehind(top, entry->d_ino)) {
                continue;
            }
            CleanEntry(*entry);
        }
        return true;
    }

private:
    static bool WasLeftBehind(const Level& level, ino_t inode) {
        const auto sortedEnd =
            level.leftBehind.begin() + static_cast<std::ptrdiff_t>(level.sortedLeftBehind);
        return std::binary_search(level.leftBehind.begin(), sortedEnd, inode);
    }

    void WriteEntering() {
        if (m_debugLine) {
            m_debugLine("开始清理" + m_path + "文件夹\r\n");
        }
    }

    void WriteDeleteFailure(const char* name, int error) {
        if (m_debugLine) {
            m_debugLine(std::string("***********删除文件:") + name +
                        "失败，错误代码:" + std::to_string(error) + "******************\r\n");
        }
    }

    void CleanEntry(const dirent& entry) {
        Level& top = m_levels.back();
        const int fd = ::dirfd(top.dir.get());
        // The type from the listing only picks the first try: the entry may have changed since.
        if (entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) {
            if (DeleteNonFolder(top, entry)) {
                return;
            }
        }
        OpenedFolder child = OpenFolderAt(fd, entry.d_name, &m_device);
        switch (child.outcome) {
            case OpenOutcome::NotAFolder:
                DeleteNonFolder(top, entry);
                return;
            case OpenOutcome::OtherFileSystem:
                top.leftBehind.push_back(entry.d_ino);
                return;
            case OpenOutcome::Failed:
                AppendToPath(entry.d_name);
                WriteEntering();
                m_path.resize(top.pathLength);
                if (::unlinkat(fd, entry.d_name, AT_REMOVEDIR) != 0) {
                    top.leftBehind.push_back(entry.d_ino);
                }
                return;
            case OpenOutcome::Opened:
                break;
        }
        AppendToPath(entry.d_name);
        WriteEntering();
        if (m_openCount == kMaxOpenFolders) {
            m_levels[m_levels.size() - m_openCount].dir.reset();
            --m_openCount;
        }
        m_levels.push_back(
            Level{std::move(child.dir), child.identity, entry.d_ino, m_path.size(), {}, 0});
        ++m_openCount;
    }

    // Deletes an entry that is no folder; false when it turned out to be one after all.
    bool DeleteNonFolder(Level& level, const dirent& entry) {
        if (::unlinkat(::dirfd(level.dir.get()), entry.d_name, 0) == 0) {
            return true;
        }
        const int error = errno;
        if (error == EISDIR) {
            return false;
        }
        WriteDeleteFailure(entry.d_name, error);
        level.leftBehind.push_back(entry.d_ino);
        return true;
    }

    void AppendToPath(const char* name) {
        m_path += '/';
        m_path += name;
    }

    // The top folder has been listed to its end: it goes unless it is the starting folder or
    // something stayed in it.
    void LeaveTop() {
        if (m_levels.size() == 1) {
            m_levels.clear();
            return;
        }
        Level& child = m_levels.back();
        Level& parent = m_levels[m_levels.size() - 2];
        const bool reopened = !parent.dir;
        if (reopened && !ReopenFromChild(parent, child)) {
            m_levels.clear();
            return;
        }
        child.dir.reset();
        --m_openCount;
        const std::string name = m_path.substr(parent.pathLength + 1);
        if (::unlinkat(::dirfd(parent.dir.get()), name.c_str(), AT_REMOVEDIR) != 0) {
            parent.leftBehind.push_back(child.entryInode);
        }
        if (reopened) {
            // The new listing starts over: it passes over what stayed, this child included.
            std::sort(parent.leftBehind.begin(), parent.leftBehind.end());
            parent.sortedLeftBehind = parent.leftBehind.size();
        }
        m_path.resize(parent.pathLength);
        m_levels.pop_back();
    }

    // Opens parent again through child's "..", and only when it is still the same folder: a
    // child moved elsewhere meanwhile would otherwise lead the walk out.
    bool ReopenFromChild(Level& parent, const Level& child) {
        // No mount check here: the starting folder may itself be the root of a mount.
        OpenedFolder reopened = OpenFolderAt(::dirfd(child.dir.get()), "..", nullptr);
        if (reopened.outcome != OpenOutcome::Opened || !(reopened.identity == parent.identity)) {
            return false;
        }
        parent.dir = std::move(reopened.dir);
        ++m_openCount;
        return true;
    }

    std::string m_path;  // the top folder's path
    const std::function<void(const std::string&)>& m_debugLine;
    dev_t m_device = 0;
    std::vector<Level> m_levels;
    std::size_t m_openCount = 0;  // the deepest m_openCount levels hold their listing
};

}  // namespace

bool CleanFolder(const std::string& folder,
                 const std::function<void(const std::string& line)>& debugLine) {
    return FolderCleaner(folder, debugLine).Run();
}

}  // namespace platform
