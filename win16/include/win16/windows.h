// The Win16 personality: types and the KERNEL, USER and GDI services, declared
// from what the programs written for this platform expect of it.
//
// Sizes follow the 16-bit platform: int-like values (BOOL, UINT, WPARAM, handles)
// are 16 bits, LONG and DWORD 32 bits. Far pointers and far procedures are 32-bit
// selector:offset values that the platform resolves on use (FarPtr, FarProcOf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "win16/platform_api.h"

// ---------------------------------------------------------------- basic types

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t BOOL;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;

typedef WORD HANDLE;
typedef WORD HGLOBAL;
typedef WORD HINSTANCE;
typedef WORD HMODULE;
typedef WORD HRSRC;
typedef WORD HWND;
typedef WORD HCURSOR;
typedef WORD HBRUSH;
typedef WORD HPEN;
typedef WORD HFONT;
typedef WORD HBITMAP;
typedef WORD HRGN;
typedef WORD HDC;
typedef WORD HGDIOBJ;
typedef int16_t HFILE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define HFILE_ERROR ((HFILE)-1)

#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))

// ---------------------------------------------------------------- far pointers

extern "C" {
// Resolves selector:offset, moved on by `displacement` bytes (32-bit, so that an
// index may reach past 64 KiB into a large block), to a native address, checking
// that `bytes` bytes from there lie inside a live block. A null, freed or unknown
// selector, or a range past the block, is a general protection fault (faults.h).
WIN16_API void* Win16ResolveFarPointer(DWORD farPointer, DWORD displacement, DWORD bytes);
// The far pointer of a native address inside a global block, or 0 (null) when the
// address lies in no live block.
WIN16_API DWORD Win16FarPointerOf(const void* native);
}

// A 32-bit far pointer: selector in the high word, offset in the low word. It is
// trivially copyable and 4 bytes, so records shared with 16-bit code can hold it.
// It keeps its value as little-endian bytes: such records put far pointers at odd
// offsets (the host's data pointer lies at 802), and a far pointer must work
// wherever a record puts it.
template <class T>
class FarPtr {
public:
    FarPtr() = default;
    constexpr FarPtr(std::nullptr_t) : bytes_{0, 0, 0, 0} {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    constexpr FarPtr(FarPtr<U> other) : FarPtr(fromValue(other.value())) {}

    static constexpr FarPtr fromValue(DWORD value) {
        FarPtr p;
        p.bytes_[0] = BYTE(value);
        p.bytes_[1] = BYTE(value >> 8);
        p.bytes_[2] = BYTE(value >> 16);
        p.bytes_[3] = BYTE(value >> 24);
        return p;
    }
    static constexpr FarPtr make(WORD selector, WORD offset) {
        return fromValue((DWORD(selector) << 16) | offset);
    }
    // The far pointer of a native address inside a global block (null elsewhere).
    static FarPtr of(T* native) { return fromValue(Win16FarPointerOf(native)); }

    constexpr DWORD value() const {
        return DWORD(bytes_[0]) | DWORD(bytes_[1]) << 8 | DWORD(bytes_[2]) << 16 | DWORD(bytes_[3]) << 24;
    }
    constexpr WORD selector() const { return WORD(value() >> 16); }
    constexpr WORD offset() const { return WORD(value()); }
    constexpr bool isNull() const { return value() == 0; }
    constexpr explicit operator bool() const { return value() != 0; }

    // Null resolves to nullptr, so a null far pointer can be handed to a platform
    // call as "no buffer"; anything else must be a valid address.
    T* get() const {
        if (isNull()) return nullptr;
        return static_cast<T*>(Win16ResolveFarPointer(value(), 0, accessSize()));
    }
    operator T*() const { return get(); }

    // Dereferencing a null far pointer faults, as it did on the original.
    std::add_lvalue_reference_t<T> operator*() const
        requires(!std::is_void_v<T>)
    {
        return *static_cast<T*>(Win16ResolveFarPointer(value(), 0, sizeof(T)));
    }
    T* operator->() const
        requires(!std::is_void_v<T>)
    {
        return static_cast<T*>(Win16ResolveFarPointer(value(), 0, sizeof(T)));
    }
    // Indexing checks the element against the block, however far it lies; a
    // displacement past 4 GiB is clamped so that it faults instead of wrapping.
    std::add_lvalue_reference_t<T> operator[](DWORD index) const
        requires(!std::is_void_v<T>)
    {
        uint64_t displacement = uint64_t(index) * sizeof(T);
        DWORD clamped = displacement > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(displacement);
        return *static_cast<T*>(Win16ResolveFarPointer(value(), clamped, sizeof(T)));
    }
    // Offsets wrap at 64 KiB, as far pointer arithmetic did.
    FarPtr operator+(long n) const
        requires(!std::is_void_v<T>)
    {
        return make(selector(), WORD(offset() + n * long(sizeof(T))));
    }

    friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.value() == b.value(); }
    friend constexpr bool operator==(FarPtr a, std::nullptr_t) { return a.isNull(); }

private:
    static constexpr DWORD accessSize() {
        if constexpr (std::is_void_v<T>) return 0;
        else return sizeof(T);
    }
    BYTE bytes_[4];
};
static_assert(sizeof(FarPtr<int>) == 4 && alignof(FarPtr<int>) == 1);
static_assert(std::is_trivially_copyable_v<FarPtr<int>>);

