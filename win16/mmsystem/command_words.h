// Splitting a command string into words, the way every MCI command is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win16/windows.h"

namespace win16::mci {

// Words are separated by runs of blanks (spaces and tabs). Double quotes group
// blanks into a word and are removed, so "my file.bmp" is one word and "" an
// empty one. 0, or MCIERR_NO_CLOSING_QUOTE for a quote left open.
DWORD splitWords(std::string_view text, std::vector<std::string>& words);

std::string lowerCase(std::string_view text);

// Compares two names regardless of case: device types, aliases, driver names.
bool sameName(std::string_view a, std::string_view b);

}  // namespace win16::mci
