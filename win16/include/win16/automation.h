// What a host drives the platform by when nobody sits at the screen, or besides
// the person who does: the screen, the idle hook of the modal loops, input as a
// person gives it, commands to dialogs, message boxes and the virtual clock.
//
// None of this exists on the original platform; it is how qm5host, the SANE
// backend and the tests run dialogs without a person.
#pragma once

#include <functional>
#include <string>

#include "win16/windows.h"

namespace win16::automation {

// ---- the screen

void setScreenSize(int16_t width, int16_t height);  // 1024 x 768 by default
bool saveScreenshot(const std::string& path);        // the screen as a PNG file
// False for a headless run that neither shows the screen in a window nor saves
// a screenshot of it: nothing is drawn on it then (its DCs see nothing, as on a
// screen that is switched off), which spares a capture the painting of a
// desktop and dialog that nobody can see. Windows still get their paint
// messages. Opening a window, or setting it true, has the screen drawn whole
// again; a screenshot of an unwatched screen fails. True until set.
void setScreenWatched(bool watched);
// For a host that is a library loaded into another's process (the SANE backend
// in a front end): the fonts then end nothing the process shares with them,
// such as fontconfig, at its exit; else fontconfig is ended with the process,
// so that leak checkers see a clean exit. Said before the first dialog.
void setFontsGuestOfProcess(bool guest);
// Gives back what the fonts took from fontconfig, which the host's process may
// use too (a SANE front end's toolkit does, and its FcFini fails on any
// configuration left): for a host that is a library in another's process, at
// its end. Faces already found stay known; a new one loads fontconfig again.
void releaseFonts();

// ---- the modal loops

// Called each time a modal loop (a dialog's or a message box's) has emptied its
// queue and painted, with the loop's window. The hook may click, press keys or
// close boxes; what it posts is handled before the hook is called again. With
// no hook, a headless message box is acknowledged as soon as it is idle, and a
// headless dialog that nothing can ever reach again ends as if Escape were pressed.
// In a window the hook also runs after each paint and timer, so a host's check
// for a signal is never starved by video frames that take longer than their period.
using IdleHook = std::function<void(HWND modalWindow)>;
void setIdleHook(IdleHook hook);  // an empty function removes it

// ---- input and commands

// Input as a person would give it: a press and release of a mouse button
// (WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN) at a screen point, delivered
// to the window under it; a key (a VK_ code) to the window with the focus.
void clickAt(int16_t screenX, int16_t screenY, UINT buttonDownMessage = WM_LBUTTONDOWN);
void clickControl(HWND dialog, int16_t id, UINT buttonDownMessage = WM_LBUTTONDOWN);
void pressKey(WORD virtualKey);

// Posts to a dialog the WM_COMMAND its control `id` sends when clicked (IDOK,
// IDCANCEL, ...), from that control when the dialog has it: a button pressed
// wherever the dialog's layout puts it, or hides it. False when the dialog is
// not a window.
bool postDialogCommand(HWND dialog, int16_t id);

// ---- message boxes

// Presses OK in the topmost message box; false when none is open.
bool closeMessageBox();

// In headless runs (the default) a message box writes "caption: text" to
// standard error and answers IDOK; false drops that copy, true restores it.
void setMessageBoxEcho(bool echo);
// Hands every message box's caption and text to `echo` instead, in a window too,
// for a host that keeps its own log; an empty function drops them.
using MessageBoxEcho = std::function<void(const std::string& caption, const std::string& text)>;
void echoMessageBoxesTo(MessageBoxEcho echo);

// ---- time and version

// The virtual clock of headless runs, in milliseconds since start.
DWORD virtualTime();

// Waits until a message in [first, last] is queued (0, 0: any), as a loop of
// the program's own would; headless, the virtual clock moves on to the next
// timer at once. False when none can ever arrive: nothing queued, no timer set.
bool waitForMessage(UINT first = 0, UINT last = 0);

// The version GetVersion reports, 3.10 until set: a host may present an older
// Windows to see what a module does there.
void setWindowsVersion(int major, int minor);

}  // namespace win16::automation
