// Version information: the VERSIONINFO statement and its 16-bit layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "token_cursor.h"

namespace rc {

inline constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
inline constexpr uint32_t kFixedInfoVersion = 0x00010000;
inline constexpr size_t kFixedInfoSize = 52;

struct FixedVersionInfo {
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t flagsMask = 0, flags = 0;
    uint32_t os = 0, type = 0, subtype = 0;
    uint32_t dateMS = 0, dateLS = 0;
};

// A block of the version resource: its key, its value bytes, its children.
struct VersionBlock {
    std::string key;
    std::vector<uint8_t> value;
    std::vector<VersionBlock> children;
};

// The root block "VS_VERSION_INFO", whose value is the fixed information.
VersionBlock versionRoot(const FixedVersionInfo& fixed);

// Reads a VERSIONINFO statement after its name, to its END; gives the root block.
VersionBlock parseVersionInfo(TokenCursor& in);

// Nothing when some block would be longer than its 16-bit length field allows.
std::optional<std::vector<uint8_t>> encodeVersionBlock(const VersionBlock& block);

}  // namespace rc
