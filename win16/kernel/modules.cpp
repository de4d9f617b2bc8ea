// Modules: LoadLibrary opens a module file, reads the header that tools/rc wrote
// into it, gives every export a far procedure value and runs the load procedure.
//
// A module is loaded once per process, however often LoadLibrary names it: later
// loads count references and return the same instance, as a library with one data
// segment shared by every caller behaves.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/module_image.h"
#include "kernel/trace.h"
#include "win16/module_format.h"

namespace {

// Held through a unique_ptr, so its address stays the same when the table's vector grows.
struct LoadedModule {
    HINSTANCE instance;
    std::string path;
    void* library;
    // Lies inside the loaded library, so it is valid only until dlclose.
    const Win16ModuleHeader* header;
    int references;
    std::vector<DWORD> exportProcs;  // parallel to header->exports
};

// The lock is recursive because load and exit procedures run while it is held, and may call back
// into these functions on the same thread.
struct ModuleTable {
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<LoadedModule>> modules;
    HINSTANCE nextInstance = 0x2000;
    std::string lastError;
};

ModuleTable& table() {
    static ModuleTable instance;
    return instance;
}

LoadedModule* find(HINSTANCE instance) {
    for (auto& m : table().modules)
        if (m->instance == instance) return m.get();
    return nullptr;
}

// Stores the reason for Win16LoadLibraryError and passes the code through. The codes used here, 2,
// 11 and 20, lie far below the first instance, 0x2000. A later success leaves the text in place.
HINSTANCE fail(HINSTANCE code, std::string why) {
    win16::trace("LoadLibrary: " + why);
    table().lastError = std::move(why);
    return code;
}

// Resolves links and relative parts, so that different spellings of one file compare equal in
// LoadLibrary. Empty means failure, with the reason in errno.
std::string canonicalPath(const char* fileName) {
    char resolved[PATH_MAX];
    if (!realpath(fileName, resolved)) return {};
    return resolved;
}

// The far procedures go first, as their native code disappears with the library. The table entry
// is left to the caller, so this also serves a module that was never added or has only some of its
// exports registered.
void unload(LoadedModule& module) {
    for (DWORD proc : module.exportProcs)
        if (proc) Win16UnregisterFarProc(proc);
    dlclose(module.library);
}

}  // namespace

extern "C" HINSTANCE LoadLibrary(LPCSTR fileName) {
    std::lock_guard guard(table().lock);
    if (!fileName || !*fileName) return fail(2, "no file name given");
    std::string path = canonicalPath(fileName);
    if (path.empty()) return fail(2, std::string(fileName) + ": " + std::strerror(errno));

    for (auto& m : table().modules) {
        if (m->path == path) {
            ++m->references;
            return m->instance;
        }
    }

    if (auto defect = win16::moduleFileDefect(path))
        return fail(11, std::string(fileName) + ": not a module: " + *defect);
    // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
    // RTLD_LOCAL keeps the module's symbols from satisfying those of libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return fail(11, std::string(fileName) + ": not a module: " + dlerror());

    auto header = static_cast<const Win16ModuleHeader*>(dlsym(library, WIN16_MODULE_HEADER_SYMBOL));
    if (!header || header->magic != WIN16_MODULE_MAGIC || header->format != WIN16_MODULE_FORMAT) {
        dlclose(library);
        return fail(11, std::string(fileName) + ": not a module of this platform (no module header)");
    }

    auto module = std::make_unique<LoadedModule>();
    module->instance = table().nextInstance;
    module->path = path;
    module->library = library;
    module->header = header;
    module->references = 1;
    for (WORD i = 0; i < header->exportCount; ++i) {
        const Win16ExportEntry& entry = header->exports[i];
        auto native = reinterpret_cast<Win16NativeProc>(dlsym(library, entry.name));
        if (!native) {
            unload(*module);
            return fail(11, std::string(fileName) + ": export " + entry.name + " @" +
                                std::to_string(entry.ordinal) + " is missing from the module file");
        }
        // A result of 0 is stored too, so that position i keeps matching header->exports[i].
        module->exportProcs.push_back(Win16RegisterFarProc(native, nullptr, module->instance));
    }

    HINSTANCE instance = module->instance;
    // Advanced before the load procedure runs, so a module loaded from inside it gets its own
    // number: 0x2000 for the outer one, 0x2008 for the inner. A failed start-up does not give its
    // number back.
    table().nextInstance += 8;
    LoadedModule& loaded = *module;
    // The module must be in the table before its load procedure runs, or calls made there with its
    // own instance would not find it.
    table().modules.push_back(std::move(module));

    // The library start-up: the instance doubles as the data segment, as a
    // library's instance handle was its data segment's selector.
    char commandLine[] = "";
    // A module without a load procedure counts as started. On failure the entry is removed by
    // instance, since nested loads may have put others behind it.
    if (header->loadProc && !header->loadProc(instance, instance, header->heapSize, commandLine)) {
        unload(loaded);
        std::erase_if(table().modules, [&](auto& m) { return m->instance == instance; });
        return fail(20, std::string(fileName) + ": the module's load procedure failed");
    }
    return instance;
}

extern "C" void FreeLibrary(HINSTANCE instance) {
    std::lock_guard guard(table().lock);
    LoadedModule* module = find(instance);
    if (!module) {
        win16::trace("FreeLibrary: unknown instance " + std::to_string(instance));
        return;
    }
    // Only the call that drops the last reference goes on to the exit procedure and the unloading.
    if (--module->references > 0) return;

    // Windows' exit procedure hears that the library is going away.
    if (auto wep = reinterpret_cast<int16_t (*)(int16_t)>(dlsym(module->library, "WEP"))) wep(0);
    unload(*module);
    // Destroys the object `module` points to, so this has to come last.
    std::erase_if(table().modules, [&](auto& m) { return m->instance == instance; });
}

extern "C" FARPROC GetProcAddress(HINSTANCE instance, LPCSTR procName) {
    std::lock_guard guard(table().lock);
    LoadedModule* module = find(instance);
    if (!module || !procName) return FARPROC{0};
    const Win16ModuleHeader& header = *module->header;
    for (WORD i = 0; i < header.exportCount; ++i) {
        const Win16ExportEntry& entry = header.exports[i];
        // A value in the integer range is an ordinal and is never followed as a pointer. Names are
        // compared with regard to case.
        bool match = IS_INTRESOURCE(procName) ? entry.ordinal == WORD(uintptr_t(procName))
                                              : std::strcmp(entry.name, procName) == 0;
        if (match) return FARPROC{module->exportProcs[i]};
    }
    return FARPROC{0};
}

extern "C" int GetModuleFileName(HINSTANCE instance, LPSTR fileName, int size) {
    std::lock_guard guard(table().lock);
    LoadedModule* module = find(instance);
    if (!module || !fileName || size <= 0) return 0;
    // One byte is kept for the terminator, which the result does not count: a path of 20
    // characters with size 10 gives 9 characters and returns 9.
    size_t n = std::min(module->path.size(), size_t(size - 1));
    std::memcpy(fileName, module->path.data(), n);
    fileName[n] = '\0';
    return int(n);
}

// The lock is released on return, so the header is usable only while the caller keeps the module
// loaded.
extern "C" const Win16ModuleHeader* Win16GetModuleHeader(HINSTANCE instance) {
    std::lock_guard guard(table().lock);
    LoadedModule* module = find(instance);
    return module ? module->header : nullptr;
}

// The text belongs to the table and changes with the next failed load.
extern "C" const char* Win16LoadLibraryError(void) {
    std::lock_guard guard(table().lock);
    return table().lastError.c_str();
}
