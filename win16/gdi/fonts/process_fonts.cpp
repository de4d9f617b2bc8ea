// What a host says of the fonts for the process it runs in.
#include "gdi/fonts/face_resolution.h"
#include "win16/automation.h"

namespace win16::automation {

void setFontsGuestOfProcess(bool guest) { gdi::fonts::setGuestOfProcess(guest); }

void releaseFonts() { gdi::fonts::forgetFontconfig(); }

}  // namespace win16::automation
