/*
 * Carries a camera's options from a settings map into a VideoRequest, and later puts into words
 * how the mode delivered differs from that request. An option that is absent leaves its fields as
 * they were, and the comparison then passes over a field left empty or 0. Reading stops at the
 * first bad value, and a field may already be written by then, so a request is only fit for use
 * after a true answer.
 */
#include "video/camera_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "sources/frame_limits.h"
#include "video/option_number.h"
#include "qm5/quoted_name.h"

namespace drivers::video {
namespace {

// FFmpeg's pixel format and codec names: lower-case letters, digits and _.
bool isFormatName(const std::string& text) {
    // The casts matter because islower and isdigit are undefined for a negative char, which a byte
    // above 127 can be.
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::islower(uint8_t(c)) || std::isdigit(uint8_t(c)) || c == '_';
    });
}

// Splits at the first x, so 640x480x2 leaves "480x2" as the height, which readWholeNumber refuses.
// Its own wording is dropped for one that shows the whole value.
bool readSize(const std::string& text, int* width, int* height, std::string* why) {
    const size_t x = text.find('x');
    std::string ignored;
    const int most = sources::kLargestFrameSide;
    if (x == std::string::npos || !readWholeNumber("capture-size", text.substr(0, x), 1, most, width, &ignored) ||
        !readWholeNumber("capture-size", text.substr(x + 1), 1, most, height, &ignored))
        return *why = "capture-size=" + qm5::quotedName(text) + " is not WIDTHxHEIGHT, each from 1 to " +
                      std::to_string(most),
               false;
    return true;
}

std::string rateText(double rate) {
    char text[32];
    // Three significant digits: 7.5 stays 7.5, while 29.97 becomes 30.
    std::snprintf(text, sizeof text, "%.3g", rate);
    return text;
}

}  // namespace

bool readCameraOptions(const std::map<std::string, std::string>& options, sources::VideoRequest* request,
                       std::string* why) {
    if (auto it = options.find("format"); it != options.end()) {
        if (!isFormatName(it->second))
            return *why = "format=" + qm5::quotedName(it->second) + " is not a pixel format's or codec's name (mjpeg, yuyv422)",
                   false;
        request->captureFormat = it->second;
    }
    if (auto it = options.find("capture-size"); it != options.end() &&
        !readSize(it->second, &request->captureWidth, &request->captureHeight, why))
        return false;
    if (auto it = options.find("rate"); it != options.end()) {
        std::string ignored;
        // readSeconds words its refusals in seconds, hence the separate message here. A rate of
        // 0.05 passes its range and is stopped by the second test.
        if (!readSeconds("rate", it->second, 0.001, 1000, &request->captureRate, &ignored) || request->captureRate < 0.1)
            return *why = "rate=" + qm5::quotedName(it->second) + " is not a number of frames a second from 0.1 to 1000",
                   false;
    }
    return true;
}

std::string describeMode(const sources::VideoMode& mode) {
    std::string text = mode.format.empty() ? "" : mode.format + " ";
    text += std::to_string(mode.width) + " x " + std::to_string(mode.height);
    if (mode.framesPerSecond > 0) text += " at " + rateText(mode.framesPerSecond) + " fps";
    return text;
}

std::string cameraAnswer(const sources::VideoRequest& request, const sources::VideoMode& delivered) {
    const bool format = !request.captureFormat.empty() && request.captureFormat != delivered.format;
    const bool size = request.captureWidth > 0 &&
                      (request.captureWidth != delivered.width || request.captureHeight != delivered.height);
    // The tolerance lets 29.97 match 30000/1001, but 30 against 29.97 counts as a difference.
    const bool rate = request.captureRate > 0 && std::abs(request.captureRate - delivered.framesPerSecond) > 0.01;
    if (!format && !size && !rate) return {};
    // Everything asked for is listed, even the parts the camera met.
    std::string asked;
    auto add = [&](const std::string& part) { asked += (asked.empty() ? "" : " ") + part; };
    if (!request.captureFormat.empty()) add(request.captureFormat);
    if (request.captureWidth > 0)
        add(std::to_string(request.captureWidth) + " x " + std::to_string(request.captureHeight));
    if (request.captureRate > 0) add("at " + rateText(request.captureRate) + " fps");
    return qm5::quotedName(request.source) + ": asked for " + asked + ", the camera delivers " + describeMode(delivered);
}

}  // namespace drivers::video
