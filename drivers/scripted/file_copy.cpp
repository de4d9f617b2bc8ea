// The scripted save: a verbatim copy, atomically in place.
#include "scripted/file_copy.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "qm5/replace_file.h"

namespace drivers::scripted {

namespace {

bool readAll(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

DWORD copyFile(const std::string& source, const std::string& target) {
    std::vector<uint8_t> bytes;
    struct stat info;
    // Checked left to right, so a path found to be a FIFO is turned away before an open that could
    // block on it.
    if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !readAll(source, bytes)) return dibCannotFindFile;
    // The whole source is in memory by now, so a source that cannot be opened leaves the target
    // untouched.
    return qm5::replaceFile(target, bytes) ? 0 : dibCannotWrite;
}

}  // namespace drivers::scripted
