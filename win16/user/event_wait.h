// How a modal loop waits for its next message.
#pragma once

namespace win16::user {

// Waits until a message is queued. Headless, the virtual clock moves on to the
// next timer at once (no wall time passes); with the desktop window it sleeps on
// the window's events and the real clock, and may return with nothing queued.
// False when nothing can ever arrive: no message queued, no timer set, no input source.
bool waitForMessage();

// Where a person can act: shows the screen and queues the input the display
// holds, without waiting; true when it did. Headless there is never any.
bool takeWaitingInput();

}  // namespace win16::user
