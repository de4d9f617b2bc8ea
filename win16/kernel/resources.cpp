// Resources: the module header's directory, searched by type and name.
//
// Names and type names match regardless of case, and "#123" names id 123, as the
// resource compiler stores names upper-cased. A loaded resource is a global block
// of its own holding a copy of the bytes, so the program may lock, unlock and
// free it like any other block.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

#include "kernel/trace.h"
#include "win16/module_format.h"

namespace {

struct FoundResource {
    HINSTANCE instance;
    const Win16ResourceEntry* entry;
};

struct ResourceHandles {
    std::mutex lock;
    std::vector<FoundResource> found;  // HRSRC n is found[n - 1]
};

ResourceHandles& handles() {
    static ResourceHandles instance;
    return instance;
}

// The integer id a resource name stands for, if it names one.
std::optional<WORD> integerId(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return WORD(uintptr_t(name));
    if (name[0] != '#') return std::nullopt;
    char* end = nullptr;
    unsigned long id = std::strtoul(name + 1, &end, 10);
    if (end == name + 1 || *end != '\0' || id > 0xFFFF) return std::nullopt;
    return WORD(id);
}

bool matches(const char* storedName, WORD storedId, LPCSTR wanted) {
    if (auto id = integerId(wanted)) return storedName == nullptr && storedId == *id;
    return storedName != nullptr && strcasecmp(storedName, wanted) == 0;
}

// The resource a handle from FindResource names for this instance, or null with
// a trace line.
const FoundResource* validResource(HINSTANCE instance, HRSRC resource, const char* caller) {
    std::lock_guard guard(handles().lock);
    const std::vector<FoundResource>& found = handles().found;
    if (resource != 0 && resource <= found.size() && found[resource - 1].instance == instance)
        return &found[resource - 1];
    win16::trace(std::string(caller) + ": unknown resource " + std::to_string(resource));
    return nullptr;
}

}  // namespace

extern "C" HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    const Win16ModuleHeader* header = Win16GetModuleHeader(instance);
    if (!header || !name || !type) {
        win16::trace("FindResource: unknown instance " + std::to_string(instance));
        return 0;
    }
    for (WORD i = 0; i < header->resourceCount; ++i) {
        const Win16ResourceEntry& entry = header->resources[i];
        if (!matches(entry.typeName, entry.typeId, type) || !matches(entry.name, entry.id, name))
            continue;
        std::lock_guard guard(handles().lock);
        auto& found = handles().found;
        for (size_t n = 0; n < found.size(); ++n)
            if (found[n].instance == instance && found[n].entry == &entry) return HRSRC(n + 1);
        if (found.size() >= 0xFFFF) return 0;
        found.push_back({instance, &entry});
        return HRSRC(found.size());
    }
    return 0;
}

extern "C" DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
    const FoundResource* f = validResource(instance, resource, "SizeofResource");
    if (!f) return 0;
    return f->entry->size;
}

extern "C" HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
    const FoundResource* f = validResource(instance, resource, "LoadResource");
    if (!f) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, f->entry->size);
    if (!block) return 0;
    if (f->entry->size > 0) {
        FarPtr<void> bytes = GlobalLock(block);
        if (!bytes) {
            GlobalFree(block);
            return 0;
        }
        std::memcpy(bytes.get(), f->entry->data, f->entry->size);
        GlobalUnlock(block);
    }
    return block;
}

extern "C" FarPtr<void> LockResource(HGLOBAL resource) { return GlobalLock(resource); }

// FALSE once the resource is released, as GlobalFree answers 0.
extern "C" BOOL FreeResource(HGLOBAL resource) { return GlobalFree(resource) != 0; }
