// Our own plug-ins: shared objects of this build that a library opens from its
// own folder the first time it needs what they link (SDL2, FFmpeg, fontconfig,
// FreeType), so that a run which never needs them never maps them; and, by
// their sonames, the few system libraries only some runs need.
//
// Once opened, a plug-in stays open until the process ends, whatever becomes of
// the object that opened it: the threads, handlers and objects it made (SDL's,
// a decoder's, a kept video source) go on running its code after their last
// caller is done with them, and some of them cannot be told to end.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace qm5 {

// The shared object (or program) whose code or data lies at `address`; empty
// when none does.
std::filesystem::path fileHolding(const void* address);
// The shared object (or program) that defines `symbol` as the calling object
// looks it up. Unlike the address of a function of another object, which in a
// program may be a stub of the program's own, it names the object itself.
std::filesystem::path fileDefining(const char* symbol);

class PluginLibrary {
public:
    // The plug-in `file` beside `neighbour` (a file of fileHolding or
    // fileDefining; empty when that could not be told); nothing is opened yet.
    PluginLibrary(const std::filesystem::path& neighbour, const char* file);
    // A library of the system's, by its soname, looked for along the library
    // path as the program's own libraries are (libavdevice, libX11): one we
    // load only when a run needs it.
    explicit PluginLibrary(const char* soname);
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Where it lies; just its file name when the neighbour was not known.
    const std::filesystem::path& path() const { return path_; }

    // The address of `name` in the plug-in, opening it at the first call that
    // can (a failed open is tried again by the next call); null, with
    // "cannot load PATH: REASON" in `why`, when it cannot be opened or has no
    // such symbol, the reason as the dynamic loader gives it.
    void* symbol(const char* name, std::string& why);
    template <typename Function>
    Function* function(const char* name, std::string& why) {
        return reinterpret_cast<Function*>(symbol(name, why));
    }

    // Whether a call has opened it; never opens it, so that ending what a
    // plug-in made does not load one that made nothing.
    bool opened() const;

private:
    std::string failure(std::string reason) const;

    std::filesystem::path path_;
    bool located_;
    mutable std::mutex lock_;
    void* handle_ = nullptr;  // under lock_; never closed
};

}  // namespace qm5
