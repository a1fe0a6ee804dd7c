#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "setup/ZipEntryFields.h"

// Reads a zip archive held in memory and extracts its entries below a base folder.

enum class ZipResult : std::uint32_t {
    Ok = 0,
    CannotCreate = 0x200,          // the output file cannot be created (or its name is refused)
    WriteFailed = 0x400,           // writing the output file failed
    HeaderMismatch = 0x700,        // local header and central directory disagree, or the
                                   // directory cannot be walked to the entry
    ExtraFieldUnreadable = 0x800,  // the local extra field cannot be read completely
    PasswordNeeded = 0x1000,       // the entry is encrypted
    BadArguments = 0x10000,        // null handle or index out of range
    InflateFailed = 0x5000000,     // decompression failed, ended early, or the CRC is wrong
};

struct ZipEntryInfo {
    int index = 0;     // position in the central directory; for index -1, the number of entries
    std::string name;  // the cleaned name (CleanZipEntryName)
    std::uint32_t attributes = 0;  // kZipAttr* bits
    std::time_t accessTime = 0;
    std::time_t creationTime = 0;
    std::time_t modificationTime = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
};

struct ZipHandle;
struct ZipHandleDeleter {
    void operator()(ZipHandle* handle) const;
};
using ZipHandlePtr = std::unique_ptr<ZipHandle, ZipHandleDeleter>;

// Opens the archive in data[0, length). The caller keeps the bytes valid until the handle is
// closed. Null when the bytes hold no archive. The base folder starts as the current folder.
ZipHandlePtr OpenZipFromMemory(const void* data, std::size_t length);

// Where relative names are extracted; a "/" is added when folder does not end in one.
ZipResult SetZipBaseFolder(ZipHandle* handle, std::string_view folder);

// Describes entry index; index -1 gives only the number of entries (in entry.index).
ZipResult GetZipEntry(ZipHandle* handle, int index, ZipEntryInfo& entry);

// Extracts entry index to fileName (normally its own cleaned name): below the base folder
// unless fileName is absolute, making folders as needed, replacing an existing file unless
// that file is read-only. A relative fileName with a ".." step is refused (CannotCreate).
// The file gets the entry's read-only attribute and its access and modification times.
ZipResult ExtractZipEntry(ZipHandle* handle, int index, std::string_view fileName);

// Closes the archive; the handle is gone afterwards.
ZipResult CloseZipHandle(ZipHandlePtr handle);