// Reinterprets a far pointer as one to another type, as a cast of a far pointer did.
template <class T, class U>
constexpr FarPtr<T> far_cast(FarPtr<U> p) { return FarPtr<T>::fromValue(p.value()); }

#define MAKELP(sel, off) (FarPtr<void>::make((sel), (off)))
#define SELECTOROF(lp) ((lp).selector())
#define OFFSETOF(lp) ((lp).offset())

// ---------------------------------------------------------------- far procedures

typedef void (*Win16NativeProc)();

extern "C" {
// Registers a native procedure under a new 32-bit far procedure value. The
// signature is the mangled name of its C++ function type, so that a call with
// another signature can be refused; null registers an untyped entry (exports).
WIN16_API DWORD Win16RegisterFarProc(Win16NativeProc proc, const char* signature, HINSTANCE instance);
// As Win16RegisterFarProc, for a procedure that takes `context` (never null)
// before the caller's arguments: the signature is the one callers call it by.
WIN16_API DWORD Win16RegisterBoundFarProc(Win16NativeProc proc, void* context, const char* signature, HINSTANCE instance);
WIN16_API void Win16UnregisterFarProc(DWORD value);
// The native procedure behind a far procedure value, and in `context` what it was
// bound to (null for none); a value that is not in the thunk table, or whose
// signature differs, is a fault.
WIN16_API Win16NativeProc Win16ResolveFarProc(DWORD value, const char* signature, void** context);
// The number that stands for a signature's text for the life of the process:
// equal numbers, equal texts. Never 0.
WIN16_API DWORD Win16SignatureOf(const char* signature);
// Win16ResolveFarProc with the signature as its number (0: any), so that a call
// made many times compares two numbers instead of two texts.
WIN16_API Win16NativeProc Win16ResolveTypedFarProc(DWORD value, DWORD signature, void** context);
}

// An untyped far procedure value, the platform's FARPROC.
struct FARPROC {
    DWORD value;
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(FARPROC a, FARPROC b) { return a.value == b.value; }
};
static_assert(sizeof(FARPROC) == 4);

// A far procedure of a known signature, as records shared with 16-bit code hold
// them (the host's abort and progress procedures). Calling it goes through the
// thunk table.
template <class Sig>
struct FarProcOf;

template <class R, class... Args>
struct FarProcOf<R(Args...)> {
    DWORD value;

    static constexpr FarProcOf fromProc(FARPROC p) { return FarProcOf{p.value}; }
    constexpr FARPROC proc() const { return FARPROC{value}; }
    constexpr explicit operator bool() const { return value != 0; }

