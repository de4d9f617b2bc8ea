// What the dialog manager, the modal loop, the controls and MessageBox share:
// the record of each open dialog and the classes dialogs are made of.
#pragma once

#include <vector>

#include "user/dialog_template.h"
#include "user/modal_loop.h"
#include "win16/windows.h"

namespace win16::user {

// The standard dialog class: its window procedure offers every message to the
// dialog procedure first and does the default handling when that answers FALSE.
inline constexpr const char* kDialogClass = "#32770";
inline constexpr const char* kButtonClass = "button";
inline constexpr const char* kStaticClass = "static";

// One open dialog or message box. It lives on the stack of the call that runs
// the dialog, from before WM_INITDIALOG until after its window is destroyed.
struct DialogRecord {
    FARPROC proc{0};          // a procedure instance of a DlgProcSig
    HFONT font = 0;           // the dialog font, given to every control
    bool ended = false;       // EndDialog was called; the modal loop stops
    int16_t result = 0;       // the value given to EndDialog
    int16_t defaultId = 0;    // DM_GETDEFID's: the template's first default push button, or DM_SETDEFID's
    std::vector<HWND> controls;  // in template order, for Tab and Enter
};

// The kind of button in a button's style (BS_PUSHBUTTON, BS_DEFPUSHBUTTON, ...);
// the bits above it are flags.
inline constexpr DWORD kButtonKindMask = 0x0F;

// How a template's coordinates are measured: DIALOG resources in dialog units
// of their font; USER's own boxes, laid out against the system font's metrics,
// in pixels.
enum class TemplateUnits { Dialog, Pixels };

// Makes the dialog of the template with its controls, sends WM_INITDIALOG with
// `param`, shows it if the template says WS_VISIBLE, runs it modal (its owner
// disabled meanwhile) and destroys it. The value given to EndDialog; -1 when the
// dialog could not be made.
int runDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, FARPROC proc, LPARAM param,
              ModalKind kind, TemplateUnits measure);

// Registers the dialog, button and static classes once per process.
void registerDialogClasses();

void attachDialog(HWND dialog, DialogRecord* record);
void detachDialog(HWND dialog);
DialogRecord* findDialog(HWND dialog);

// A push button or default push button, by its WM_GETDLGCODE.
bool isPushButton(HWND control);
// Gives the default look to the push button `focus` when it is one of the
// dialog's, else to the dialog's default button, and the plain look to the
// other push buttons.
void showDefaultButton(HWND dialog, HWND focus);

// The control classes' registration, one per control file.
void registerButtonClass();
void registerStaticClass();

// A control's parent's answer to WM_CTLCOLOR, or the white brush (with black
// text on white set in the DC) when the parent leaves it unanswered.
HBRUSH controlColor(HWND control, HDC dc, UINT kind);

}  // namespace win16::user
