// Writing the compiler's outputs all together or not at all.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace rc {

struct OutputFile {
    std::filesystem::path path;
    std::string content;
};

// Writes each file through a temporary beside it and renames it into place
// once every temporary is written, so that a failure leaves no half-written
// output. A file whose content is unchanged is left alone, which spares the
// build from recompiling what depends on it. False with `error` on failure.
bool writeOutputFiles(std::span<const OutputFile> files, std::string& error);

}  // namespace rc
