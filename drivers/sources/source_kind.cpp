/*
 * Picks the layer for a classified source: patterns, URLs and capture devices by their kind alone,
 * files and device nodes after a look at the file system. What is there but of the wrong type is
 * refused with a reason.
 */
#include "sources/source_kind.h"

#include <sys/stat.h>

#include <cstdint>

#include "sources/regular_file.h"
#include "sources/still_image.h"
#include "qm5/quoted_name.h"

namespace drivers::sources {

SourceKind kindOfSource(const SourceText& source, const std::string& text, std::string* why) {
    switch (source.kind) {
    case SourceTextKind::Pattern: return SourceKind::Pattern;
    case SourceTextKind::Url:
    case SourceTextKind::CaptureDevice: return SourceKind::Video;
    case SourceTextKind::File:
    case SourceTextKind::DeviceNode: break;
    }
    struct stat info;
    // A missing file or node, which FFmpeg names in its refusal.
    if (::stat(source.path.c_str(), &info) != 0) return SourceKind::Video;
    // The kind may rest on the path's spelling alone, so a plain file named /dev/video9 is refused
    // here.
    if (source.kind == SourceTextKind::DeviceNode) {
        if (isVideoDeviceNode(source.path)) return SourceKind::Video;
        *why = qm5::quotedName(text) + ": not a capture device (" + kindOfFile(info.st_mode) + ")";
        return SourceKind::Refused;
    }
    if (S_ISREG(info.st_mode)) {
        std::string ignored;
        RegularFile file(source.path, &ignored);
        uint8_t head[8] = {};
        // An empty file gives 0 and an unopened one -1; both go on as Video, and testing got > 0
        // first keeps -1 out of the size_t cast.
        long got = file.open() ? file.read(head, sizeof head) : -1;
        return got > 0 && looksLikeStillImage({head, size_t(got)}) ? SourceKind::Still : SourceKind::Video;
    }
    *why = qm5::quotedName(text) + ": not a regular file (" + kindOfFile(info.st_mode) + ")";
    if (S_ISCHR(info.st_mode)) *why += "; a capture device is a V4L2 node or FORMAT:NAME";
    return SourceKind::Refused;
}

}  // namespace drivers::sources
