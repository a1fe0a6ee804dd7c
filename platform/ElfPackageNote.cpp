/*
 * Looks up the package-metadata note in an ELF file by reading only the parts it needs.
 * FindPackageMetadataNote keeps regular files only and hands the descriptor to ElfReader, which
 * checks the identification bytes once and then reads each field in the file's class and byte
 * order. FindNoteAreas turns section headers, or failing those program headers, into note areas,
 * and FindInArea walks one area's notes in memory until the FDO note appears. Reads go through
 * ReadAt, which refuses any span past the size fstat measured.
 */
#include "platform/ElfPackageNote.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

// Caps the bytes FindInArea copies into memory for one area.
constexpr std::uint64_t kMaxNoteBlock = 1024 * 1024;  // no real note area is larger
constexpr std::size_t kMaxHeaders = 65535;

// Reads fixed-size fields from an ELF file of either class and byte order.
class ElfReader {
public:
    ElfReader(int fd, std::uint64_t fileSize) : m_fd(fd), m_fileSize(fileSize) {}

    // Must succeed before Field or Is64 mean anything: it checks magic, class and byte order and
    // records the last two.
    bool ReadIdent() {
        unsigned char ident[EI_NIDENT];
        if (!ReadAt(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
            return false;
        }
        if (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) {
            return false;
        }
        if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) {
            return false;
        }
        m_is64 = ident[EI_CLASS] == ELFCLASS64;
        m_bigEndian = ident[EI_DATA] == ELFDATA2MSB;
        return true;
    }

    bool Is64() const { return m_is64; }
    std::uint64_t FileSize() const { return m_fileSize; }

    bool ReadAt(std::uint64_t offset, void* out, std::size_t size) const {
        // Written as a subtraction so a large offset plus size cannot wrap around and pass the
        // check.
        if (offset > m_fileSize || size > m_fileSize - offset) {
            return false;
        }
        auto* p = static_cast<unsigned char*>(out);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero bytes means the file ended early, which fails the read like an error.
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // An unsigned field of width bytes (2, 4 or 8) at offset within buf.
    std::uint64_t Field(const unsigned char* buf, std::size_t offset, std::size_t width) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Big-endian fields start with their most significant byte; little-endian ones are
            // read from their last byte backwards, so bytes 34 12 as a 2-byte little-endian field
            // give 0x1234.
            const std::size_t at = m_bigEndian ? offset + i : offset + width - 1 - i;
            v = (v << 8) | buf[at];
        }
        return v;
    }

private:
    int m_fd;
    std::uint64_t m_fileSize;
    bool m_is64 = false;
    bool m_bigEndian = false;
};

struct NoteArea {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t align;
};

// Where the note areas are: SHT_NOTE sections, else PT_NOTE segments.
std::vector<NoteArea> FindNoteAreas(const ElfReader& elf) {
    const bool is64 = elf.Is64();
    unsigned char header[sizeof(Elf64_Ehdr)];
    const std::size_t headerSize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    std::vector<NoteArea> areas;
    if (!elf.ReadAt(0, header, headerSize)) {
        return areas;
    }
    const std::size_t w = is64 ? 8 : 4;  // width of addresses and offsets
    // Offsets of e_phoff, e_shoff, e_phentsize, e_phnum, e_shentsize and e_shnum in the standard
    // ELF header of each class.
    const std::uint64_t phoff = elf.Field(header, is64 ? 32 : 28, w);
    const std::uint64_t shoff = elf.Field(header, is64 ? 40 : 32, w);
    const std::uint64_t phentsize = elf.Field(header, is64 ? 54 : 42, 2);
    const std::uint64_t phnum = elf.Field(header, is64 ? 56 : 44, 2);
    const std::uint64_t shentsize = elf.Field(header, is64 ? 58 : 46, 2);
    const std::uint64_t shnum = elf.Field(header, is64 ? 60 : 48, 2);

    const std::size_t minShent = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    // The table must exist and each entry be at least the standard size before any entry is read;
    // a larger entry size serves as the stride.
    if (shoff != 0 && shnum > 0 && shnum <= kMaxHeaders && shentsize >= minShent) {
        std::vector<unsigned char> sh(shentsize);
        for (std::uint64_t i = 0; i < shnum; ++i) {
            if (!elf.ReadAt(shoff + i * shentsize, sh.data(), sh.size())) {
                break;
            }
            if (elf.Field(sh.data(), 4, 4) != SHT_NOTE) {
                continue;
            }
            // sh_offset, sh_size and sh_addralign of the section; below, p_offset, p_filesz and
            // p_align of the segment.
            areas.push_back({elf.Field(sh.data(), is64 ? 24 : 16, w),
                             elf.Field(sh.data(), is64 ? 32 : 20, w),
                             elf.Field(sh.data(), is64 ? 48 : 32, w)});
        }
        // Program headers are read only when no note section was found.
        if (!areas.empty()) {
            return areas;
        }
    }
    const std::size_t minPhent = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    if (phoff != 0 && phnum > 0 && phnum <= kMaxHeaders && phentsize >= minPhent) {
        std::vector<unsigned char> ph(phentsize);
        for (std::uint64_t i = 0; i < phnum; ++i) {
            if (!elf.ReadAt(phoff + i * phentsize, ph.data(), ph.size())) {
                break;
            }
            if (elf.Field(ph.data(), 0, 4) != PT_NOTE) {
                continue;
            }
            areas.push_back({elf.Field(ph.data(), is64 ? 8 : 4, w),
                             elf.Field(ph.data(), is64 ? 32 : 16, w),
                             elf.Field(ph.data(), is64 ? 48 : 28, w)});
        }
    }
    return areas;
}

