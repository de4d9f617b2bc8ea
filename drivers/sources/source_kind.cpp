#include "sources/source_kind.h"

#include <sys/stat.h>

#include <cstdint>

#include "sources/regular_file.h"
#include "sources/still_image.h"

namespace drivers::sources {

SourceKind kindOfSource(const std::string& source, std::string* why) {
    // FFmpeg reads "file:PATH" as PATH, so it is looked at as one.
    std::string path = source.rfind("file:", 0) == 0 ? source.substr(5) : source;
    struct stat info;
    // A URL, FORMAT:NAME, or a missing file, which FFmpeg names in its refusal.
    if (::stat(path.c_str(), &info) != 0) return SourceKind::Video;
    if (S_ISREG(info.st_mode)) {
        std::string ignored;
        RegularFile file(path, &ignored);
        uint8_t head[8] = {};
        long got = file.open() ? file.read(head, sizeof head) : -1;
        return got > 0 && looksLikeStillImage({head, size_t(got)}) ? SourceKind::Still : SourceKind::Video;
    }
    if (S_ISCHR(info.st_mode) && source.rfind("/dev/video", 0) == 0) return SourceKind::Video;
    *why = source + ": not a regular file (" + kindOfFile(info.st_mode) + ")";
    if (S_ISCHR(info.st_mode)) *why += "; a capture device is named /dev/videoN or FORMAT:NAME";
    return SourceKind::Refused;
}

}  // namespace drivers::sources
