// Finish: gives back what Start took (the buffers and the open file) and deletes
// both temporary files, the driver's bitmap (ending in BMP) and GetTempFileName's
// empty file (ending in TMP), whose names differ only in the third character
// from the end.
// Nothing here can fail: each step runs whatever the one before did.
#include "acquire/phases.h"
#include "host/locked_memory.h"
#include "host/module_data.h"
#include "qm5/plugin_interface.h"

// The length of the name, or 0 for one that does not end within its buffer: a
// name that is not whole names no file the module made.
static int NameLength(const char* name, int size)
{
    int length;

    for (length = 0; length < size; length++)
        if (name[length] == '\0')
            return length;
    return 0;
}

void Finish(void)
{
    PersistentBlock* state = &moduleData.persistent;
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(moduleData.hostBlock);
    OFSTRUCT fileInfo;
    int length;

    if (state->rowBuffer != nullptr) {
        FreeLocked(state->rowBuffer);
        record->data = nullptr;
        state->rowBuffer = nullptr;
    }
    if (state->paletteBuffer != nullptr) {
        FreeLocked(state->paletteBuffer);
        state->paletteBuffer = nullptr;
    }

    // Handles are reused lowest first, so a handle kept after its close may soon
    // name another file: a second Finish must not close that one.
    if (LOWORD(state->fileHandle) != 0) {
        _lclose((HFILE)LOWORD(state->fileHandle));
        state->fileHandle = 0;
    }

    // Start's names end in a three-letter extension: a shorter one names no file
    // of the module's.
    length = NameLength(state->tempFileName, sizeof(state->tempFileName));
    if (length < 3)
        return;
    OpenFile(state->tempFileName, &fileInfo, OF_DELETE);
    state->tempFileName[length - 3] = 'T';
    OpenFile(state->tempFileName, &fileInfo, OF_DELETE);
}
