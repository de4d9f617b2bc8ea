// libc's own functions behind the hooks, for the test camera's own use: its
// log, its buffers and whatever is not a camera.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace test_camera::real {

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);

}  // namespace test_camera::real
