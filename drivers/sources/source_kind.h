// Which layer a source's text goes to, decided by the one reading of source
// texts (drivers/source_text.h) and, for a file, by no more than its first
// bytes: nothing named as a source may block or grow.
#pragma once

#include <string>

#include "drivers/source_text.h"

namespace drivers::sources {

enum class SourceKind {
    Pattern,  // the board's test pattern
    Still,    // a regular file that starts as a BMP or a PNG
    Video,    // FFmpeg, with its timeout: any other regular file, a V4L2 node, a URL, FORMAT:NAME
    Refused,  // in the file system but not what its text names: a FIFO, a directory, a socket, another device
};

// Refused comes with the source and what it is in `why`.
SourceKind kindOfSource(const SourceText& source, const std::string& text, std::string* why);

}  // namespace drivers::sources
