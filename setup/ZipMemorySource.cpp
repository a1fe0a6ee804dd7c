/*
 * Adapts a block of memory to minizip's 64-bit file-function table, so unzOpen2_64 can read an
 * archive without a file. Open passes a Block describing the bytes in place of a file name.
 * OpenBlock turns it into a heap Cursor, which minizip keeps as its stream; read, tell and seek
 * then move that cursor, and CloseBlock deletes it. Writes always report zero bytes, and only
 * read-mode opens succeed.
 */
#include "setup/ZipMemorySource.h"

#include <cstdint>
#include <cstring>

namespace {

struct Cursor {
    const unsigned char* data;
    std::uint64_t length;
    std::uint64_t position = 0;
};

struct Block {
    const unsigned char* data;
    std::uint64_t length;
};

voidpf OpenBlock(voidpf /*opaque*/, const void* block, int mode) {
    // Any mode other than plain read gets null, so minizip fails to open.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    const auto* b = static_cast<const Block*>(block);
    return new Cursor{b->data, b->length};
}

uLong ReadBlock(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    auto* cursor = static_cast<Cursor*>(stream);
    const std::uint64_t available = cursor->length - cursor->position;
    // Clamps to what is left. For example, with length 100, position 90 and size 32, it copies 10
    // and returns 10; minizip sees that short count as the end of the data.
    const std::uint64_t count = size < available ? size : available;
    std::memcpy(buffer, cursor->data + cursor->position, count);
    cursor->position += count;
    return static_cast<uLong>(count);
}

uLong WriteBlock(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellBlock(voidpf /*opaque*/, voidpf stream) {
    return static_cast<Cursor*>(stream)->position;
}

long SeekBlock(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* cursor = static_cast<Cursor*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = cursor->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = cursor->length;
            break;
        default:
            return -1;
    }
    // Written as a subtraction so the sum cannot overflow; base never exceeds length. From
    // SEEK_END only an offset of 0 succeeds, and it lands on length.
    if (offset > cursor->length - base) {
        return -1;
    }
    cursor->position = base + offset;
    return 0;
}

int CloseBlock(voidpf /*opaque*/, voidpf stream) {
    // The Cursor made in OpenBlock is owned by minizip's stream until this call.
    delete static_cast<Cursor*>(stream);
    return 0;
}

int BlockError(voidpf, voidpf) {
    return 0;
}

}  // namespace

ZipMemorySource::ZipMemorySource(const void* data, std::size_t length)
    : m_data(static_cast<const unsigned char*>(data)), m_length(length) {
    m_functions.zopen64_file = OpenBlock;
    m_functions.zread_file = ReadBlock;
    m_functions.zwrite_file = WriteBlock;
    m_functions.ztell64_file = TellBlock;
    m_functions.zseek64_file = SeekBlock;
    m_functions.zclose_file = CloseBlock;
    m_functions.zerror_file = BlockError;
    m_functions.opaque = nullptr;
}

unzFile ZipMemorySource::Open() {
    if (m_data == nullptr) {
        return nullptr;
    }
    const Block block{m_data, m_length};
    // minizip hands &block to OpenBlock during this call and keeps only the cursor.
    return unzOpen2_64(&block, &m_functions);
}
