/*
 * Checks what win16::moduleImageDefect and moduleFileDefect say about modules that cannot be
 * loaded. The tests read the built test module into memory, cut it or rewrite one of its ELF
 * records, and expect a reason text back, or nullopt for the whole module. The editing helpers
 * build on one another: a search by type finds a record's offset and edit rewrites the bytes
 * there. Each damaged image is a fresh copy, so a refusal can be put down to the one change made
 * to it.
 */
#include "kernel/module_image.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace {

static_assert(sizeof(void*) == 8, "the damaged headers below are 64-bit ELF");

using Bytes = std::vector<std::byte>;

// A path that cannot be opened gives an empty vector instead of a failure, which is why the first
// test asserts that the image is not empty.
Bytes testModule() {
    std::ifstream in(TEST_MODULE_PATH, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), {}};
    Bytes bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// Rewrites the record of type T at `offset` in place.
template <typename T>
void edit(Bytes& image, size_t offset, const std::function<void(T&)>& change) {
    // The record is copied out and back because a byte offset into the vector need not be aligned
    // for T.
    T record;
    std::memcpy(&record, image.data() + offset, sizeof record);
    change(record);
    std::memcpy(image.data() + offset, &record, sizeof record);
}

Elf64_Ehdr headerOf(const Bytes& image) {
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    return header;
}

void editHeader(Bytes& image, const std::function<void(Elf64_Ehdr&)>& change) { edit(image, 0, change); }

// The first program header of `type`.
void editSegment(Bytes& image, uint32_t type, const std::function<void(Elf64_Phdr&)>& change) {
    // The header is read from the image at each call, so an earlier edit of e_phoff or e_phnum
    // changes where this search looks and how far it goes.
    const Elf64_Ehdr header = headerOf(image);
    for (size_t i = 0; i < header.e_phnum; ++i) {
        size_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
        Elf64_Phdr segment;
        std::memcpy(&segment, image.data() + at, sizeof segment);
        // The search stops at the first match. For PT_LOAD that is loadable segment 0, the number
        // the expected reasons name.
        if (segment.p_type == type) return edit(image, at, change);
    }
    // FAIL returns from the enclosing function, which therefore has to return void; the image is
    // left as it was.
    FAIL() << "the test module has no segment of type " << type;
}

// The first section header of `type`.
void editSection(Bytes& image, uint32_t type, const std::function<void(Elf64_Shdr&)>& change) {
    const Elf64_Ehdr header = headerOf(image);
    for (size_t i = 0; i < header.e_shnum; ++i) {
        size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        Elf64_Shdr section;
        std::memcpy(&section, image.data() + at, sizeof section);
        if (section.sh_type == type) return edit(image, at, change);
    }
    FAIL() << "the test module has no section of type " << type;
}

TEST(ModuleImage, AWholeModuleHasNoDefect) {
    const Bytes image = testModule();
    ASSERT_FALSE(image.empty()) << TEST_MODULE_PATH;
    EXPECT_EQ(win16::moduleImageDefect(image), std::nullopt);
    EXPECT_EQ(win16::moduleFileDefect(TEST_MODULE_PATH), std::nullopt);
}

// The loader would map part of any of these from past the end of the file.
TEST(ModuleImage, EveryCutOfAModuleIsRefused) {
    const Bytes image = testModule();
    // Length 0 covers the empty image, and the full length is left out because the whole module
    // has to pass. A cut of a single byte must be refused too, so something the headers describe
    // has to reach the last byte of the file.
    for (size_t length = 0; length < image.size(); ++length) {
        auto defect = win16::moduleImageDefect(std::span(image).first(length));
        ASSERT_TRUE(defect) << "a module cut at " << length << " of " << image.size() << " bytes passed";
    }
}

