#include "video/option_number.h"
#include "qm5/quoted_name.h"

#include <cerrno>
#include <cmath>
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

bool readSeconds(const std::string& name, const std::string& text, double low, double high, double* value,
                 std::string* why) {
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(text.c_str(), &end);
    // strtod also takes "inf", "nan" and hexadecimal, which no setting means.
    bool plain = text.find_first_not_of("0123456789.") == std::string::npos;
    if (text.empty() || !plain || *end != '\0' || errno == ERANGE || !std::isfinite(number) || number < low ||
        number > high) {
        *why = name + "=" + qm5::quotedName(text) + " is not a number of seconds from " + std::to_string(int(low)) +
               " to " + std::to_string(int(high));
        return false;
    }
    *value = number;
    return true;
}

}  // namespace drivers::video
