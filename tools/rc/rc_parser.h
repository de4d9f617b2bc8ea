// The resource script (.rc): dialogs, bitmaps, version information and
// resources of the module's own types.
#pragma once

#include <filesystem>
#include <string_view>

#include "diagnostic.h"
#include "file_reader.h"
#include "resource.h"

namespace rc {

// Files the script names are read through `reader`, relative to the folder
// of `fileName`.
Result<ResourceScript> parseResourceScript(std::string_view text, const std::filesystem::path& fileName,
                                           const FileReader& reader = readFileFromDisk);

}  // namespace rc
