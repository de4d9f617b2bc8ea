/*
 * Looks up the numeric value of a predefined script name in a constant table. The search runs from
 * the first entry and compares whole names, case included. A miss is an empty optional rather than
 * a number, because zero is a real value here, as for WS_OVERLAPPED.
 */
#include "style_names.h"

#include <algorithm>
#include <iterator>

namespace rc {
namespace {

struct NamedValue {
    std::string_view name;
    // Not unique: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000, so a value cannot be turned
    // back into one name.
    uint32_t value;
};

// Entries may stand in any order, since the search is linear; were a name listed twice, the first
// would win. Some values are unions of others: WS_CAPTION, 0x00C00000, is WS_BORDER | WS_DLGFRAME.
// The low button and static styles are numbered kinds rather than separate bits, so joining two
// can give a third: BS_DEFPUSHBUTTON | BS_CHECKBOX is 1 | 2 = 3, which is BS_AUTOCHECKBOX.
constexpr NamedValue kNames[] = {
    // Window styles.
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    // Dialog styles.
    {"DS_ABSALIGN", 0x01},
    {"DS_SYSMODAL", 0x02},
    {"DS_LOCALEDIT", 0x20},
    {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100},
    // Button styles.
    {"BS_PUSHBUTTON", 0x00},
    {"BS_DEFPUSHBUTTON", 0x01},
    {"BS_CHECKBOX", 0x02},
    {"BS_AUTOCHECKBOX", 0x03},
    {"BS_RADIOBUTTON", 0x04},
    {"BS_3STATE", 0x05},
    {"BS_AUTO3STATE", 0x06},
    {"BS_GROUPBOX", 0x07},
    {"BS_USERBUTTON", 0x08},
    {"BS_AUTORADIOBUTTON", 0x09},
    {"BS_OWNERDRAW", 0x0B},
    {"BS_LEFTTEXT", 0x20},
    // Static styles.
    {"SS_LEFT", 0x00},
    {"SS_CENTER", 0x01},
    {"SS_RIGHT", 0x02},
    {"SS_ICON", 0x03},
    {"SS_BLACKRECT", 0x04},
    {"SS_GRAYRECT", 0x05},
    {"SS_WHITERECT", 0x06},
    {"SS_BLACKFRAME", 0x07},
    {"SS_GRAYFRAME", 0x08},
    {"SS_WHITEFRAME", 0x09},
    {"SS_SIMPLE", 0x0B},
    {"SS_LEFTNOWORDWRAP", 0x0C},
    {"SS_NOPREFIX", 0x80},
    // Edit styles.
    {"ES_LEFT", 0x0000},
    {"ES_CENTER", 0x0001},
    {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008},
    {"ES_LOWERCASE", 0x0010},
    {"ES_PASSWORD", 0x0020},
    {"ES_AUTOVSCROLL", 0x0040},
    {"ES_AUTOHSCROLL", 0x0080},
    {"ES_NOHIDESEL", 0x0100},
    {"ES_OEMCONVERT", 0x0400},
    {"ES_READONLY", 0x0800},
    {"ES_WANTRETURN", 0x1000},
    // Standard command ids.
    {"IDOK", 1},
    {"IDCANCEL", 2},
    // Version information.
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VS_FF_DEBUG", 0x01},
    {"VS_FF_PRERELEASE", 0x02},
    {"VS_FF_PATCHED", 0x04},
    {"VS_FF_PRIVATEBUILD", 0x08},
    {"VS_FF_INFOINFERRED", 0x10},
    {"VS_FF_SPECIALBUILD", 0x20},
    {"VOS_UNKNOWN", 0x00000000},
    {"VOS_DOS", 0x00010000},
    {"VOS__WINDOWS16", 0x00000001},
    {"VOS_DOS_WINDOWS16", 0x00010001},
    {"VFT_UNKNOWN", 0},
    {"VFT_APP", 1},
    {"VFT_DLL", 2},
    {"VFT_DRV", 3},
    {"VFT_FONT", 4},
    {"VFT_VXD", 5},
    {"VFT_STATIC_LIB", 7},
    {"VFT2_UNKNOWN", 0},
};

}  // namespace

// The name is read during the call and not kept, so the caller's text need not outlive it.
std::optional<uint32_t> builtInName(std::string_view name) {
    auto found = std::find_if(std::begin(kNames), std::end(kNames),
                              [&](const NamedValue& entry) { return entry.name == name; });
    // This test must come before the dereference below, as the end iterator points past the last
    // entry.
    if (found == std::end(kNames)) return std::nullopt;
    return found->value;
}

}  // namespace rc
