// What a Font is inside the engine: the metrics a request gets and the shared
// sized face that draws it.
#pragma once

#include <memory>
#include <string>

#include "gdi/font_engine.h"
#include "gdi/fonts/sized_face.h"

namespace win16::gdi::fonts {

struct Font {
    TEXTMETRIC metrics{};
    std::string family;  // the face that serves the request, e.g. "Liberation Sans"
    std::string file;    // its file; empty for the built-in boxes
    std::shared_ptr<SizedFace> face;
};

}  // namespace win16::gdi::fonts
