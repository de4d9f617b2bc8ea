// The font engine's plug-ins, opened from the platform library's own folder
// and kept open for the process (qm5/plugin_library.h).
#pragma once

#include <string>

namespace win16::gdi::fonts {

// What `entry` of the plug-in `file` returns: its table of calls. Null, with
// the reason traced under `what`, when the plug-in cannot be loaded.
const void* pluginCalls(const char* file, const char* entry, const char* what);

// The plug-in `file` as it lies beside the platform library (not loaded).
std::string pluginPath(const char* file);

}  // namespace win16::gdi::fonts