    R operator()(Args... args) const {
        void* context = nullptr;
        static const DWORD signature = Win16SignatureOf(typeid(R(Args...)).name());
        Win16NativeProc native = Win16ResolveTypedFarProc(value, signature, &context);
        if (context) return reinterpret_cast<R (*)(void*, Args...)>(native)(context, args...);
        return reinterpret_cast<R (*)(Args...)>(native)(args...);
    }
};

// Calls a far procedure with the given signature.
template <class Sig, class... Args>
auto CallFarProc(FARPROC proc, Args&&... args) {
    return FarProcOf<Sig>{proc.value}(static_cast<Args&&>(args)...);
}

// A procedure instance of a native procedure: a far procedure value that calls it.
template <class R, class... Args>
FARPROC MakeProcInstance(R (*proc)(Args...), HINSTANCE instance) {
    return FARPROC{Win16RegisterFarProc(reinterpret_cast<Win16NativeProc>(proc),
                                        typeid(R(Args...)).name(), instance)};
}

// A procedure instance of a member function bound to one object, so that a
// callback a record holds (the host's abort and progress procedures) reaches the
// object it belongs to without a global: MakeProcInstance<&Session::answerAbort>(this, 0).
// The object must outlive the instance.
template <auto Method>
struct BoundFarProc;

template <class C, class R, class... Args, R (C::*Method)(Args...)>
struct BoundFarProc<Method> {
    using Object = C;
    using Signature = R(Args...);
    static R call(void* object, Args... args) { return (static_cast<C*>(object)->*Method)(args...); }
};

template <auto Method, class C>
FARPROC MakeProcInstance(C* object, HINSTANCE instance) {
    return FARPROC{Win16RegisterBoundFarProc(reinterpret_cast<Win16NativeProc>(&BoundFarProc<Method>::call),
                                             static_cast<typename BoundFarProc<Method>::Object*>(object),
                                             typeid(typename BoundFarProc<Method>::Signature).name(),
                                             instance)};
}

extern "C" WIN16_API void FreeProcInstance(FARPROC proc);

// ---------------------------------------------------------------- KERNEL: memory

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

extern "C" {
WIN16_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// A far pointer to the block's first byte (selector:0000); null on failure. Each
// successful lock is counted.
WIN16_API FarPtr<void> GlobalLock(HGLOBAL handle);
WIN16_API BOOL GlobalUnlock(HGLOBAL handle);
// 0 on success, the handle itself on failure.
WIN16_API HGLOBAL GlobalFree(HGLOBAL handle);
// Low word: the handle of the block whose selector is given; high word: that
// selector. 0 when the selector belongs to no block.
WIN16_API DWORD GlobalHandle(WORD selector);
WIN16_API DWORD GlobalSize(HGLOBAL handle);
WIN16_API UINT GlobalFlags(HGLOBAL handle);  // low byte: lock count
WIN16_API void UnlockSegment(UINT segment);
}

// ---------------------------------------------------------------- KERNEL: files

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000

#define OFS_MAXPATHNAME 128

#pragma pack(push, 1)
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];  // cut to fit when the path is longer
};
#pragma pack(pop)
static_assert(sizeof(OFSTRUCT) == 136);

extern "C" {
WIN16_API HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style);
// The count read, or (UINT)HFILE_ERROR on failure. The count is 16 bits.
WIN16_API UINT _lread(HFILE file, void* buffer, UINT count);
WIN16_API LONG _hread(HFILE file, void* buffer, LONG count);
WIN16_API UINT _lwrite(HFILE file, const void* buffer, UINT count);
WIN16_API LONG _llseek(HFILE file, LONG offset, int origin);
WIN16_API HFILE _lclose(HFILE file);
// With drive 0: a name not in use in the temporary folder, made from up to three
// characters of the prefix and ending in .TMP; with unique 0 the file is created
// empty. The name, at most 255 characters and the terminator, goes to `tempFileName`;
// the result is the unique number, 0 on failure (the name is then empty).
WIN16_API int GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFileName);
}

// ---------------------------------------------------------------- KERNEL: misc

