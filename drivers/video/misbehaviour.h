// What a video device can be told to do wrong from its settings section, as
// SANE's test backend can, so that every caller's error path is reachable by
// users, tests and hosts alike:
//
//   fail=COMMAND[:CODE][,COMMAND[:CODE]...]
//                      COMMAND (open, where, status, window, save, close) answers
//                      CODE, a nonzero MCI or bitmap-driver result in decimal
//                      (default: -31020 for save, 262 for the others), and does
//                      nothing else: a failed save writes no file
//   save-delay=MS      every save waits MS milliseconds first (0 to 60000)
//   short-save=BYTES   every save answers 0 but leaves only the first BYTES bytes
//   frame-delay=MS     every frame takes MS milliseconds more to render (0 to 1000)
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "win16/mci_driver.h"

namespace drivers::video {

class Misbehaviour {
public:
    // False, with the option and the reason in `why`, for options out of form.
    bool read(const std::map<std::string, std::string>& options, std::string* why);

    // The result an open is told to answer; 0 to open as usual.
    DWORD failedOpen() const { return failureOf("open"); }
    // Before a command is carried out: the result it is told to answer, or 0 to
    // carry it out, once a save has waited its delay.
    DWORD before(const win16::mci::Command& command) const;
    // After a command was carried out with `result`: what the device answers.
    DWORD after(const win16::mci::Command& command, DWORD result) const;

    std::chrono::milliseconds frameDelay() const { return frameDelay_; }

private:
    DWORD failureOf(const std::string& verb) const;

    std::map<std::string, DWORD> failures_;  // by verb, in lower case
    std::chrono::milliseconds saveDelay_{0}, frameDelay_{0};
    std::optional<long> shortSave_;
};

}  // namespace drivers::video
