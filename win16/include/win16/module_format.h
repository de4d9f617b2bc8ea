// The module header: what a module file of this platform carries for the loader.
//
// tools/rc writes one from a module's .def and .rc files into a source file that
// is compiled into the module; LoadLibrary finds it under the symbol named by
// WIN16_MODULE_HEADER_SYMBOL and reads names, flags, the entry table and the
// resource directory from it. The exported procedures themselves are found by
// name in the module file's symbol table, which the .def's EXPORTS also limit.
#pragma once

#include "win16/windows.h"

#define WIN16_MODULE_HEADER_SYMBOL "Win16Module"
#define WIN16_MODULE_MAGIC 0x4D363157u  // "W16M"
#define WIN16_MODULE_FORMAT 1

// Module flags, as the .def states them.
#define WIN16_MODULE_LIBRARY 0x8000     // LIBRARY rather than NAME
#define WIN16_MODULE_SINGLEDATA 0x0001  // DATA SINGLE: one data instance for every caller
#define WIN16_MODULE_MULTIPLEDATA 0x0002
#define WIN16_MODULE_WINAPI 0x0300      // EXETYPE WINDOWS: uses the Windows programming interface

struct Win16ExportEntry {
    WORD ordinal;
    const char* name;
    BYTE residentName;  // 1: resident name table, 0: nonresident
};

struct Win16ResourceEntry {
    const char* typeName;  // null for a numbered type
    WORD typeId;
    const char* name;  // upper case; null for a numbered resource
    WORD id;
    WORD memoryFlags;  // MOVEABLE 0x10, PURE 0x20, PRELOAD 0x40, DISCARDABLE 0x1000
    const BYTE* data;
    DWORD size;
};

typedef BOOL (*Win16LoadProc)(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);

struct Win16ModuleHeader {
    DWORD magic;
    WORD format;
    const char* moduleName;
    const char* description;
    WORD flags;
    WORD expectedVersion;  // 0x0300 for Windows 3.0
    WORD heapSize;
    WORD stackSize;
    Win16LoadProc loadProc;  // the library start-up's call of the load procedure
    const Win16ExportEntry* exports;
    WORD exportCount;
    const Win16ResourceEntry* resources;
    WORD resourceCount;
};

extern "C" {
// The header of a loaded module, or null for an unknown instance.
WIN16_API const Win16ModuleHeader* Win16GetModuleHeader(HINSTANCE instance);
// Why the last LoadLibrary of this process failed, in words.
WIN16_API const char* Win16LoadLibraryError(void);
}