extern "C" {
// Low byte major, high byte minor Windows version; high word the DOS version.
WIN16_API DWORD GetVersion(void);
WIN16_API int lstrlen(LPCSTR text);
WIN16_API LPSTR lstrcpy(LPSTR dest, LPCSTR src);
// Copies at most size - 1 characters and always terminates (size > 0).
WIN16_API LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size);
WIN16_API LPSTR lstrcat(LPSTR dest, LPCSTR src);
WIN16_API int lstrcmp(LPCSTR a, LPCSTR b);
WIN16_API int lstrcmpi(LPCSTR a, LPCSTR b);
// Conversions: %d %i %u %x %X %c %s, with '-', '0', '#', width and precision;
// the l prefix takes a 32-bit value (LONG, DWORD), no prefix a 16-bit one passed
// as an int. At most 1024 characters are written, as on the original.
WIN16_API int wsprintf(LPSTR out, LPCSTR format, ...);
// The bounded form: never writes more than `size` bytes, terminator included;
// the text is cut to fit. Returns the length written.
WIN16_API int wnsprintf(LPSTR out, int size, LPCSTR format, ...);
}

// ---------------------------------------------------------------- KERNEL: modules and resources

#define HINSTANCE_ERROR 32

#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_VERSION MAKEINTRESOURCE(16)

extern "C" {
// The instance handle of the loaded module, or a value below HINSTANCE_ERROR:
// 2 file not found, 11 not a module of this platform, 20 a module whose load
// procedure failed. Loading the same file again returns the same instance.
WIN16_API HINSTANCE LoadLibrary(LPCSTR fileName);
WIN16_API void FreeLibrary(HINSTANCE instance);
// By name, or by ordinal with MAKEINTRESOURCE(ordinal).
WIN16_API FARPROC GetProcAddress(HINSTANCE instance, LPCSTR procName);
WIN16_API int GetModuleFileName(HINSTANCE instance, LPSTR fileName, int size);

// Names match regardless of case; "#123" and MAKEINTRESOURCE(123) name id 123.
WIN16_API HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
WIN16_API DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
// A global memory block holding the resource's bytes.
WIN16_API HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
WIN16_API FarPtr<void> LockResource(HGLOBAL resource);
WIN16_API BOOL FreeResource(HGLOBAL resource);
}

// ---------------------------------------------------------------- geometry

#pragma pack(push, 1)
struct POINT {
    int16_t x;
    int16_t y;
};
struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;   // exclusive
    int16_t bottom;  // exclusive
};
#pragma pack(pop)
static_assert(sizeof(POINT) == 4 && sizeof(RECT) == 8);

extern "C" {
WIN16_API void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
WIN16_API void SetRectEmpty(RECT* rect);
WIN16_API void CopyRect(RECT* dest, const RECT* src);
WIN16_API BOOL IsRectEmpty(const RECT* rect);
WIN16_API BOOL PtInRect(const RECT* rect, POINT point);
WIN16_API void OffsetRect(RECT* rect, int16_t dx, int16_t dy);
WIN16_API void InflateRect(RECT* rect, int16_t dx, int16_t dy);
WIN16_API BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
WIN16_API BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
WIN16_API BOOL EqualRect(const RECT* a, const RECT* b);
}

// ---------------------------------------------------------------- GDI

typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define LF_FACESIZE 32

#pragma pack(push, 1)
struct LOGFONT {
    int16_t lfHeight;
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
};

struct BITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;  // bytes per row, a multiple of 2
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    FarPtr<void> bmBits;
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int16_t lbHatch;
};
#pragma pack(pop)
static_assert(sizeof(LOGFONT) == 50);
static_assert(sizeof(TEXTMETRIC) == 31);
static_assert(sizeof(BITMAP) == 14);

// Device-independent bitmaps: the records of a DIB in memory and in a .BMP file.
#define BI_RGB 0L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    WORD bfType;  // 0x4D42, "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;  // from the start of the file to the pixel rows
};

