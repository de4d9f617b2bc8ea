// The headless back end: the screen lives in memory only and the clock is a
// virtual one. Time passes only when USER has nothing to do but wait for a
// timer, so no run waits for wall time and every run sees the same times.
#pragma once

#include "display/backend.h"

namespace win16::display {

class HeadlessBackend final : public Backend {
public:
    bool interactive() const override { return false; }
    void present(const ScreenImage&) override {}
    // Nothing outside the program can give input, so the only thing worth
    // waiting for is the deadline: the clock jumps to it.
    bool waitForInput(std::optional<DWORD> deadline, InputSink& sink) override;
    DWORD now() const override { return now_; }
    // Moves the clock on to `time`, never backwards: "later" is judged by the
    // signed difference, as times wrap after 49 days.
    void catchUp(DWORD time);

private:
    DWORD now_ = 0;
};

}  // namespace win16::display
