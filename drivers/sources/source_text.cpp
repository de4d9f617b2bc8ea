/*
 * Reads a source's text in two steps. The first goes by spelling alone and touches no file; the
 * others ask the file system whether a path leads to a V4L2 node, and hold a client's text against
 * the trust's folders and schemes.
 */
#include "drivers/source_text.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "qm5/quoted_name.h"

namespace drivers {
namespace {

// The uint8_t casts matter here and below: where char is signed, a UTF-8 byte is negative, and
// std::tolower is undefined for such values.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

// RFC 3986's scheme: a letter, then letters, digits, +, - and .
bool isScheme(std::string_view text) {
    if (text.empty() || !std::isalpha(uint8_t(text[0]))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.'; });
}

// FFmpeg's format names are letters, digits and _; one letter before a colon
// is left to be a path.
bool isFormatName(std::string_view text) {
    return text.size() >= 2 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; });
}

// The slash after the folder must be in the path: /srv/pic holds /srv/pic/a.png, but not
// /srv/pics/a.png or itself. So `folder` comes without a trailing slash, except /, which has its
// own case.
bool isBelow(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

SourceText classifySourceText(std::string_view text) {
    SourceText s;
    if (text.empty() || lowered(text) == "pattern") return s;
    if (startsWithNoCase(text, "file:")) {
        std::string_view path = text.substr(5);
        if (path.substr(0, 2) == "//") path.remove_prefix(2);
        s.kind = SourceTextKind::File;
        s.path = std::string(path);
        return s;
    }
    if (size_t end = text.find("://"); end != std::string_view::npos && isScheme(text.substr(0, end))) {
        s.kind = SourceTextKind::Url;
        s.scheme = lowered(text.substr(0, end));
        return s;
    }
    if (text.substr(0, 10) == "/dev/video" || text.substr(0, 9) == "/dev/v4l/") {
        s.kind = SourceTextKind::DeviceNode;
        s.path = std::string(text);
        return s;
    }
    if (size_t colon = text.find(':'); colon != std::string_view::npos && isFormatName(text.substr(0, colon))) {
        s.kind = SourceTextKind::CaptureDevice;
        s.format = lowered(text.substr(0, colon));
        s.name = std::string(text.substr(colon + 1));
        return s;
    }
    s.kind = SourceTextKind::File;
    s.path = std::string(text);
    return s;
}

bool isVideoDeviceNode(const std::string& path) {
    // The major number the kernel gives every V4L2 node, whatever its driver.
    constexpr unsigned kVideoMajor = 81;
    struct stat info;
    // stat follows links, so a link to a node counts as one. Block devices number their majors
    // separately, hence the S_ISCHR test.
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) == kVideoMajor;
}

SourceText classifySourceToOpen(std::string_view text, SourceTrust::NamedBy namedBy) {
    SourceText s = classifySourceText(text);
    // A path spelled like any file may still lead to a node, such as a link under another name.
    // For a remote client the kind stays as spelled.
    if (s.kind == SourceTextKind::File && namedBy != SourceTrust::NamedBy::RemoteClient && isVideoDeviceNode(s.path))
        s.kind = SourceTextKind::DeviceNode;
    return s;
}

bool clientMayOpen(std::string_view text, const SourceTrust& trust, std::string* opened, std::string* why) {
    const SourceText s = classifySourceText(text);
    switch (s.kind) {
    case SourceTextKind::File: {
        std::error_code error;
        // Links and .. are resolved before the folder check: /srv/pic/../../etc/passwd is judged
        // as /etc/passwd. The resolved path is also what `opened` returns, so the name checked is
        // the name handed on.
        const std::string path = std::filesystem::canonical(s.path, error).string();
        if (error) return *why = qm5::quotedName(text) + ": no such file", false;
        // With no folders listed, none_of is true and every file is refused.
        if (std::none_of(trust.folders.begin(), trust.folders.end(),
                         [&](const std::string& folder) { return isBelow(path, folder); }))
            return *why = qm5::quotedName(text) + ": " + qm5::quotedName(path) + " is not below a folder qm5.conf names", false;
        // A node below a listed folder is still a device and gets the refusal at the end.
        if (isVideoDeviceNode(path)) break;
        *opened = path;
        return true;
    }
    case SourceTextKind::Url:
        // s.scheme is in lower case, so a listed scheme matches only when written that way too.
        if (std::find(trust.schemes.begin(), trust.schemes.end(), s.scheme) == trust.schemes.end())
            return *why = qm5::quotedName(text) + ": qm5.conf names no scheme " + qm5::quotedName(s.scheme), false;
        *opened = std::string(text);
        return true;
    case SourceTextKind::Pattern: return *why = "the test pattern is no file", false;
    case SourceTextKind::CaptureDevice:
    case SourceTextKind::DeviceNode: break;
    }
    return *why = qm5::quotedName(text) + ": a capture device or filter graph is offered only by a source line of qm5.conf",
           false;
}

}  // namespace drivers
