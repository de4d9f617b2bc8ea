/*
 * Reads a regular file whole and unaltered; a missing path or a directory gives nothing, while an
 * empty file gives an empty string.
 */
#include "file_reader.h"

#include <fstream>
#include <iterator>

namespace rc {

std::optional<std::string> readFileFromDisk(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace rc
