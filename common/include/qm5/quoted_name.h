// A name that came from outside (a source's path or URL, a file named on the
// command line or by a SANE client) as a message shows it. A plain name is
// shown as it is; one with anything a terminal would act on (a newline, an
// escape sequence, a byte that is not UTF-8) is put in double quotes with
// those bytes, and its own quotes and backslashes, written as C escapes, so that no name can forge a line of its
// own or move the cursor. A URL's user and password never show: they read ***.
#pragma once

#include <string>
#include <string_view>

namespace qm5 {

std::string quotedName(std::string_view name);
// The same in double quotes whatever it holds, for a message that quotes every value.
std::string inQuotes(std::string_view name);

}  // namespace qm5
