#include "video/option_number.h"
#include "qm5/quoted_name.h"

#include <cerrno>
#include <cstdlib>

namespace drivers::video {

bool readWholeNumber(const std::string& name, const std::string& text, int low, int high, int* value,
                     std::string* why) {
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number < low || number > high) {
        *why = name + "=" + qm5::quotedName(text) + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    *value = int(number);
    return true;
}

}  // namespace drivers::video
