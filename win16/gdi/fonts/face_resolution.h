// Which face file serves a LOGFONT: the request's name, weight and slant,
// resolved through fontconfig's rules (which serve "Arial" with Liberation Sans).
#pragma once

#include <optional>
#include <string>

#include "win16/windows.h"

namespace win16::gdi::fonts {

struct FaceRequest {
    std::string name;  // as the program spelt it, at most LF_FACESIZE - 1 characters
    std::string family;  // what fontconfig is asked for
    bool bold = false;
    bool italic = false;
    bool generic = false;  // family is a generic name ("sans-serif"): anything it gives will do
};

// Reads lfFaceName up to its NUL but never past its last byte. "System" is
// Liberation Sans Bold whatever the weight; no name asks for the generic family
// of lfPitchAndFamily.
FaceRequest requestOf(const LOGFONT& font);

struct FaceFile {
    std::string family;
    std::string path;
    int index = 0;  // the face within the file
};

// The face fontconfig gives for the request, or nothing when all it has is one
// of its stand-ins for a family it does not know (or it has no fonts at all).
std::optional<FaceFile> findFace(const FaceRequest& request);

// The system's default sans face in the request's weight and slant.
std::optional<FaceFile> findDefaultSans(bool bold, bool italic);

// A guest (a library in someone else's process) ends nothing of fontconfig at
// the process's exit; a host in its own process has it ended then. Said before
// the first face is asked.
void setGuestOfProcess(bool guest);

// Gives back what fontconfig loaded to answer (its configuration, its font
// caches), when it was asked at all. The answers found stay known.
void forgetFontconfig();

}  // namespace win16::gdi::fonts
