// Locked movable blocks: the buffers of the acquisition phases and the
// decorations' scratch memory.
#include "host/locked_memory.h"

FarPtr<void> AllocLocked(DWORD bytes)
{
    HGLOBAL handle;
    FarPtr<void> block;

    handle = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (handle == 0)
        return nullptr;
    block = GlobalLock(handle);
    if (block == nullptr)
        GlobalFree(handle);
    return block;
}

void FreeLocked(FarPtr<void> block)
{
    HGLOBAL handle;

    if (block == nullptr)
        return;
    handle = LOWORD(GlobalHandle(SELECTOROF(block)));
    if (handle == 0)
        return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}
