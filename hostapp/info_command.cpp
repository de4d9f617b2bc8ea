// qm5host info: what Windows and the host see of a module from outside.
#include <algorithm>
#include <cctype>
#include <strings.h>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <unistd.h>

#include "commands.h"
#include "qm5host/module_loader.h"
#include "win16/module_format.h"

namespace qm5host {

namespace {

struct NumberedType {
    WORD id;
    const char* name;
};

// Read in both directions: typeName goes from number to name, parseResourceRef from name to
// number.
const NumberedType numberedTypes[] = {
    {1, "CURSOR"}, {2, "BITMAP"}, {3, "ICON"}, {4, "MENU"}, {5, "DIALOG"},
    {6, "STRING"}, {10, "RCDATA"}, {12, "GROUP_CURSOR"}, {14, "GROUP_ICON"}, {16, "VERSION"},
};

// A type without a name or a table entry prints as its number, such as "#7". parseResourceRef
// leaves that form as it is, so a listed type can be given back to --dump.
std::string typeName(const Win16ResourceEntry& entry) {
    if (entry.typeName) return entry.typeName;
    for (const auto& t : numberedTypes)
        if (t.id == entry.typeId) return t.name;
    return "#" + std::to_string(entry.typeId);
}

std::string resourceName(const Win16ResourceEntry& entry) {
    return entry.name ? entry.name : std::to_string(entry.id);
}

// 0x0300 is "3.0", 0x030A "3.10": the minor number has two decimal places.
std::string versionText(WORD version) {
    int minor = version & 0xFF;
    std::string text = std::to_string(version >> 8) + ".";
    if (minor == 0) return text + "0";
    // The leading zero keeps 0x0305, "3.05", apart from 0x0332, "3.50".
    return text + (minor < 10 ? "0" : "") + std::to_string(minor);
}

std::string flagNames(WORD flags) {
    std::string names;
    auto add = [&](const char* name) { names += names.empty() ? name : std::string(" ") + name; };
    if (flags & WIN16_MODULE_LIBRARY) add("LIBRARY");
    if (flags & WIN16_MODULE_SINGLEDATA) add("SINGLEDATA");
    if (flags & WIN16_MODULE_MULTIPLEDATA) add("MULTIPLEDATA");
    // Compared with the whole mask, so that some of its bits alone do not count as WINAPI.
    if ((flags & WIN16_MODULE_WINAPI) == WIN16_MODULE_WINAPI) add("WINAPI");
    return names;
}

// "PIMI/1" or "bitmap/8806" as the type and name FindResource takes: numbered
// types by their names, names made only of digits as ids.
struct ResourceRef {
    std::string type;
    std::string name;
};

std::optional<ResourceRef> parseResourceRef(const std::string& text) {
    auto slash = text.find('/');
    // Both sides must be there: "PIMI", "/1" and "PIMI/" are refused. Only the first slash
    // divides, so "A/B/C" is the name "B/C" of type "A".
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return std::nullopt;
    ResourceRef ref{text.substr(0, slash), text.substr(slash + 1)};
    // "dialog" becomes "#5". Going on after a match does no harm, since no name in the table
    // starts with "#".
    for (const auto& t : numberedTypes)
        if (strcasecmp(ref.type.c_str(), t.name) == 0) ref.type = "#" + std::to_string(t.id);
    // The name is not empty here, so all_of cannot be true for want of characters. The unsigned
    // parameter keeps bytes above 127 from reaching isdigit as negative values, which it does not
    // allow.
    bool digits = std::all_of(ref.name.begin(), ref.name.end(), [](unsigned char c) { return std::isdigit(c); });
    if (digits) ref.name = "#" + ref.name;
    return ref;
}

// Status 2 is a malformed argument; 1 is a resource that is not there or output that could not be
// written.
int dumpResource(HINSTANCE instance, const std::string& which, std::ostream& out, std::ostream& err) {
    auto ref = parseResourceRef(which);
    if (!ref) {
        err << "qm5host: --dump takes TYPE/NAME, for example PIMI/1 or DIALOG/ABOUTBOX\n";
        return 2;
    }
    auto bytes = readResource(instance, ref->name.c_str(), ref->type.c_str());
    if (!bytes) {
        err << "qm5host: the module has no resource " << which << "\n";
        return 1;
    }
    out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    // Flushed before the stream is tested, so that an error in writing out buffered bytes still
    // reaches the exit status.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace

int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
    ModuleHandle module(options.module);
    if (!module.instance()) {
        err << "qm5host: " << module.error() << "\n";
        return 1;
    }
    // Comes before any of the report is written, so `out` receives the resource's bytes and
    // nothing else.
    if (!options.dump.empty()) return dumpResource(module.instance(), options.dump, out, err);

    // A reference into the loaded module's header, not a copy; `module` has to stay alive while it
    // is used.
    const Win16ModuleHeader& h = *Win16GetModuleHeader(module.instance());
    out << "file: " << module.path().string() << "\n"
        << "module: " << h.moduleName << "\n"
        << "description: " << h.description << "\n"
        << "flags: 0x" << std::hex << std::setw(4) << std::setfill('0') << h.flags << std::dec
        << std::setfill(' ') << " (" << flagNames(h.flags) << ")\n"
        << "expected Windows version: " << versionText(h.expectedVersion) << "\n"
        << "heap size: " << h.heapSize << "\n"
        << "stack size: " << h.stackSize << "\n";

    out << "exports:\n";
    for (WORD i = 0; i < h.exportCount; ++i) {
        const Win16ExportEntry& e = h.exports[i];
        // A width lasts for one item, but the alignment stays on the stream, so it is set back to
        // right at the end of the columns.
        out << "  @" << std::left << std::setw(4) << e.ordinal << std::setw(18) << e.name << std::right
            << (e.residentName ? "resident" : "nonresident") << "\n";
    }

    out << "resources:\n";
    for (WORD i = 0; i < h.resourceCount; ++i) {
        const Win16ResourceEntry& r = h.resources[i];
        out << "  " << std::left << std::setw(8) << typeName(r) << std::setw(14) << resourceName(r)
            << std::right << std::setw(6) << r.size << " bytes\n";
    }

    auto title = acquireMenuTitle(module.instance());
    // A module without a title is still reported in full, with status 0.
    out << "acquire menu: " << (title ? *title : "(not an acquisition module)") << "\n";
    return 0;
}

}  // namespace qm5host
