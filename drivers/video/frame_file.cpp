#include "video/frame_file.h"

#include <cerrno>

#include "qm5/bmp.h"
#include "qm5/replace_file.h"

namespace drivers::video {

namespace {

constexpr size_t kHeadersSize = qm5::bmp::kFileHeaderSize + qm5::bmp::kInfoHeaderSize;

}  // namespace

DWORD saveFrame(const std::string& path, int width, int height, std::span<const uint8_t> rows) {
    if (path.empty() || width <= 0 || height <= 0 || rows.size() != qm5::bmp::rowStride(width, 24) * size_t(height) ||
        rows.size() > 0x7FFFFFFFu - kHeadersSize)
        return kDibBadParameters;

    qm5::ReplacementFile file;
    qm5::ReplaceResult result = file.create(path);
    if (result) result = file.write(qm5::bmp::headers24(width, height));
    if (result) result = file.write(rows);
    // Whoever saves a frame here reads it back at once and deletes it (the
    // module's temporary bitmap), so waiting for the disk buys nothing.
    if (result) result = file.commit(qm5::ReplacementFile::Durability::Unsynced);
    if (result) return 0;
    return result.error == ENOMEM ? kDibNoMemory : kDibCannotWrite;
}

}  // namespace drivers::video
