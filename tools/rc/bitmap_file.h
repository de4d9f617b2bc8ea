// Bitmap files as BITMAP resources: a resource holds the packed device-
// independent bitmap, which is the file without its 14-byte file header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// The packed bitmap (header, colour table, bits), or nothing with the reason
// in `error`. The file is checked against its own header, so that a loader
// reading the resource never runs past its end.
std::optional<std::vector<uint8_t>> packedBitmap(std::string_view file, std::string& error);

}  // namespace rc
