// Control fonts from "FSTL" style resources.
//
// The platform cannot tell a font the module made from the dialog's own, so the
// module keeps a small table of the controls it gave a font: ReleaseControlFont
// deletes only fonts found there, and each one exactly once.
#include "ui/control_fonts.h"
#include "host/locked_memory.h"
#include "host/module_data.h"

#define styleFontType "FSTL"
#define styleHeaderSize 4       // point size and weight / 4, before the face name
#define styledControlSlots 8    // the About box styles four controls, the capture dialog two

struct StyledControl {
    HWND dialog;   // 0: the slot is free
    int16_t id;
    HFONT font;    // made by ApplyControlFont, owned until ReleaseControlFont
    HFONT previous; // the font the control had before: given back on release
};

static StyledControl styledControls[styledControlSlots];

static StyledControl* FindStyledControl(HWND dialog, int16_t id)
{
    int i;

    for (i = 0; i < styledControlSlots; i++)
        if (styledControls[i].dialog == dialog && styledControls[i].id == id)
            return &styledControls[i];
    return NULL;
}

// A slot whose dialog is gone was left by a dialog that ended without releasing
// its fonts. Its font handle may name another object by now, so it is not
// deleted: the slot is only taken over.
static StyledControl* FreeStyledControl(void)
{
    int i;

    for (i = 0; i < styledControlSlots; i++)
        if (styledControls[i].dialog == 0 || !IsWindow(styledControls[i].dialog))
            return &styledControls[i];
    return NULL;
}

int16_t StyleFontHeight(int16_t points, int16_t tmHeight)
{
    return (int16_t)-((int16_t)(points * tmHeight) / 13);
}

void SetControlFont(HWND dialog, int16_t id)
{
    FarPtr<BYTE> block;
    WORD size;
    DWORD style;

    if (dialog == 0)
        return;
    size = LoadStyleResource(styleFontType, id, &block);
    if (size == 0)
        return;
    // A style too short to hold its two numbers says nothing: the font stays.
    if (size >= styleHeaderSize) {
        style = (DWORD)block[0] | (DWORD)block[1] << 8 | (DWORD)block[2] << 16 | (DWORD)block[3] << 24;
        ApplyControlFont(dialog, id, style, (LPCSTR)(block.get() + styleHeaderSize));
    }
    FreeLocked(block);
}

WORD LoadStyleResource(LPCSTR type, int16_t id, FarPtr<BYTE>* block)
{
    HRSRC resource;
    HGLOBAL loaded;
    FarPtr<BYTE> source;
    DWORD size;
    WORD i;

    *block = nullptr;
    resource = FindResource(moduleData.moduleInstance, MAKEINTRESOURCE(id), type);
    if (resource == 0)
        return 0;
    size = SizeofResource(moduleData.moduleInstance, resource);
    // The size is handed back in 16 bits and one byte more is needed for the zero.
    if (size == 0 || size > 0xFFFE)
        return 0;

    loaded = LoadResource(moduleData.moduleInstance, resource);
    source = far_cast<BYTE>(LockResource(loaded));
    if (source == nullptr) {
        FreeResource(loaded);
        return 0;
    }
    *block = far_cast<BYTE>(AllocLocked(size + 1));
    if (*block == nullptr) {
        GlobalUnlock(loaded);
        FreeResource(loaded);
        return 0;
    }

    for (i = 0; i < (WORD)size; i++)
        (*block)[i] = source[i];
    (*block)[size] = 0;

    GlobalUnlock(loaded);
    FreeResource(loaded);
    return (WORD)size;
}

void ApplyControlFont(HWND dialog, int16_t id, DWORD style, LPCSTR face)
{
    HWND control;
    HFONT current;
    HFONT font;
    HDC dc;
    LOGFONT logFont = {};
    TEXTMETRIC metrics;
    StyledControl* styled;
    int16_t points;
    int16_t weightQuarter;

    if (dialog == 0)
        return;
    control = GetDlgItem(dialog, id);
    if (control == 0)
        return;

    // A control with no font of its own shows the system font: start from that.
    current = (HFONT)SendMessage(control, WM_GETFONT, 0, 0);
    if (current == 0 || GetObject(current, sizeof(logFont), &logFont) == 0)
        GetObject(GetStockObject(SYSTEM_FONT), sizeof(logFont), &logFont);

    // No font is selected into this DC: its metrics are those of the default
    // font, not of the dialog's, and the sizes of the styles are reckoned so.
    metrics.tmHeight = 0;
    dc = GetDC(dialog);
    GetTextMetrics(dc, &metrics);
    ReleaseDC(dialog, dc);

    points = (int16_t)LOWORD(style);
    if (points != 0)
        logFont.lfHeight = StyleFontHeight(points, metrics.tmHeight);
    // A longer face name is cut to the 31 characters lfFaceName holds.
    if (face != NULL)
        lstrcpyn(logFont.lfFaceName, face, LF_FACESIZE);
    weightQuarter = (int16_t)HIWORD(style);
    if (weightQuarter != 0)
        logFont.lfWeight = (int16_t)(weightQuarter * 4);

    styled = FindStyledControl(dialog, id);
    if (styled == NULL)
        styled = FreeStyledControl();
    // With nowhere to remember the font it could never be released: the control
    // keeps the font it has.
    if (styled == NULL)
        return;

    font = CreateFont(logFont.lfHeight, logFont.lfWidth, logFont.lfEscapement, logFont.lfOrientation,
                      logFont.lfWeight, logFont.lfItalic, logFont.lfUnderline, logFont.lfStrikeOut,
                      logFont.lfCharSet, logFont.lfOutPrecision, logFont.lfClipPrecision,
                      logFont.lfQuality, logFont.lfPitchAndFamily, logFont.lfFaceName);
    if (font == 0)
        return;
    SendMessage(control, WM_SETFONT, font, MAKELONG(1, 0));

    // A control styled a second time gives up the font it was given before and
    // keeps the one it had to begin with.
    if (styled->dialog == dialog && styled->id == id) {
        DeleteObject(styled->font);
    } else {
        styled->dialog = dialog;
        styled->id = id;
        styled->previous = current;
    }
    styled->font = font;
}

void ReleaseControlFont(HWND dialog, int16_t id)
{
    StyledControl* styled;
    HWND control;

    if (dialog == 0)
        return;
    styled = FindStyledControl(dialog, id);
    if (styled == NULL)
        return;
    // The control must not be left holding a deleted font.
    control = GetDlgItem(dialog, id);
    if (control != 0 && (HFONT)SendMessage(control, WM_GETFONT, 0, 0) == styled->font)
        SendMessage(control, WM_SETFONT, styled->previous, MAKELONG(0, 0));
    DeleteObject(styled->font);
    styled->dialog = 0;
    styled->id = 0;
    styled->font = 0;
    styled->previous = 0;
}
