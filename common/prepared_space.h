// The room made ready for a file before it is written (prepareReplacement in
// qm5/replace_file.h), as ReplacementFile takes it.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace qm5::detail {

// The unnamed file of `bytes` bytes prepared on file system `device`, waited
// for if it is still being filled, and given up to the caller; -1 when none of
// that size is there.
int takePreparedFile(dev_t device, size_t bytes);

}  // namespace qm5::detail
