// The module-definition (.def) file: the module's names, properties and exports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"

namespace rc {

// Module flags, with the values of the module header the loader reads.
inline constexpr uint16_t kModuleLibrary = 0x8000;
inline constexpr uint16_t kModuleSingleData = 0x0001;
inline constexpr uint16_t kModuleMultipleData = 0x0002;
inline constexpr uint16_t kModuleWinApi = 0x0300;

struct ExportDefinition {
    std::string name;
    uint16_t ordinal = 0;
    bool residentName = false;  // false: the nonresident name table
    bool noData = false;
    int line = 0;
};

struct ModuleDefinition {
    std::string name;
    std::string description;
    uint16_t flags = 0;
    uint16_t expectedVersion = 0x0300;
    uint16_t heapSize = 0;
    uint16_t stackSize = 0;
    std::vector<ExportDefinition> exports;  // sorted by ordinal
};

Result<ModuleDefinition> parseModuleDefinition(std::string_view text, const std::string& fileName);

}  // namespace rc
