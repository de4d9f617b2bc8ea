// What a video source's text names, read one way for everyone who reads it:
// the board's driver choosing its source, the decoder choosing FFmpeg's input,
// and the SANE backend checking what a client asked for. A check made on one
// reading and an open made on another would let through whatever they differ
// on, so the kind comes from the text alone, never from what the file system
// holds at the moment of asking; the one exception, classifySourceToOpen, asks
// it only for what the local user or the administrator named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drivers {

enum class SourceTextKind {
    Pattern,        // empty or "pattern" (any case): the board's own test pattern
    File,           // a path, or file:PATH / file://PATH; a still or a video by its first bytes
    Url,            // SCHEME://..., any scheme but file
    CaptureDevice,  // FORMAT:NAME, FORMAT two or more letters, digits or _ (v4l2:/dev/video0, x11grab::0, lavfi:...)
    DeviceNode,     // /dev/videoN or a /dev/v4l/... name of one: V4L2 (see classifySourceToOpen)
};

struct SourceText {
    SourceTextKind kind = SourceTextKind::Pattern;
    std::string path;    // File and DeviceNode: what to open, "file:" taken off
    std::string scheme;  // Url: in lower case
    std::string format;  // CaptureDevice: FFmpeg's input format, in lower case
    std::string name;    // CaptureDevice: what follows the format's colon
};

SourceText classifySourceText(std::string_view text);

// Who named the source a device opens next, and so what may be opened for it.
// A SANE client (a remote one, through saned) chooses among what the backend's
// qm5.conf offers: the administrator's sources, and where free text is allowed,
// files below its folders and URLs of its schemes. Whatever such a source opens
// in turn (a playlist's entries, a protocol inside a protocol) obeys the same
// folders and schemes.
struct SourceTrust {
    enum class NamedBy {
        LocalUser,      // qm5host: anything the user can open
        Administrator,  // a qm5.conf source line or the driver settings, opened for a SANE client
        RemoteClient,   // text a SANE client typed
    };
    NamedBy namedBy = NamedBy::LocalUser;
    std::vector<std::string> folders;  // absolute, links resolved
    std::vector<std::string> schemes;  // lower case
};

// Whether `path` is a V4L2 device node: a character device of major 81, links followed.
bool isVideoDeviceNode(const std::string& path);

// The text as an open reads it: as classifySourceText does, but a File whose
// path is a V4L2 device node is a DeviceNode, since a camera may sit under any
// name (a udev rule's, a link in a folder of one's own). Only for what the local
// user or the administrator named: a SANE client's own text names files only.
SourceText classifySourceToOpen(std::string_view text, SourceTrust::NamedBy namedBy);

// Whether a SANE client's `text` may be opened under `trust`'s folders and
// schemes: a file only when its path, links resolved, lies below one of the
// folders (`opened` is then that resolved path), a URL only of one of the
// schemes (`opened` is the text), nothing else. False with the reason.
bool clientMayOpen(std::string_view text, const SourceTrust& trust, std::string* opened, std::string* why);

}  // namespace drivers
