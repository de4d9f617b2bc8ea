// The test camera's inside, as its libc hooks (libc_hooks.cpp) reach it: which
// paths are cameras, and the descriptors opened on them. Every call answers as
// a V4L2 driver would, -1 with errno set on a refusal.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace test_camera {

// The index of the configured camera `path` names, symbolic links followed
// (their targets need not exist); -1 for any other path. `at` is a
// descriptor of a directory a relative path starts from, as openat takes it.
int cameraAt(int at, const char* path);

// A descriptor on camera `camera`: an eventfd behind the scenes, readable while
// a filled buffer waits, so poll and select work on it unchanged.
int openCamera(int camera, int flags);
bool isCameraDescriptor(int fd);
// Forgets the descriptor (its stream stops, its buffers go); the caller closes it.
void forgetCamera(int fd);
int cameraIoctl(int fd, unsigned long request, void* argument);
// What backs the buffers of the descriptor's camera at `offset`, for mmap; -1 with errno.
int bufferMemory(int fd, off_t offset, size_t length);

// The camera's node as stat answers for it: a character device of major 81.
void describeNode(int camera, struct stat* info);
// The camera's /sys/dev/char/81:MINOR/uevent, which v4l2-ctl reads to learn
// what a node is, as a descriptor of a memfd holding it; -1 when `path` is
// no such file of a camera.
int openUevent(const char* path);
// The camera a descriptor is open on, or -1.
int cameraOf(int fd);

}  // namespace test_camera
