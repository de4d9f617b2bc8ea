// The module's mutable globals. The library has one data instance for every
// caller, so there is exactly one ModuleData, `moduleData`, and every procedure
// works on it directly as the original's globals were used.
#pragma once

#include "win16/windows.h"

#pragma pack(push, 1)

// What outlives a call. It travels byte for byte in the global block whose handle
// the host keeps in its data slot, so its layout is a format: 276 bytes, no gaps.
// A null pointer means no buffer is held, a fileHandle of 0 no file is recorded,
// an empty tempFileName no temporary file was made.
struct PersistentBlock {
    LONG rowsDelivered;            // Continue calls since Start that passed the abort test
    DWORD fileHandle;              // low word is the HFILE, stored sign-extended
    FarPtr<BYTE> rowBuffer;        // one row, handed to the host as its data pointer
    FarPtr<BYTE> paletteBuffer;    // the bitmap file's colour table, if it has one
    LONG fileRowStride;            // bytes one row takes in the bitmap file
    char tempFileName[256];
};

#pragma pack(pop)

static_assert(offsetof(PersistentBlock, rowsDelivered) == 0);
static_assert(offsetof(PersistentBlock, fileHandle) == 4);
static_assert(offsetof(PersistentBlock, rowBuffer) == 8);
static_assert(offsetof(PersistentBlock, paletteBuffer) == 12);
static_assert(offsetof(PersistentBlock, fileRowStride) == 16);
static_assert(offsetof(PersistentBlock, tempFileName) == 20);
static_assert(sizeof(PersistentBlock) == 276);

struct ModuleData {
    int16_t pendingResult;          // result of the current call, handed to the host at its end
    HBRUSH lightBrush;              // RGB 192,192,192, owned by whichever dialog is open
    HINSTANCE moduleInstance;       // stored by the load procedure
    char deviceType[256];           // MCI name the board is addressed by once it is open
    FarPtr<void> hostBlock;         // parameter block of the current call; kept after it returns
    alignas(4) PersistentBlock persistent;  // aligned so its far pointers are too
};

extern ModuleData moduleData;
