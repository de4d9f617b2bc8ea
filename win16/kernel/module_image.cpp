// The checks run in the order the loader reads a file: ELF header, program
// headers and the segments they map, then the section headers, which only
// tools read but which sit at the very end, so that any cut of a file shows
// there even when its segments survived.
#include "kernel/module_image.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace win16 {
namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
// The check compares the file's word size with that of this build, since a process can only load
// shared objects of its own word size.
constexpr unsigned char kNativeClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kNativeClass = ELFCLASS32;
#endif
constexpr unsigned char kNativeByteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Whether bytes [offset, offset + length) lie in the first `size` bytes, for any
// values, however large.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// The number is the entry's place in the program header table, which tells several loadable
// segments apart in a message.
std::string segmentName(const Phdr& segment, size_t index) {
    switch (segment.p_type) {
        case PT_LOAD: return "loadable segment " + std::to_string(index);
        case PT_DYNAMIC: return "dynamic section";
        default: return "segment " + std::to_string(index);
    }
}

// Holds the size and the reader for one pass over an image. Each check returns the first defect it
// finds, and an empty optional means that the next check may run.
class ImageCheck {
public:
    ImageCheck(uint64_t size, const ReadAt& read) : size_(size), read_(read) {}

    std::optional<std::string> run() {
        Ehdr header;
        // The size comes first, so that the load below never asks for bytes beyond the end. A
        // 64-bit header takes 64 bytes, so a file of 63 is refused here.
        if (size_ < sizeof header) return "too short for an ELF header (" + std::to_string(size_) + " bytes)";
        if (!load(0, std::span(&header, 1))) return unreadable();
        if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "no ELF header";
        // The identification bytes are laid out alike in both word sizes, but the fields after
        // them are not. Word size and byte order must therefore be settled before e_type or any
        // table offset is used.
        if (const unsigned char wordSize = header.e_ident[EI_CLASS]; wordSize != kNativeClass)
            return wordSize == ELFCLASS32   ? "built for 32-bit machines"
                   : wordSize == ELFCLASS64 ? "built for 64-bit machines"
                                            : "no known ELF word size";
        if (header.e_ident[EI_DATA] != kNativeByteOrder) return "not in this machine's byte order";
        if (header.e_type != ET_DYN) return "not a shared object";
        if (auto defect = checkSegments(header)) return defect;
        return checkSections(header);
    }

private:
    // Reads whole records straight into `out`, so T must be a plain type whose bytes match the
    // file's layout.
    template <typename T>
    bool load(uint64_t offset, std::span<T> out) const {
        return read_(offset, std::as_writable_bytes(out));
    }

    std::string cutShort(const std::string& what, uint64_t offset, uint64_t length) const {
        // The end is capped at the largest 64-bit value instead of wrapping. Offset 0x1000 with
        // length 2^64 - 1 would otherwise be reported as ending at byte 4095.
        uint64_t end = length > std::numeric_limits<uint64_t>::max() - offset ? std::numeric_limits<uint64_t>::max()
                                                                              : offset + length;
        return "cut short at " + std::to_string(size_) + " bytes: its " + what + " runs to byte " +
               std::to_string(end);
    }

    static std::string unreadable() { return "cannot be read"; }

    std::optional<std::string> checkSegments(const Ehdr& header) const {
        if (header.e_phnum == 0) return "no program headers";
        // The table is read as an array of Phdr, so any other entry size would put every entry
        // after the first in the wrong place.
        if (header.e_phentsize != sizeof(Phdr))
            return "program headers of " + std::to_string(header.e_phentsize) + " bytes, not " +
                   std::to_string(sizeof(Phdr));
        // e_phnum has 16 bits, so the widened product cannot overflow, and the vector below stays
        // small even for the largest count.
        const uint64_t tableSize = uint64_t(header.e_phnum) * sizeof(Phdr);
        if (!inside(header.e_phoff, tableSize, size_)) return cutShort("program header table", header.e_phoff, tableSize);
        std::vector<Phdr> segments(header.e_phnum);
        if (!load(header.e_phoff, std::span(segments))) return unreadable();

        // Points into `segments`, which must not grow or shrink while this is in use.
        const Phdr* dynamic = nullptr;
        for (size_t i = 0; i < segments.size(); ++i) {
            const Phdr& segment = segments[i];
            // This covers segments of every type, not just the loadable ones. An empty segment
            // that starts exactly at the end of the file still passes.
            if (!inside(segment.p_offset, segment.p_filesz, size_))
                return cutShort(segmentName(segment, i), segment.p_offset, segment.p_filesz);
            // The opposite case is normal: memory beyond the file's bytes is filled with zeros, as
            // for uninitialised data.
            if (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz)
                return "its " + segmentName(segment, i) + " holds more bytes in the file than in memory";
            if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
        }
        auto loadable = [](const Phdr& s) { return s.p_type == PT_LOAD; };
        if (std::none_of(segments.begin(), segments.end(), loadable)) return "no loadable segment";
        if (!dynamic) return "no dynamic section";
        // The loader reads the dynamic section where it was mapped, not from the file.
        auto holdsDynamic = [&](const Phdr& s) {
            // The address comparison must come before the subtraction, which would wrap for a
            // lower address. With a segment at 0x1000 of 0x500 bytes, a dynamic section at 0x1400
            // fits with 0x100 bytes but not with 0x101.
            return loadable(s) && dynamic->p_vaddr >= s.p_vaddr &&
                   inside(dynamic->p_vaddr - s.p_vaddr, dynamic->p_memsz, s.p_memsz);
        };
        if (std::none_of(segments.begin(), segments.end(), holdsDynamic))
            return "its dynamic section lies outside its loadable segments";
        return std::nullopt;
    }

