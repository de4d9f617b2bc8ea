// The compiler's outputs: the module header source, the linker's version
// script and the build's depfile.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "def_parser.h"
#include "resource.h"

namespace rc {

// A C++ source holding the module header that the loader reads, with the
// resource bytes and the export and resource tables it points at.
std::string moduleHeaderSource(const ModuleDefinition& module, const ResourceScript& script,
                               const std::string& generatedFrom);

// A GNU ld version script that leaves only the header and the exports visible.
std::string versionScript(const ModuleDefinition& module);

// "target: prerequisites", escaped for Make and Ninja.
std::string depfile(const std::filesystem::path& target,
                    const std::vector<std::filesystem::path>& prerequisites);

}  // namespace rc
