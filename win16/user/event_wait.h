// How a modal loop waits for its next message.
#pragma once

namespace win16::user {

// Waits until a message is queued. Headless, the virtual clock moves on to the
// next timer at once (no wall time passes); with the desktop window it sleeps on
// the window's events and the real clock, and may return with nothing queued.
// False when nothing can ever arrive: no message queued, no timer set, no input source.
bool waitForMessage();

// Shows the screen as it is now through the display back end.
void presentScreen();

}  // namespace win16::user
