// Files held in memory for the compiler's reader, keyed by path.
#pragma once

#include <map>
#include <string>

#include "file_reader.h"

inline rc::FileReader memoryFiles(std::map<std::string, std::string> files) {
    return [files = std::move(files)](const std::filesystem::path& path) -> std::optional<std::string> {
        auto found = files.find(path.string());
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