std::uint64_t AlignUp(std::uint64_t v, std::uint64_t align) {
    // Rounds v up to a multiple of align: 17 with align 4 gives 20, and 20 stays 20.
    return (v + align - 1) / align * align;
}

std::optional<PackageNoteLookup> FindInArea(const ElfReader& elf, const NoteArea& area) {
    // Twelve bytes are one note header, so smaller areas hold no note.
    if (area.size < 12 || area.size > kMaxNoteBlock) {
        return std::nullopt;
    }
    std::vector<unsigned char> block(area.size);
    if (!elf.ReadAt(area.offset, block.data(), block.size())) {
        return std::nullopt;
    }
    // Notes are padded to 8 bytes only in areas aligned to 8; any other alignment, 0 and 1
    // included, counts as 4.
    const std::uint64_t align = area.align == 8 ? 8 : 4;
    std::uint64_t pos = 0;
    while (pos + 12 <= block.size()) {
        const std::uint64_t namesz = elf.Field(block.data(), pos, 4);
        const std::uint64_t descsz = elf.Field(block.data(), pos + 4, 4);
        const std::uint64_t type = elf.Field(block.data(), pos + 8, 4);
        const std::uint64_t nameAt = pos + 12;
        // With align 4, a note at 0 with namesz 4 has its name at 12 and its description at 16,
        // and descsz 30 puts the next note at AlignUp(46) = 48.
        const std::uint64_t descAt = AlignUp(nameAt + namesz, align);
        const std::uint64_t next = AlignUp(descAt + descsz, align);
        // The sizes are 32-bit words, so these sums cannot wrap in 64 bits; a note running past
        // the area ends the search of that area.
        if (descAt + descsz > block.size()) {
            return std::nullopt;
        }
        const std::string_view name(reinterpret_cast<const char*>(block.data() + nameAt), namesz);
        // The owner must be exactly the four bytes F, D, O and NUL, so namesz must be 4.
        if (type == kPackageMetadataNoteType && name == std::string_view("FDO\0", 4)) {
            const char* desc = reinterpret_cast<const char*>(block.data() + descAt);
            PackageNoteLookup found;
            found.status = PackageNoteStatus::Found;
            // strnlen stops at the first NUL or at descsz, so a description without a terminator
            // stays bounded.
            found.json.assign(desc, strnlen(desc, descsz));
            found.descOffset = area.offset + descAt;
            found.descSize = static_cast<std::uint32_t>(descsz);
            return found;
        }
        pos = next;
    }
    return std::nullopt;
}

}  // namespace

PackageNoteLookup FindPackageMetadataNote(const std::string& path) {
    PackageNoteLookup result;
    // O_NONBLOCK keeps open from waiting on a FIFO, which the regular-file check then rejects.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        // Only an absent path counts as missing; a file that exists but cannot be opened, such as
        // one without read permission, counts as having no note.
        result.status = (errno == ENOENT || errno == ENOTDIR) ? PackageNoteStatus::FileMissing
                                                              : PackageNoteStatus::NoNote;
        return result;
    }
    result.status = PackageNoteStatus::NoNote;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return result;
    }
    ElfReader elf(fd.Get(), static_cast<std::uint64_t>(st.st_size));
    if (!elf.ReadIdent()) {
        return result;
    }
    // Areas are tried in header order, and the first FDO note found is returned.
    for (const NoteArea& area : FindNoteAreas(elf)) {
        if (auto found = FindInArea(elf, area)) {
            return *found;
        }
    }
    return result;
}

}  // namespace platform
