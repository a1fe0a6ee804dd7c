/*
 * Gives tests a tmpfs of a chosen size mounted over a folder. The first SmallDisk, or the first
 * call to Unavailable, moves the whole test process into a private mount namespace, and that
 * outcome is cached for every later call. The constructor then mounts the tmpfs. Resize and
 * SetReadOnly both remount, rebuilding the options from m_capacity and m_readOnly so that each
 * change keeps the other setting. The destructor detaches the mount, and every failure is thrown
 * as std::runtime_error carrying the errno text.
 */
#include "support/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr std::uint64_t kPage = 4096;

// Call this straight after the failing system call, before anything else can overwrite errno.
std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Moves this process into a mount namespace of its own, once; empty on success.
const std::string& PrivateNamespace() {
    // A function-local static is initialised only once, so the unshare and mount run at most once
    // per process, and a failure reason is also returned on every later call.
    static const std::string why = []() -> std::string {
        if (::geteuid() != 0) {
            return "small disks need root (a private mount namespace and tmpfs mounts)";
        }
        if (::unshare(CLONE_NEWNS) != 0) {
            return Failure("no private mount namespace (unshare)");
        }
        // Mounts made from here on stay in this namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return Failure("cannot make the mounts private");
        }
        return {};
    }();
    return why;
}

// Rounds up to whole pages: 5000 bytes gives 2 pages and "size=8192", and 0 gives one page,
// "size=4096".
std::string SizeOption(std::uint64_t capacity) {
    const std::uint64_t pages = (capacity + kPage - 1) / kPage;
    // tmpfs reads size=0 as "no limit": a full disk has one page, filled by the caller.
    return "size=" + std::to_string((pages == 0 ? 1 : pages) * kPage);
}

}  // namespace

// Because this goes through PrivateNamespace, calling it as root already switches the process into
// the private namespace.
std::string SmallDisk::Unavailable() {
    return PrivateNamespace();
}

// The namespace check throws before anything is mounted, so a failed constructor leaves the folder
// untouched.
SmallDisk::SmallDisk(const std::string& folder, std::uint64_t capacity)
    : m_folder(folder), m_capacity(capacity) {
    if (const std::string& why = PrivateNamespace(); !why.empty()) {
        throw std::runtime_error(why);
    }
    const std::string options = SizeOption(capacity) + ",mode=0755";
    if (::mount("orvenna-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        throw std::runtime_error(Failure("cannot mount a tmpfs on " + folder));
    }
}

// MNT_DETACH lets the unmount go through even while files on the tmpfs are still open; its result
// is ignored, so the destructor never throws.
SmallDisk::~SmallDisk() {
    ::umount2(m_folder.c_str(), MNT_DETACH);
}

// Used bytes are (total blocks - free blocks) * fragment size, so the answer is always in whole
// pages, never the exact bytes written.
std::uint64_t SmallDisk::UsedBytes() const {
    struct statvfs st {};
    if (::statvfs(m_folder.c_str(), &st) != 0) {
        throw std::runtime_error(Failure("cannot read the use of " + m_folder));
    }
    return static_cast<std::uint64_t>(st.f_blocks - st.f_bfree) * st.f_frsize;
}

void SmallDisk::Resize(std::uint64_t capacity) {
    m_capacity = capacity;
    Remount(SizeOption(capacity));
}

// Resends the current size so that only the read-only flag changes.
void SmallDisk::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    Remount(SizeOption(m_capacity));
}

// The flags are rebuilt in full on every remount: leaving out MS_RDONLY is what makes the file
// system writable again, and MS_NOSUID and MS_NODEV are repeated to keep them.
void SmallDisk::Remount(const std::string& options) {
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV |
                                (m_readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
    if (::mount("orvenna-test", m_folder.c_str(), "tmpfs", flags, options.c_str()) != 0) {
        throw std::runtime_error(Failure("cannot remount " + m_folder + " with " + options));
    }
}

}  // namespace testing_support
