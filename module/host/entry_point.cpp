// ENTRYPOINT1: every call of the host comes through here. The PersistentBlock is
// restored from the block in the host's data slot before the selector's action
// runs and saved back after it, so the phases see it as the last call left it.
#include "acquire/phases.h"
#include "host/entry_point.h"
#include "host/module_data.h"
#include "host/result_codes.h"
#include "ui/about_box.h"

ModuleData moduleData;

void ClearAcquisitionFields(void)
{
    moduleData.persistent.rowsDelivered = 0;
    moduleData.persistent.fileHandle = 0;
    moduleData.persistent.rowBuffer = nullptr;
    moduleData.persistent.paletteBuffer = nullptr;
    moduleData.persistent.fileRowStride = 0;
}

void ResetPersistentBlock(void)
{
    ClearAcquisitionFields();
    moduleData.persistent.tempFileName[0] = '\0';
}

// The About box runs modally over the host's window, the first word of the
// PlatformData its AboutRecord points at; a host that passes no record or no
// platform data gets a box without an owner.
static void RunAboutBox(FarPtr<AboutRecord> about)
{
    FARPROC procedure;
    HWND owner = 0;

    if (about != nullptr && about->platformData != nullptr)
        owner = about->platformData->hwnd;
    procedure = MakeProcInstance(ABOUT, moduleData.moduleInstance);
    DialogBox(moduleData.moduleInstance, "AboutBox", owner, procedure);
    FreeProcInstance(procedure);
}

void DispatchCall(int16_t selector, FarPtr<void> parameterBlock, FarPtr<int16_t> result)
{
    moduleData.hostBlock = parameterBlock;
    moduleData.pendingResult = resultSuccess;

    switch (selector) {
    case acquireSelectorAbout:
        // Whatever the box answers, the call's result stays 0.
        RunAboutBox(far_cast<AboutRecord>(parameterBlock));
        break;
    case acquireSelectorStart:
        Start();
        break;
    case acquireSelectorContinue:
        Continue();
        break;
    case acquireSelectorFinish:
        Finish();
        break;
    case acquireSelectorPrepare:
        Prepare();
        break;
    default:
        moduleData.pendingResult = resultBadSelector;
        break;
    }

    *result = moduleData.pendingResult;
}

// Only the low word of the slot is ever read or written: the host may keep
// anything in the high word.
extern "C" void ENTRYPOINT1(int16_t selector, FarPtr<void> parameterBlock, FarPtr<LONG> dataSlot,
                            FarPtr<int16_t> result)
{
    FarPtr<WORD> slotHandle = far_cast<WORD>(dataSlot);
    HGLOBAL block;
    FarPtr<PersistentBlock> saved;

    if (*slotHandle == 0) {
        block = GlobalAlloc(GMEM_MOVEABLE, sizeof(PersistentBlock));
        *slotHandle = block;
        saved = far_cast<PersistentBlock>(GlobalLock(block));
        if (block == 0 || saved == nullptr) {
            // A block that was never written must not stay in the slot, or the
            // next call would take its bytes for a saved PersistentBlock.
            if (block != 0) {
                GlobalFree(block);
                *slotHandle = 0;
            }
            *result = resultNoMemory;
            return;
        }
        ResetPersistentBlock();
    } else {
        block = *slotHandle;
        saved = far_cast<PersistentBlock>(GlobalLock(block));
        // Without the block there is no state to run a phase on, and nothing may
        // be written back: the slot and its block stay as they are.
        if (saved == nullptr) {
            *result = resultNoMemory;
            return;
        }
        moduleData.persistent = *saved;
    }

    DispatchCall(selector, parameterBlock, result);

    *saved = moduleData.persistent;
    GlobalUnlock(block);
}
