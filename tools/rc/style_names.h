// The window, dialog, control and version names a script may use without
// including any header.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<uint32_t> builtInName(std::string_view name);

}  // namespace rc
