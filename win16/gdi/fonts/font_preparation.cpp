// Reading the fonts' caches before the first dialog asks for a face.
#include <mutex>
#include <system_error>
#include <thread>

#include "gdi/fonts/face_cache.h"
#include "gdi/fonts/face_resolution.h"
#include "gdi/fonts/glyph_cache.h"
#include "win16/automation.h"

namespace win16::automation {
namespace {

struct Preparation {
    std::once_flag started;
    std::thread reader;
    ~Preparation() {
        if (reader.joinable()) reader.join();
    }
};

Preparation& preparation() {
    static Preparation instance;
    return instance;
}

}  // namespace

// Each cache is a static made on first use, so whoever asks for one while
// the reader still makes it waits for it, and nothing is read twice.
void prepareFonts() {
    Preparation& once = preparation();
    std::call_once(once.started, [&once] {
        try {
            once.reader = std::thread([] {
                gdi::fonts::keptAnswers();
                gdi::fonts::renderedFaces();
            });
        } catch (const std::system_error&) {
            // No thread to spare: the first face read them itself.
        }
    });
}

void setFontsGuestOfProcess(bool guest) { gdi::fonts::setGuestOfProcess(guest); }

void releaseFonts() {
    Preparation& once = preparation();
    if (once.reader.joinable()) once.reader.join();
    gdi::fonts::forgetFontconfig();
}

}  // namespace win16::automation
