// Numbers in a driver's settings, each refused with a reason naming the option
// when it is not one or lies out of range.
#pragma once

#include <string>

namespace drivers::video {

bool readWholeNumber(const std::string& name, const std::string& text, int low, int high, int* value,
                     std::string* why);
// Seconds, with a fraction where wanted ("1.5").
bool readSeconds(const std::string& name, const std::string& text, double low, double high, double* value,
                 std::string* why);

}  // namespace drivers::video
