/*
 * Checks GetFileVersionText, which takes a version string from the JSON in an ELF note with owner
 * FDO and type 0xcafe1a7e. ElfBuilder writes minimal ELF files around one such note: 32- or
 * 64-bit, either byte order, with or without section headers. This lets each route the reader
 * takes to find the note be exercised. Three outcomes are told apart: the version text, an empty
 * string, and kNoVersionText. A last group damages header fields one at a time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/FileVersion.h"
#include "platform/ElfPackageNote.h"
#include "support/TestSupport.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Builds small ELF files around one note, in either class and byte order, with the note
// found through a section header or only through a program header.
class ElfBuilder {
public:
    ElfBuilder(bool is64, bool bigEndian) : m_is64(is64), m_big(bigEndian) {}

    // The layout is the ELF header, one program header, the note, and then optionally the null
    // section header and the note's own. Since the note always follows the two headers, it starts
    // at byte 120 in 64-bit files (64 + 56) and at byte 84 in 32-bit files (52 + 32).
    std::string Build(const std::string& noteOwner, std::uint32_t type, const std::string& desc,
                      bool withSections) const {
        // A note is the name size, the descriptor size and the type, each in 4 bytes, followed by
        // the name and the descriptor, each padded to a multiple of 4.
        std::string note;
        Put(note, static_cast<std::uint32_t>(noteOwner.size()), 4);
        Put(note, static_cast<std::uint32_t>(desc.size()), 4);
        Put(note, type, 4);
        note += noteOwner;
        Pad(note);
        note += desc;
        Pad(note);

        const std::size_t ehsize = m_is64 ? 64 : 52;
        const std::size_t phentsize = m_is64 ? 56 : 32;
        const std::size_t shentsize = m_is64 ? 64 : 40;
        const std::size_t noteAt = ehsize + phentsize;
        // Section headers follow the note directly, so this offset depends on the note already
        // being padded.
        const std::size_t shoff = noteAt + note.size();
        const std::size_t w = m_is64 ? 8 : 4;

        // e_ident is the magic, then the class (2 for 64-bit), the data encoding (2 for
        // big-endian) and version 1, zero-padded to 16 bytes.
        std::string file =
            "\x7f"
            "ELF";
        file += static_cast<char>(m_is64 ? 2 : 1);
        file += static_cast<char>(m_big ? 2 : 1);
        file += '\1';
        file.resize(16, '\0');
        Put(file, 2, 2);                         // e_type: executable
        Put(file, 62, 2);                        // e_machine
        Put(file, 1, 4);                         // e_version
        Put(file, 0, w);                         // e_entry
        Put(file, ehsize, w);                    // e_phoff
        Put(file, withSections ? shoff : 0, w);  // e_shoff
        Put(file, 0, 4);                         // e_flags
        // e_ehsize, e_phentsize, e_phnum and e_shentsize follow. The final e_shstrndx is 0, so the
        // sections have no names.
        Put(file, ehsize, 2);
        Put(file, phentsize, 2);
        Put(file, 1, 2);  // e_phnum
        Put(file, shentsize, 2);
        Put(file, withSections ? 2 : 0, 2);  // e_shnum
        Put(file, 0, 2);

        // one PT_NOTE program header
        Put(file, 4, 4);
        // In a 64-bit header p_flags follows p_type directly, while in a 32-bit one it comes after
        // p_memsz, hence the two branches.
        if (m_is64) {
            Put(file, 4, 4);  // p_flags
        }
        Put(file, noteAt, w);  // p_offset
        // p_vaddr and p_paddr are both 0.
        Put(file, 0, w);
        Put(file, 0, w);
        Put(file, note.size(), w);  // p_filesz
        Put(file, note.size(), w);
        if (!m_is64) {
            Put(file, 4, 4);  // p_flags
        }
        Put(file, 4, w);  // p_align

        file += note;
        if (withSections) {
            // Section index 0 is the all-zero null section that the ELF format reserves.
            file += std::string(shentsize, '\0');  // the null section
            Put(file, 0, 4);                       // sh_name
            Put(file, 7, 4);                       // SHT_NOTE
            Put(file, 2, w);                       // SHF_ALLOC
            Put(file, 0, w);                       // sh_addr
            Put(file, noteAt, w);
            Put(file, note.size(), w);
            // sh_link and sh_info are 0, and the final field written is sh_entsize.
            Put(file, 0, 4);
            Put(file, 0, 4);
            Put(file, 4, w);  // sh_addralign
            Put(file, 0, w);
        }
        return file;
    }

private:
    // Writes the value in width bytes, lowest first, or highest first for a big-endian file. For
    // example, 0x0102 in 2 bytes becomes 02 01 little-endian and 01 02 big-endian.
    void Put(std::string& out, std::uint64_t value, std::size_t width) const {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (m_big ? width - 1 - i : i);
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    // Rounds up to a multiple of 4 with zero bytes: a size of 17 becomes 20, and 20 stays 20.
    static void Pad(std::string& out) { out.resize((out.size() + 3) / 4 * 4, '\0'); }

    bool m_is64;
    bool m_big;
};

// The terminating zero is part of the owner, so the name size is 4.
const std::string kOwner("FDO\0", 4);

TEST(FileVersionTest, ReadsThePackageNoteOfEveryElfKind) {
    TempDir dir;
    // The descriptor is JSON ending in a zero byte.
    const std::string desc = std::string(R"({"type":"bin","version":"1.0.0.10"})") + '\0';
    // All eight combinations must give the same text, which covers both class widths, both byte
    // orders, and finding the note with or without sections.
    for (bool is64 : {true, false}) {
        for (bool big : {false, true}) {
            for (bool sections : {true, false}) {
                SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " big-endian " << big
                                                << " sections " << sections);
                const std::string path = dir / "elf";
                WriteFile(path, ElfBuilder(is64, big).Build(kOwner, 0xcafe1a7e, desc, sections));
                EXPECT_EQ(GetFileVersionText(path), "1.0.0.10");
            }
        }
    }
}

// As the cases show, a missing file and a note whose JSON gives no version string both yield an
// empty string. A text file, an empty file, a cut header, a note with another owner or type, and a
// folder yield kNoVersionText.
TEST(FileVersionTest, TellsMissingFromUnversioned) {
    TempDir dir;
    const ElfBuilder elf(true, false);
    const std::string noteDesc = std::string(R"({"version":"2.0"})") + '\0';
    // Cutting the file at 130 bytes keeps the 120 bytes of headers but only 10 bytes of the note,
    // which is short of even its 12-byte header.
    const struct {
        const char* what;
        std::string bytes;
        std::string version;
    } cases[] = {
        {"a text file", "#!/bin/sh\necho hi\n", kNoVersionText},
        {"an empty file", "", kNoVersionText},
        {"a truncated ELF header",
         std::string("\x7f"
                     "ELF\2\1\1",
                     7),
         kNoVersionText},
        {"another owner", elf.Build(std::string("GNU\0", 4), 0xcafe1a7e, noteDesc, true),
         kNoVersionText},
        {"another type", elf.Build(kOwner, 3, noteDesc, true), kNoVersionText},
        {"a note cut short", elf.Build(kOwner, 0xcafe1a7e, noteDesc, true).substr(0, 130),
         kNoVersionText},
        // a note without a usable version string is like a version resource without one
        {"no version key",
         elf.Build(kOwner, 0xcafe1a7e, std::string("{\"name\":\"x\"}") + '\0', true), ""},
        {"a version that is no string",
         elf.Build(kOwner, 0xcafe1a7e, std::string("{\"version\":9}") + '\0', true), ""},
        {"damaged JSON", elf.Build(kOwner, 0xcafe1a7e, std::string("{\"version\":") + '\0', true),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "file";
        WriteFile(path, c.bytes);
        EXPECT_EQ(GetFileVersionText(path), c.version);
    }
    // A path that does not exist gives the empty text, unlike the non-program files above.
    EXPECT_EQ(GetFileVersionText(dir / "missing"), "");
    EXPECT_EQ(GetFileVersionText(dir.Path()), kNoVersionText)
        << "a folder exists but is no program";
}

TEST(FileVersionTest, SurvivesHostileHeaderValues) {
    TempDir dir;
    const std::string file =
        ElfBuilder(true, false)
            .Build(kOwner, 0xcafe1a7e, std::string(R"({"version":"3.1"})") + '\0', true);
    // Every header field that steers the reader, set to absurd values one at a time: the
    // reader finds the note by the other route or reports none, and never reads out of bounds.
    for (std::size_t offset : {32u, 40u, 54u, 56u, 58u, 60u}) {
        for (char fill : {'\xff', '\x7f'}) {
            std::string damaged = file;
            // Offsets 32 and 40 are the 8-byte e_phoff and e_shoff. Offsets 54 to 60 are the
            // 2-byte e_phentsize, e_phnum, e_shentsize and e_shnum.
            for (std::size_t i = offset; i < offset + (offset < 54 ? 8 : 2); ++i) {
                damaged[i] = fill;
            }
            WriteFile(dir / "damaged", damaged);
            const std::string version = GetFileVersionText(dir / "damaged");
            // Either outcome is accepted, because damaging one route can leave the other intact.
            EXPECT_TRUE(version == "3.1" || version == kNoVersionText) << offset << ": " << version;
        }
    }
    // a note claiming a huge name size
    std::string hugeName = file;
    // The note starts at 64 + 56 = 120, and its first 4 bytes are the little-endian name size of
    // 4. Setting the lowest byte to ff and the highest to 7f turns it into 0x7f0000ff, far past
    // the end of the file.
    hugeName[64 + 56] = '\xff';
    hugeName[64 + 56 + 3] = '\x7f';
    WriteFile(dir / "damaged", hugeName);
    EXPECT_EQ(GetFileVersionText(dir / "damaged"), kNoVersionText);
}

}  // namespace
