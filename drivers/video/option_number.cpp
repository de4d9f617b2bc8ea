#include "video/option_number.h"
#include "qm5/quoted_name.h"

#include <cerrno>
#include <charconv>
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
    // A settings file means the same in every locale: a host inside a program
    // that took the user's (GIMP's plug-ins, a SANE front end) would have strtod
    // stop at the point where the locale's decimal mark is a comma.
    double number = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number, std::chars_format::fixed);
    bool plain = text.find_first_not_of("0123456789.") == std::string::npos;
    if (text.empty() || !plain || stop != end || error != std::errc{} || !std::isfinite(number) || number < low ||
        number > high) {
        *why = name + "=" + qm5::quotedName(text) + " is not a number of seconds from " + std::to_string(int(low)) +
               " to " + std::to_string(int(high));
        return false;
    }
    *value = number;
    return true;
}

}  // namespace drivers::video
