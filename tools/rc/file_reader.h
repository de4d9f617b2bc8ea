// How the compiler reads the files a script names (#include, bitmaps, data
// files): through a reader that tests can replace with files held in memory.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rc {

// The file's bytes, or nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

std::optional<std::string> readFileFromDisk(const std::filesystem::path& path);

}  // namespace rc