    std::optional<std::string> checkSections(const Ehdr& header) const {
        if (header.e_shoff == 0) return std::nullopt;  // stripped of its section headers
        if (header.e_shentsize != sizeof(Shdr))
            return "section headers of " + std::to_string(header.e_shentsize) + " bytes, not " +
                   std::to_string(sizeof(Shdr));
        uint64_t count = header.e_shnum;
        if (count == 0) {
            // More sections than the header's field can count: the first entry holds the number.
            Shdr first;
            if (!inside(header.e_shoff, sizeof first, size_))
                return cutShort("section header table", header.e_shoff, sizeof first);
            if (!load(header.e_shoff, std::span(&first, 1))) return unreadable();
            // A file with few sections keeps its count in e_shnum and leaves this field 0, so it
            // is read only when e_shnum is 0.
            count = first.sh_size;
        }
        // Dividing first keeps the product from overflowing and bounds the vector below by the
        // file's size: with 64-byte headers, 6400 bytes hold at most 100. The message substitutes
        // the largest value for a huge count, whose product could wrap.
        if (count > size_ / sizeof(Shdr) || !inside(header.e_shoff, count * sizeof(Shdr), size_))
            return cutShort("section header table", header.e_shoff,
                            count > size_ ? std::numeric_limits<uint64_t>::max() : count * sizeof(Shdr));
        std::vector<Shdr> sections(count);
        if (!load(header.e_shoff, std::span(sections))) return unreadable();

        const std::vector<char> names = sectionNames(header, sections);
        for (size_t i = 0; i < sections.size(); ++i) {
            const Shdr& section = sections[i];
            // A NOBITS section has a size but no bytes in the file, so its range says nothing
            // about a cut. The first entry is of type NULL, and its sh_size may be the section
            // count used above.
            if (section.sh_type == SHT_NULL || section.sh_type == SHT_NOBITS) continue;
            if (!inside(section.sh_offset, section.sh_size, size_))
                return cutShort("section " + sectionName(names, section, i), section.sh_offset, section.sh_size);
        }
        return std::nullopt;
    }

    // The section name table when it can be read whole, else nothing: names only
    // make the message clearer.
    std::vector<char> sectionNames(const Ehdr& header, const std::vector<Shdr>& sections) const {
        if (sections.empty()) return {};
        // An index too large for the header's 16-bit field is marked by SHN_XINDEX and kept in the
        // first entry's sh_link.
        const uint64_t index = header.e_shstrndx == SHN_XINDEX ? sections[0].sh_link : header.e_shstrndx;
        if (index == SHN_UNDEF || index >= sections.size()) return {};
        const Shdr& table = sections[index];
        // The range is checked before the vector is made, so a damaged sh_size cannot ask for more
        // memory than the file has bytes. The loop in checkSections still reports such a table, by
        // number.
        if (table.sh_type == SHT_NOBITS || !inside(table.sh_offset, table.sh_size, size_)) return {};
        std::vector<char> names(table.sh_size);
        if (!load(table.sh_offset, std::span(names))) return {};
        return names;
    }

    static std::string sectionName(const std::vector<char>& names, const Shdr& section, size_t index) {
        if (section.sh_name < names.size()) {
            const char* name = names.data() + section.sh_name;
            size_t length = strnlen(name, names.size() - section.sh_name);
            // A name counts only if its terminator lies inside the table. With 10 bytes of names
            // and sh_name 6, four bytes without a zero give 6 + 4 = 10, and the section's number
            // is used instead.
            if (length > 0 && section.sh_name + length < names.size()) return std::string(name, length);
        }
        return std::to_string(index);
    }

    uint64_t size_;
    // A reference, so the caller's function must outlive this object; moduleImageDefect uses the
    // object up within one expression.
    const ReadAt& read_;
};

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    // Negative when open failed, and then there is nothing to close. A copy of this struct would
    // close the same descriptor twice.
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::string> moduleImageDefect(uint64_t size, const ReadAt& read) {
    return ImageCheck(size, read).run();
}

std::optional<std::string> moduleImageDefect(std::span<const std::byte> image) {
    // The lambda copies the span, not the bytes, so the image must stay in place until the call
    // returns.
    return moduleImageDefect(image.size(), [image](uint64_t offset, std::span<std::byte> out) {
        if (!inside(offset, out.size(), image.size())) return false;
        std::copy_n(image.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
        return true;
    });
}

std::optional<std::string> moduleFileDefect(const std::string& path) {
    // Non-blocking, so that a FIFO named as a module is refused rather than waited on.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
    struct stat status {};
    // The message is built before `file` is destroyed, so close cannot change errno first.
    if (::fstat(file.fd, &status) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
    // Only a regular file has an st_size that can stand for the image's length.
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    // The size is taken once. If the file shrinks afterwards, a read past its new end fails and
    // the image is reported as unreadable.
    return moduleImageDefect(uint64_t(status.st_size), [&](uint64_t offset, std::span<std::byte> out) {
        size_t done = 0;
        while (done < out.size()) {
            // pread may return fewer bytes than asked for, so the loop goes on from there: after
            // 40 of 64 bytes it asks for 24 at offset + 40.
            ssize_t n = ::pread(file.fd, out.data() + done, out.size() - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the end of the file, which is as much a failure as an error, because the
            // caller needs all the bytes.
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    });
}

}  // namespace win16
