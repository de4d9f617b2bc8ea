// What a resource script compiles to: typed, named blobs of bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rc {

// A resource type or name: a 16-bit number, or an upper-case name, so that
// names match regardless of the case they were written in.
struct NameOrOrdinal {
    std::string name;  // empty for an ordinal
    uint16_t ordinal = 0;

    bool isName() const { return !name.empty(); }
    bool operator==(const NameOrOrdinal&) const = default;
};

inline constexpr uint16_t kTypeBitmap = 2;
inline constexpr uint16_t kTypeDialog = 5;
inline constexpr uint16_t kTypeRcData = 10;
inline constexpr uint16_t kTypeVersion = 16;

inline constexpr uint16_t kMemoryMoveable = 0x0010;
inline constexpr uint16_t kMemoryPure = 0x0020;
inline constexpr uint16_t kMemoryPreload = 0x0040;
inline constexpr uint16_t kMemoryDiscardable = 0x1000;

struct Resource {
    NameOrOrdinal type;
    NameOrOrdinal name;
    uint16_t memoryFlags = 0;
    std::vector<uint8_t> data;
    int line = 0;  // where the script defines it
};

struct ResourceScript {
    std::vector<Resource> resources;  // in the order of the script
    // Every file the script read besides itself: includes, bitmaps, data files.
    std::vector<std::filesystem::path> dependencies;
};

}  // namespace rc
