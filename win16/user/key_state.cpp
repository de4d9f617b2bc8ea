// The keyboard's state as the application sees it: a key is down from the
// moment its WM_KEYDOWN is taken from the queue until its WM_KEYUP is, so a
// program reading GetKeyState while handling a key sees the keys that were
// down when that key was pressed, not whatever the person does meanwhile.
#include <array>

#include "user/message_queue.h"

namespace win16::user {
namespace {

std::array<bool, 256>& keysDown() {
    static std::array<bool, 256> down{};
    return down;
}

}  // namespace

void noteKeyMessage(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return;
    keysDown()[BYTE(msg.wParam)] = msg.message == WM_KEYDOWN;
}

}  // namespace win16::user

extern "C" int16_t GetKeyState(int16_t virtualKey) {
    return win16::user::keysDown()[BYTE(virtualKey)] ? int16_t(0x8000) : int16_t(0);
}