// kHuge makes offset plus size wrap around: 2^64 - 9 plus one 56-byte program header gives 47,
// which a plain comparison of the sum with the file size would accept.
TEST(ModuleImage, DamagedHeadersAreRefusedWithTheirReason) {
    constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max() - 8;
    struct Case {
        const char* damage;
        std::function<void(Bytes&)> apply;
        const char* reason;
    };
    // Each reason is matched as a fragment, so the texts stop before byte positions that change
    // with the build of the test module.
    const Case cases[] = {
        {"magic", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_ident[EI_MAG1] = 'X'; }); }, "no ELF header"},
        {"word size", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_ident[EI_CLASS] = ELFCLASS32; }); },
         "built for 32-bit machines"},
        {"byte order", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_ident[EI_DATA] = ELFDATA2MSB; }); },
         "not in this machine's byte order"},
        {"program", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_type = ET_EXEC; }); }, "not a shared object"},
        {"no program headers", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_phnum = 0; }); },
         "no program headers"},
        {"program header size", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_phentsize = 32; }); },
         "program headers of 32 bytes, not 56"},
        {"program headers past the end", [](Bytes& b) { editHeader(b, [&](auto& h) { h.e_phoff = b.size() - 8; }); },
         "program header table runs to byte"},
        {"program headers wrapping around", [=](Bytes& b) { editHeader(b, [=](auto& h) { h.e_phoff = kHuge; }); },
         "program header table"},
        {"loadable segment past the end",
         [](Bytes& b) { editSegment(b, PT_LOAD, [&](auto& p) { p.p_filesz = p.p_memsz = b.size() + 4096; }); },
         "its loadable segment 0 runs to byte"},
        {"loadable segment wrapping around",
         [=](Bytes& b) { editSegment(b, PT_LOAD, [=](auto& p) { p.p_offset = kHuge; }); }, "loadable segment 0"},
        {"more file than memory", [](Bytes& b) { editSegment(b, PT_LOAD, [](auto& p) { p.p_memsz = p.p_filesz - 1; }); },
         "more bytes in the file than in memory"},
        {"dynamic section past the end",
         [](Bytes& b) { editSegment(b, PT_DYNAMIC, [&](auto& p) { p.p_offset = b.size(); }); },
         "its dynamic section runs to byte"},
        {"no dynamic section", [](Bytes& b) { editSegment(b, PT_DYNAMIC, [](auto& p) { p.p_type = PT_NULL; }); },
         "no dynamic section"},
        {"dynamic section not mapped",
         [](Bytes& b) { editSegment(b, PT_DYNAMIC, [](auto& p) { p.p_vaddr += 0x100000; }); },
         "dynamic section lies outside its loadable segments"},
        {"section header size", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_shentsize = 40; }); },
         "section headers of 40 bytes, not 64"},
        {"section headers past the end", [](Bytes& b) { editHeader(b, [](auto& h) { h.e_shnum += 1; }); },
         "section header table runs to byte"},
        {"section count in the first entry",
         [](Bytes& b) {
             // In ELF a section count of zero in the header means that the real count is in
             // sh_size of the first section header. Here that is 1,048,576 entries of 64 bytes, or
             // 64 MiB. This edit has to come first, because editSection loops up to e_shnum and
             // would find nothing once that is zero.
             editSection(b, SHT_NULL, [](auto& s) { s.sh_size = 1u << 20; });
             editHeader(b, [](auto& h) { h.e_shnum = 0; });
         },
         "section header table runs to byte"},
        {"section past the end", [](Bytes& b) { editSection(b, SHT_SYMTAB, [&](auto& s) { s.sh_size = b.size(); }); },
         "its section .symtab runs to byte"},
    };
    const Bytes whole = testModule();
    for (const Case& c : cases) {
        Bytes image = whole;
        c.apply(image);
        auto defect = win16::moduleImageDefect(image);
        // This has to be an ASSERT, as the next line dereferences the defect.
        ASSERT_TRUE(defect) << c.damage;
        EXPECT_NE(defect->find(c.reason), std::string::npos) << c.damage << ": " << *defect;
    }
}

// Reading /dev/zero never reaches an end, so the kind of file has to be settled before its
// contents are read.
TEST(ModuleImage, OnlyRegularFilesAreModules) {
    auto defect = win16::moduleFileDefect("/dev/zero");
    ASSERT_TRUE(defect);
    EXPECT_EQ(*defect, "not a regular file");
    defect = win16::moduleFileDefect("/nonexistent/Missing.mod");
    ASSERT_TRUE(defect);
    EXPECT_NE(defect->find("cannot be opened"), std::string::npos) << *defect;
}

}  // namespace
