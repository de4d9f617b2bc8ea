// Module files are shared objects; the dynamic loader maps their segments
// straight from the file, and touching a mapped page past the end of a file
// raises SIGBUS. So a file is checked whole before the loader may see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace win16 {

// Reads `out.size()` bytes at `offset`; false when they cannot all be had.
using ReadAt = std::function<bool(uint64_t offset, std::span<std::byte> out)>;

// Why an image of `size` bytes is not a complete shared object for this
// machine's word size and byte order, or nothing when it is one: its ELF header,
// program headers, every segment's bytes, its section headers and every
// section's bytes lie inside it, and its dynamic section inside a loadable
// segment. Only headers are read, so the cost does not grow with the file.
std::optional<std::string> moduleImageDefect(uint64_t size, const ReadAt& read);
std::optional<std::string> moduleImageDefect(std::span<const std::byte> image);

// The same for the file at `path`, which must also be a regular file that can be read.
std::optional<std::string> moduleFileDefect(const std::string& path);

}  // namespace win16
