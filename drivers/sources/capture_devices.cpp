#include "sources/capture_devices.h"

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/macros.h>
}

#include <mutex>

#include "qm5/plugin_library.h"

namespace drivers::sources {

bool enableCaptureDevices(std::string* why) {
    // The library of the FFmpeg we were built against, by its soname; it
    // stays loaded, since the formats it registers are its code.
    static qm5::PluginLibrary avdevice("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR));
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        if (auto* registerAll = avdevice.function<void()>("avdevice_register_all", failure)) registerAll();
    });
    if (!failure.empty()) *why = failure;
    return failure.empty();
}

}  // namespace drivers::sources
