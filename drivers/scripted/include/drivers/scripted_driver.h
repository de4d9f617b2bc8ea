// The scripted MCI driver, for tests and for putting any bitmap in the module's
// way: it records every command it receives and answers what it is told.
#pragma once

#include <string>
#include <vector>

#include "win16/windows.h"

namespace drivers::scripted {

// A command as the driver received it; `text` is the whole command string as
// sent to mciSendString, blanks included, the open command too.
struct Received {
    std::string text;
    std::string verb;    // lower case
    std::string device;  // the device type for an open, else the alias or name used
    std::vector<std::string> words;
};

// Answers are taken in order, one per command (open included); a command with
// no answer left gets 0 and an empty reply, except "save" with the `save`
// option set (copy that file's bytes to the target), "where" with a `where`
// option (the reply, e.g. "0 0 768 576") and "status NAME window handle" with
// a `window` option (the reply, e.g. "1234").
void queueAnswer(DWORD result, const std::string& reply = {});
std::vector<Received> received();
// Forgets the commands and the answers (the settings' options stay).
void reset();

// Makes the driver loadable as "scripted", beside the standard ones.
void registerDriver();

}  // namespace drivers::scripted
