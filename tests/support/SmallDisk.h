#pragma once

#include <cstdint>
#include <string>

// Skips the current test, with the reason, where small disks cannot be had.
#define SKIP_WITHOUT_SMALL_DISKS()                                                           \
    if (const std::string why = ::testing_support::SmallDisk::Unavailable(); !why.empty()) { \
        GTEST_SKIP() << "skipped: " << why;                                                  \
    }

namespace testing_support {

// A small memory file system (tmpfs) mounted over a folder, for a full or read-only disk under
// the real program. The mount lives in a mount namespace private to this test process, so the
// programs the test starts see it and nothing else on the machine does. Needs root.
class SmallDisk {
public:
    // Why small disks cannot be had here; empty when they can. Tests skip with this text.
    static std::string Unavailable();

    // Mounts a file system of capacity bytes (rounded up to whole pages) over folder, which
    // must exist. Throws std::runtime_error on failure.
    SmallDisk(const std::string& folder, std::uint64_t capacity);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    // The bytes in use and the capacity, as the file system counts them (whole pages).
    std::uint64_t UsedBytes() const;
    // Changes the capacity; it cannot shrink below what is in use.
    void Resize(std::uint64_t capacity);
    // Leaves exactly free bytes (rounded down to pages) for what is written next.
    void LeaveFree(std::uint64_t free) { Resize(UsedBytes() + free); }
    // Makes the whole file system read-only, or writable again.
    void SetReadOnly(bool readOnly);

private:
    void Remount(const std::string& options);

    std::string m_folder;
    std::uint64_t m_capacity = 0;
    bool m_readOnly = false;
};

}  // namespace testing_support
