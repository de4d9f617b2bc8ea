// How the scripted driver's save puts a given file's bytes at the target.
#pragma once

#include <string>

#include "win16/windows.h"

namespace drivers::scripted {

// The board's bitmap codes, as its save answers them.
constexpr DWORD dibCannotFindFile = DWORD(-31021);
constexpr DWORD dibCannotWrite = DWORD(-31020);

// Copies `source` byte for byte to `target`: 0, dibCannotFindFile when the
// source cannot be read, dibCannotWrite when the target cannot be written.
// The copy is written beside the target and renamed into place, so a reader
// never sees a partial file and a symbolic link at the target is replaced,
// not followed.
DWORD copyFile(const std::string& source, const std::string& target);

}  // namespace drivers::scripted
