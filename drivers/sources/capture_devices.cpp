#include "sources/capture_devices.h"

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

#include <mutex>

namespace drivers::sources {

bool enableCaptureDevices(std::string* why) {
    // The library of the FFmpeg we were built against, by its soname; it
    // stays loaded, since the formats it registers are its code.
    static constexpr const char* kLibrary = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            failure = std::string("cannot load the capture devices: ") + dlerror();
            return;
        }
        using RegisterAll = void();
        auto* registerAll = reinterpret_cast<RegisterAll*>(dlsym(library, "avdevice_register_all"));
        if (!registerAll) {
            failure = std::string(kLibrary) + " has no avdevice_register_all";
            return;
        }
        registerAll();
    });
    if (!failure.empty()) *why = failure;
    return failure.empty();
}

}  // namespace drivers::sources
