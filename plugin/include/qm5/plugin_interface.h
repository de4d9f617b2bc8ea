// The plug-in interface of acquisition modules: what a host and a module both
// see. The parameter blocks of the acquisition and About calls, the platform data
// they point to, the host's callbacks, the image modes, the selectors and the
// type of the one entry point. Nothing else of a module is a host's business.
//
// Byte-packed and little-endian: the offsets are a format, so every field the
// module touches is asserted below. The bytes between them belong to the host.
#pragma once

#include "win16/windows.h"

#pragma pack(push, 1)

struct PlatformData {
    HWND hwnd;  // the host's window: owner of the module's dialogs
};

struct HostPoint {
    int16_t v;
    int16_t h;
};

struct HostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

typedef FarProcOf<WORD()> HostAbortProc;
typedef FarProcOf<void(LONG done, LONG total)> HostProgressProc;

struct AcquireRecord {
    BYTE reserved0[4];
    HostAbortProc abortProc;
    HostProgressProc progressProc;
    DWORD maxData;
    WORD imageMode;
    HostPoint imageSize;
    WORD depth;
    WORD planes;
    BYTE reserved26[776];
    FarPtr<BYTE> data;
    HostRect theRect;
    WORD loPlane;
    WORD hiPlane;
    WORD colBytes;
    LONG rowBytes;
    LONG planeBytes;
    BYTE reserved828[271];
    WORD planeMap[3];
    BYTE reserved1105[80];
    FarPtr<PlatformData> platformData;
};

struct AboutRecord {
    FarPtr<PlatformData> platformData;
};

#pragma pack(pop)

#define ACQUIRE_MODE_RGB 3

static_assert(sizeof(PlatformData) == 2);
static_assert(sizeof(AboutRecord) == 4);
static_assert(offsetof(AcquireRecord, abortProc) == 4);
static_assert(offsetof(AcquireRecord, progressProc) == 8);
static_assert(offsetof(AcquireRecord, maxData) == 12);
static_assert(offsetof(AcquireRecord, imageMode) == 16);
static_assert(offsetof(AcquireRecord, imageSize) == 18);
static_assert(offsetof(AcquireRecord, imageSize) + offsetof(HostPoint, h) == 20);
static_assert(offsetof(AcquireRecord, depth) == 22);
static_assert(offsetof(AcquireRecord, planes) == 24);
static_assert(offsetof(AcquireRecord, data) == 802);
static_assert(offsetof(AcquireRecord, theRect) == 806);
static_assert(offsetof(AcquireRecord, theRect) + offsetof(HostRect, left) == 808);
static_assert(offsetof(AcquireRecord, theRect) + offsetof(HostRect, bottom) == 810);
static_assert(offsetof(AcquireRecord, theRect) + offsetof(HostRect, right) == 812);
static_assert(offsetof(AcquireRecord, loPlane) == 814);
static_assert(offsetof(AcquireRecord, hiPlane) == 816);
static_assert(offsetof(AcquireRecord, colBytes) == 818);
static_assert(offsetof(AcquireRecord, rowBytes) == 820);
static_assert(offsetof(AcquireRecord, planeBytes) == 824);
static_assert(offsetof(AcquireRecord, planeMap) == 1099);
static_assert(offsetof(AcquireRecord, platformData) == 1185);
static_assert(sizeof(AcquireRecord) == 1189);

// The module's one entry point, as the host calls it.
typedef void EntryPointProc(int16_t selector, FarPtr<void> parameterBlock, FarPtr<LONG> dataSlot,
                            FarPtr<int16_t> result);

#define acquireSelectorAbout 0
#define acquireSelectorStart 1
#define acquireSelectorContinue 2
#define acquireSelectorFinish 3
#define acquireSelectorPrepare 4
