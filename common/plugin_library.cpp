#include "qm5/plugin_library.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace qm5 {
namespace {

// The dynamic loader's reason, without the path it begins with where it
// names the file (the message names it once).
std::string loaderReason(const std::filesystem::path& path, const char* text, std::string_view otherwise) {
    if (!text) return std::string(otherwise);
    std::string_view reason(text);
    const std::string prefix = path.string() + ": ";
    if (reason.starts_with(prefix)) reason.remove_prefix(prefix.size());
    return std::string(reason);
}

}  // namespace

std::filesystem::path fileHolding(const void* address) {
    Dl_info where{};
    link_map* object = nullptr;
    if (!address || !dladdr1(address, &where, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP)) return {};
    // The program itself has no name of its own in the loader's list, which
    // answers with the argv[0] it was started by ("/proc/self/exe" for a test
    // that runs itself again); the kernel knows its file.
    if (object && object->l_name && !*object->l_name) {
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) return program;
    }
    if (!where.dli_fname || !*where.dli_fname) return {};
    return where.dli_fname;
}

std::filesystem::path fileDefining(const char* symbol) { return fileHolding(dlsym(RTLD_DEFAULT, symbol)); }

PluginLibrary::PluginLibrary(const std::filesystem::path& neighbour, const char* file)
    : path_(neighbour.empty() ? std::filesystem::path(file) : neighbour.parent_path() / file),
      located_(!neighbour.empty()) {}

PluginLibrary::PluginLibrary(const char* soname) : path_(soname), located_(true) {}

std::string PluginLibrary::failure(std::string reason) const {
    return "cannot load " + path_.string() + ": " + reason;
}

void* PluginLibrary::symbol(const char* name, std::string& why) {
    std::lock_guard guard(lock_);
    if (!handle_) {
        // A bare file name would be looked for along the library path, where
        // anyone's file of that name could stand in for ours.
        if (!located_) return why = failure("the folder it lies in cannot be told"), nullptr;
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return why = failure(loaderReason(path_, dlerror(), "it cannot be opened")), nullptr;
    }
    dlerror();
    void* found = dlsym(handle_, name);
    if (!found) why = failure(loaderReason(path_, dlerror(), std::string(name) + " is null"));
    return found;
}

bool PluginLibrary::opened() const {
    std::lock_guard guard(lock_);
    return handle_ != nullptr;
}

}  // namespace qm5
