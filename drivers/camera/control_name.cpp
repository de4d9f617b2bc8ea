/*
 * Turns a driver's label into a lowercase name with single underscores between words: "White
 * Balance, Auto" gives white_balance_auto.
 */
#include <cctype>

#include "drivers/cameras.h"

namespace drivers::cameras {

std::string controlName(std::string_view driverName) {
    std::string name;
    bool gap = false;
    for (unsigned char c : driverName) {
        if (!std::isalnum(c)) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += char(std::tolower(c));
    }
    return name;
}

}  // namespace drivers::cameras