struct BITMAPINFOHEADER {
    DWORD biSize;  // 40
    LONG biWidth;
    LONG biHeight;  // negative: rows from the top
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct BITMAPCOREHEADER {
    DWORD bcSize;  // 12
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(offsetof(BITMAPCOREHEADER, bcBitCount) == 10);

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

#define PS_SOLID 0
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define VARIABLE_PITCH 2
#define FF_SWISS 0x20
#define FF_ROMAN 0x10

#define TRANSPARENT 1
#define OPAQUE 2

#define SRCCOPY 0x00CC0020L

// How StretchBlt merges the pixels a shrink drops: BLACKONWHITE (the default)
// ANDs them, so black lines survive; COLORONCOLOR drops them.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

extern "C" {
WIN16_API HGDIOBJ GetStockObject(int16_t object);
WIN16_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // the object it replaces; 0 on failure
WIN16_API BOOL DeleteObject(HGDIOBJ object);              // stock objects are never deleted
// Fills `buffer` with the object's LOGPEN, LOGBRUSH, LOGFONT or BITMAP, at most
// `size` bytes; the count written, 0 on failure.
WIN16_API int GetObject(HGDIOBJ object, int size, void* buffer);

WIN16_API HPEN CreatePen(int16_t style, int16_t width, COLORREF color);
WIN16_API HBRUSH CreateSolidBrush(COLORREF color);

WIN16_API HDC CreateCompatibleDC(HDC dc);  // a memory DC holding a 1 x 1 monochrome bitmap
WIN16_API BOOL DeleteDC(HDC dc);
WIN16_API int16_t GetDeviceCaps(HDC dc, int16_t index);

WIN16_API COLORREF SetBkColor(HDC dc, COLORREF color);
WIN16_API COLORREF GetBkColor(HDC dc);
WIN16_API COLORREF SetTextColor(HDC dc, COLORREF color);
WIN16_API COLORREF GetTextColor(HDC dc);
WIN16_API int16_t SetBkMode(HDC dc, int16_t mode);
WIN16_API int16_t SetStretchBltMode(HDC dc, int16_t mode);

// The previous position, x in the low word and y in the high word.
WIN16_API DWORD MoveTo(HDC dc, int16_t x, int16_t y);
WIN16_API BOOL LineTo(HDC dc, int16_t x, int16_t y);  // the end point is not painted
WIN16_API int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN16_API int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN16_API BOOL Rectangle(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
WIN16_API COLORREF SetPixel(HDC dc, int16_t x, int16_t y, COLORREF color);
WIN16_API COLORREF GetPixel(HDC dc, int16_t x, int16_t y);  // 0xFFFFFFFF outside the clip area

WIN16_API HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel, const void* bits);
WIN16_API HBITMAP CreateCompatibleBitmap(HDC dc, int16_t width, int16_t height);
// A device-dependent bitmap made from a BITMAP resource (a DIB of 1, 4, 8 or 24 bits):
// monochrome for a 1-bit DIB whose colours are black and white, colour otherwise.
WIN16_API HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
// Rows from the top, each padded to 16-bit words; for monochrome bitmaps the
// leftmost pixel is the top bit of its byte. The count copied.
WIN16_API LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
WIN16_API LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
WIN16_API BOOL BitBlt(HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t srcX,
            int16_t srcY, DWORD rop);
// SRCCOPY only. Colour to monochrome: pixels of the source's background colour
// become 1 (white), all others 0. Monochrome to colour: 0 takes the destination's
// text colour, 1 its background colour.
WIN16_API BOOL StretchBlt(HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t srcX,
                int16_t srcY, int16_t srcWidth, int16_t srcHeight, DWORD rop);
// Draws the rectangle of a DIB whose lower-left corner is (srcX, srcY), counted
// from the DIB's bottom row, with its top-left at (x, y). `bits` holds `numScans`
// rows from row `startScan` (rows from the bottom), in the DIB's row order; rows
// outside them leave the DC as it was. `info` is a BITMAPINFO or a
// BITMAPCOREHEADER with its colour table; 1, 4, 8 or 24 bits, BI_RGB,
// DIB_RGB_COLORS only. The count of rows given, 0 on failure.
WIN16_API int16_t SetDIBitsToDevice(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t srcX,
                          int16_t srcY, UINT startScan, UINT numScans, const void* bits,
                          const BITMAPINFO* info, UINT colorUse);

WIN16_API HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom);
WIN16_API HRGN CreateRectRgnIndirect(const RECT* rect);
WIN16_API void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom);
WIN16_API int16_t CombineRgn(HRGN dest, HRGN a, HRGN b, int16_t mode);
WIN16_API int16_t OffsetRgn(HRGN region, int16_t dx, int16_t dy);
WIN16_API int16_t GetRgnBox(HRGN region, RECT* box);
WIN16_API BOOL PtInRegion(HRGN region, int16_t x, int16_t y);
WIN16_API BOOL EqualRgn(HRGN a, HRGN b);
// The DC keeps its own copy of the region; 0 (no region) removes the clipping.
WIN16_API int16_t SelectClipRgn(HDC dc, HRGN region);
WIN16_API int16_t GetClipBox(HDC dc, RECT* box);

WIN16_API HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
WIN16_API HFONT CreateFontIndirect(const LOGFONT* font);
WIN16_API BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Width in the low word, height in the high word.
WIN16_API DWORD GetTextExtent(HDC dc, LPCSTR text, int16_t count);
WIN16_API BOOL TextOut(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count);
// count -1: the text is zero-terminated. The height of the text drawn.
WIN16_API int16_t DrawText(HDC dc, LPCSTR text, int16_t count, RECT* rect, UINT format);
}

