// Which layer a source's text goes to, decided without reading more than a
// regular file's first bytes: nothing named as a source may block or grow.
#pragma once

#include <string>

namespace drivers::sources {

enum class SourceKind {
    Still,    // a regular file that starts as a BMP or a PNG
    Video,    // FFmpeg, with its timeout: any other regular file, /dev/videoN, a URL, FORMAT:NAME
    Refused,  // in the file system but not a regular file: a FIFO, a directory, a socket, another device
};

// Refused comes with the source and what it is in `why`.
SourceKind kindOfSource(const std::string& source, std::string* why);

}  // namespace drivers::sources
