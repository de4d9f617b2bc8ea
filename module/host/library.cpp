// The library's load and exit procedures. Nothing else runs outside a host call.
#include "host/library.h"
#include "host/module_data.h"

// The module header declares no local heap, so the start-up passes a heap size
// of 0 and the data segment stays locked as it was loaded.
extern "C" BOOL LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine)
{
    if (heapSize != 0)
        UnlockSegment((UINT)-1);
    moduleData.moduleInstance = instance;
    return 1;
}

extern "C" int16_t WEP(int16_t exitCode)
{
    return 1;
}

extern "C" int16_t ___EXPORTEDSTUB(void)
{
    return 0;
}