// ---------------------------------------------------------------- USER: windows

typedef LRESULT WndProcSig(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef BOOL DlgProcSig(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
typedef void TimerProcSig(HWND window, UINT message, UINT id, DWORD time);

struct WNDCLASS {
    UINT style;
    FARPROC lpfnWndProc;  // a procedure instance of a WndProcSig
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    WORD hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

#pragma pack(push, 1)
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// WM_DRAWITEM's lParam is the far pointer of one of these.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD itemData;
};
#pragma pack(pop)
static_assert(sizeof(MSG) == 18);
static_assert(sizeof(PAINTSTRUCT) == 32);
static_assert(sizeof(DRAWITEMSTRUCT) == 26);

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_GROUPBOX 0x07L
#define BS_OWNERDRAW 0x0BL

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_NOPREFIX 0x80L

#define CW_USEDEFAULT ((int16_t)0x8000)

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8

#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_USER 0x0400

// WM_CTLCOLOR: HIWORD(lParam) is the kind of control
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// WM_COMMAND from a button: wParam the id, LOWORD(lParam) the control, HIWORD(lParam) this
#define BN_CLICKED 0

// Owner drawing
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

// Mouse key state in wParam
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010

// Virtual keys
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

// WM_GETDLGCODE: what kind of control the dialog's keyboard interface deals with
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Dialog and button messages
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B  // HIWORD of DM_GETDEFID's answer when there is a default
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BST_PUSHED 0x0004   // BM_GETSTATE: shown pressed
#define BST_FOCUS 0x0008    // BM_GETSTATE: has the focus

// Cursors
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

extern "C" {
// The window procedure in lpfnWndProc must be a procedure instance of a WndProcSig.
WIN16_API BOOL RegisterClass(const WNDCLASS* windowClass);
WIN16_API BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
// x, y are relative to the parent's client area for a child, to the screen otherwise.
// `menu` is the control id of a child window.
WIN16_API HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, WORD menu, HINSTANCE instance,
                  void* param);
WIN16_API BOOL DestroyWindow(HWND window);
WIN16_API BOOL IsWindow(HWND window);
WIN16_API BOOL IsWindowVisible(HWND window);
WIN16_API BOOL IsWindowEnabled(HWND window);
WIN16_API BOOL EnableWindow(HWND window, BOOL enable);
WIN16_API BOOL ShowWindow(HWND window, int16_t command);
WIN16_API BOOL SetWindowPos(HWND window, HWND insertAfter, int16_t x, int16_t y, int16_t width, int16_t height,
                  UINT flags);
WIN16_API void MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
WIN16_API void GetWindowRect(HWND window, RECT* rect);  // screen coordinates
WIN16_API void GetClientRect(HWND window, RECT* rect);  // 0, 0, width, height of the client area
WIN16_API void ClientToScreen(HWND window, POINT* point);
WIN16_API void ScreenToClient(HWND window, POINT* point);
// Grows a client rectangle to the window rectangle for the style: WS_DLGFRAME and
// DS_MODALFRAME add SM_CXDLGFRAME/SM_CYDLGFRAME on every side, WS_BORDER one pixel,
// WS_CAPTION the caption's height above.
WIN16_API void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
WIN16_API int16_t GetSystemMetrics(int16_t index);
WIN16_API HWND GetParent(HWND window);
WIN16_API HWND GetDlgItem(HWND dialog, int16_t id);
WIN16_API int16_t GetDlgCtrlID(HWND window);
WIN16_API WORD GetWindowWord(HWND window, int16_t index);
WIN16_API LONG GetWindowLong(HWND window, int16_t index);
WIN16_API void SetWindowText(HWND window, LPCSTR text);
WIN16_API int16_t GetWindowText(HWND window, LPSTR text, int16_t size);
WIN16_API void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text);
WIN16_API int16_t GetClassName(HWND window, LPSTR name, int16_t size);

WIN16_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN16_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN16_API void PostQuitMessage(int16_t exitCode);
WIN16_API BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
WIN16_API BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
WIN16_API BOOL TranslateMessage(const MSG* msg);
WIN16_API LONG DispatchMessage(const MSG* msg);
WIN16_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN16_API LRESULT CallWindowProc(FARPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// `proc` null: the window receives WM_TIMER. The timer's id, 0 on failure.
WIN16_API UINT SetTimer(HWND window, UINT id, UINT elapse, FARPROC proc);
WIN16_API BOOL KillTimer(HWND window, UINT id);
// Milliseconds; headless runs keep a virtual clock that the message loop moves on
// to the next timer whenever every queue is empty.
WIN16_API DWORD GetTickCount(void);

WIN16_API HDC GetDC(HWND window);  // clipped to the window's visible client area
WIN16_API int16_t ReleaseDC(HWND window, HDC dc);
WIN16_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
WIN16_API void EndPaint(HWND window, const PAINTSTRUCT* paint);
WIN16_API void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WIN16_API void ValidateRect(HWND window, const RECT* rect);
WIN16_API void UpdateWindow(HWND window);

WIN16_API HWND SetFocus(HWND window);
WIN16_API HWND GetActiveWindow(void);
// Negative while the key is down, as of the key message last taken from the queue.
WIN16_API int16_t GetKeyState(int16_t virtualKey);
// Inverts every other pixel of the rectangle's outline; drawn twice, it is gone.
WIN16_API void DrawFocusRect(HDC dc, const RECT* rect);
WIN16_API HWND SetCapture(HWND window);
WIN16_API void ReleaseCapture(void);
WIN16_API HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
WIN16_API HCURSOR SetCursor(HCURSOR cursor);  // the cursor it replaces
WIN16_API HCURSOR GetCursor(void);
}

// ---------------------------------------------------------------- USER: dialogs and boxes

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040

#define IDOK 1
#define IDCANCEL 2

extern "C" {
WIN16_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
WIN16_API HWND GetFocus(void);
// Runs a dialog from a DIALOG resource modally; `dialogProc` is a procedure
// instance of a DlgProcSig. The value given to EndDialog, or -1 when the dialog
// cannot be created.
WIN16_API int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
WIN16_API int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc,
                   LPARAM initParam);
WIN16_API void EndDialog(HWND dialog, int16_t result);
// The next (or previous) visible, enabled WS_TABSTOP control after `control`,
// wrapping round; within the group of `control` for the group form (a group
// runs from a WS_GROUP control up to the next one). `control` itself when there
// is no other, 0 when the dialog has none.
WIN16_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WIN16_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
WIN16_API LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
}
