// The libc calls the test camera answers in place of the kernel, interposed
// by LD_PRELOAD: the opens, closes, ioctls and mmaps of libavdevice's v4l2
// input (which calls libc directly, not libv4l2) and of our own code, and the
// stat family, so that a camera's path is a character device of major 81 to
// whoever looks. Everything that is not a camera goes to libc unchanged.
// The hooks define open and openat, of which _FORTIFY_SOURCE makes inline wrappers.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "camera.h"
#include "real_calls.h"

namespace {

// RTLD_NEXT searches the libraries after this one, so the lookup finds libc's function and not the
// hook of the same name, which would call itself forever.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Looks the function up once, on the first call, and keeps it in a static named after it, so
// REAL(__xstat, ...) declares real___xstat. It expands to two statements and may return -1, so it
// belongs at block level in a function returning int.
#define REAL(name, type)                                     \
    static const auto real_##name = next<type>(#name);       \
    if (!real_##name) return errno = ENOSYS, -1

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);
using CloseCall = int (*)(int);
using IoctlCall = int (*)(int, unsigned long, ...);
using MmapCall = void* (*)(void*, size_t, int, int, int, off_t);
using StatCall = int (*)(const char*, struct stat*);
using FstatCall = int (*)(int, struct stat*);
using FstatatCall = int (*)(int, const char*, struct stat*, int);
using StatxCall = int (*)(int, const char*, int, unsigned, struct statx*);
using XstatCall = int (*)(int, const char*, struct stat*);
using FxstatCall = int (*)(int, int, struct stat*);
using FxstatatCall = int (*)(int, int, const char*, struct stat*, int);

// fstatat and statx on the descriptor itself.
bool asksDescriptor(const char* path, int flags) { return (flags & AT_EMPTY_PATH) && path && !*path; }

// O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; a plain O_DIRECTORY open
// would otherwise count as creating a file.
bool creates(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

// Callers pass a mode only when the flags can create a file; reading it from the argument list in
// other cases would be undefined, so 0 stands in.
mode_t modeArgument(int flags, va_list args) { return creates(flags) ? mode_t(va_arg(args, int)) : 0; }

// The open hooks all end here. A camera is tried first, then a camera's uevent file, then libc.
// Once the path names a camera, openCamera's answer is final: a refusal goes back as -1 and libc
// is not asked.
int openAt(int at, const char* path, int flags, mode_t mode) {
    if (int camera = test_camera::cameraAt(at, path); camera >= 0) return test_camera::openCamera(camera, flags);
    if (int uevent = test_camera::openUevent(path); uevent >= 0) return uevent;
    // One real call serves the whole family, since openat with AT_FDCWD resolves a relative path
    // as open does.
    static const auto real_openat = next<OpenAtCall>("openat");
    if (!real_openat) return errno = ENOSYS, -1;
    return real_openat(at, path, flags, mode);
}

// lstat looks at the link itself: a link is a link, the camera's own path a device.
bool answersFor(int at, const char* path, bool followLinks, struct stat* info) {
    // Stays -1 when the path is a link that must not be followed, so the caller passes the
    // question to libc, which describes the link.
    int camera = -1;
    if (followLinks) camera = test_camera::cameraAt(at, path);
    else {
        struct stat own;
        // Fetched through next, because the fstatat hook itself comes through this function and
        // would recurse.
        static const auto real_fstatat = next<FstatatCall>("fstatat");
        // A path that does not exist on disk fails this call and so is not a link; a camera
        // configured without a real node is therefore still recognised by cameraAt below.
        const bool isLink = real_fstatat && real_fstatat(at, path, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        if (!isLink) camera = test_camera::cameraAt(at, path);
    }
    if (camera < 0) return false;
    test_camera::describeNode(camera, info);
    return true;
}

// Without this, a stat of an open camera would describe the eventfd behind it and not a character
// device.
bool answersForDescriptor(int fd, struct stat* info) {
    int camera = test_camera::cameraOf(fd);
    if (camera < 0) return false;
    test_camera::describeNode(camera, info);
    return true;
}

// Translates the stat answer so that a camera looks the same through either call. Fields not set
// here, such as size and block count, stay zero from the memset.
void fillStatx(const struct stat& info, struct statx* out) {
    std::memset(out, 0, sizeof *out);
    out->stx_mask = STATX_BASIC_STATS;
    out->stx_blksize = uint32_t(info.st_blksize);
    out->stx_nlink = uint32_t(info.st_nlink);
    out->stx_uid = info.st_uid;
    out->stx_gid = info.st_gid;
    out->stx_mode = uint16_t(info.st_mode);
    out->stx_ino = info.st_ino;
    // statx carries device numbers split, where stat packs them into one value: the camera's 81
    // goes in the major field and its index within that major in the minor one.
    out->stx_rdev_major = major(info.st_rdev);
    out->stx_rdev_minor = minor(info.st_rdev);
    out->stx_dev_major = major(info.st_dev);
    out->stx_dev_minor = minor(info.st_dev);
    out->stx_atime = {info.st_atim.tv_sec, uint32_t(info.st_atim.tv_nsec), 0};
    // One time serves for access, modification and change alike.
    out->stx_mtime = out->stx_ctime = out->stx_atime;
}

}  // namespace

namespace test_camera::real {

// These calls go straight to libc, past the hooks below, for code that must not have its own
// descriptors or paths checked against the cameras.
int open(const char* path, int flags, mode_t mode) {
    static const auto real_open = next<OpenCall>("open");
    if (!real_open) return errno = ENOSYS, -1;
    return real_open(path, flags, mode);
}

int close(int fd) {
    REAL(close, CloseCall);
    return real_close(fd);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    static const auto real_mmap = next<MmapCall>("mmap");
    // mmap reports failure as MAP_FAILED rather than -1, so the REAL macro, which returns an int,
    // does not fit here.
    if (!real_mmap) return errno = ENOSYS, MAP_FAILED;
    return real_mmap(address, length, protection, flags, fd, offset);
}

}  // namespace test_camera::real

extern "C" {

// The mode has to be taken from the variable arguments here, before openAt, which has a fixed
// parameter list.
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAt(AT_FDCWD, path, flags, mode);
}

int openat(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAt(at, path, flags, mode);
}

int openat64(int at, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openAt(at, path, flags, mode);
}

// What _FORTIFY_SOURCE makes of open and openat in a caller built with it.
int __open_2(const char* path, int flags) { return openAt(AT_FDCWD, path, flags, 0); }
// These entry points have no mode parameter, so 0 is passed on.
int __open64_2(const char* path, int flags) { return openAt(AT_FDCWD, path, flags, 0); }
int __openat_2(int at, const char* path, int flags) { return openAt(at, path, flags, 0); }
int __openat64_2(int at, const char* path, int flags) { return openAt(at, path, flags, 0); }

// v4l2-ctl reads a node's uevent through C++ streams, which libc opens inside fopen.
FILE* fopen(const char* path, const char* mode) {
    // The stream takes over the descriptor, and fclose will close it. The caller's mode is not
    // used: a uevent is opened for reading only.
    if (int uevent = test_camera::openUevent(path); uevent >= 0) return ::fdopen(uevent, "r");
    static const auto real_fopen = next<FILE* (*)(const char*, const char*)>("fopen");
    return real_fopen ? real_fopen(path, mode) : nullptr;
}

FILE* fopen64(const char* path, const char* mode) {
    if (int uevent = test_camera::openUevent(path); uevent >= 0) return ::fdopen(uevent, "r");
    static const auto real_fopen64 = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real_fopen64 ? real_fopen64(path, mode) : nullptr;
}

int close(int fd) {
    // The camera is forgotten while the descriptor is still open. After the real close another
    // thread could be given the same number, and forgetting then would hit the wrong file.
    // forgetCamera does not close, so control goes on to libc's close.
    if (test_camera::isCameraDescriptor(fd)) test_camera::forgetCamera(fd);
    REAL(close, CloseCall);
    return real_close(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    // The argument is taken as a pointer whatever the request, and handed on unchanged to the
    // camera or to libc.
    void* argument = va_arg(args, void*);
    va_end(args);
    if (test_camera::isCameraDescriptor(fd)) return test_camera::cameraIoctl(fd, request, argument);
    REAL(ioctl, IoctlCall);
    return real_ioctl(fd, request, argument);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
    // Anonymous mappings usually pass -1 as the descriptor and skip the camera lookup.
    if (fd >= 0 && test_camera::isCameraDescriptor(fd)) {
        // The descriptor the program holds is an eventfd, which cannot be mapped, so the
        // descriptor backing the buffers takes its place. The offset both selects the buffer and
        // is the position mapped, so it must mean the same in that backing.
        int memory = test_camera::bufferMemory(fd, offset, length);
        if (memory < 0) return MAP_FAILED;
        return test_camera::real::mmap(address, length, protection, flags, memory, offset);
    }
    return test_camera::real::mmap(address, length, protection, flags, fd, offset);
}

// Forwarding to the hook relies on off_t being 64 bits wide, so that no part of the offset is
// lost.
void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
    return mmap(address, length, protection, flags, fd, offset);
}

int stat(const char* path, struct stat* info) noexcept {
    if (answersFor(AT_FDCWD, path, true, info)) return 0;
    REAL(stat, StatCall);
    return real_stat(path, info);
}

// The casts here and in the other 64 variants rely on struct stat and struct stat64 having the
// same layout, as they do on 64-bit glibc.
int stat64(const char* path, struct stat64* info) noexcept {
    if (answersFor(AT_FDCWD, path, true, reinterpret_cast<struct stat*>(info))) return 0;
    REAL(stat64, StatCall);
    return real_stat64(path, reinterpret_cast<struct stat*>(info));
}

// Passing false keeps links unfollowed: a link to a camera is reported by libc as a link, while
// the camera's own path is answered as a device.
int lstat(const char* path, struct stat* info) noexcept {
    if (answersFor(AT_FDCWD, path, false, info)) return 0;
    REAL(lstat, StatCall);
    return real_lstat(path, info);
}

int lstat64(const char* path, struct stat64* info) noexcept {
    if (answersFor(AT_FDCWD, path, false, reinterpret_cast<struct stat*>(info))) return 0;
    REAL(lstat64, StatCall);
    return real_lstat64(path, reinterpret_cast<struct stat*>(info));
}

int fstat(int fd, struct stat* info) noexcept {
    if (answersForDescriptor(fd, info)) return 0;
    REAL(fstat, FstatCall);
    return real_fstat(fd, info);
}

int fstat64(int fd, struct stat64* info) noexcept {
    if (answersForDescriptor(fd, reinterpret_cast<struct stat*>(info))) return 0;
    REAL(fstat64, FstatCall);
    return real_fstat64(fd, reinterpret_cast<struct stat*>(info));
}

int fstatat(int at, const char* path, struct stat* info, int flags) noexcept {
    // With AT_EMPTY_PATH and an empty path the question is about the descriptor at itself, so it
    // is looked up among the open cameras and not resolved as a path. A descriptor that is no
    // camera's goes on to libc.
    if (asksDescriptor(path, flags)) {
        if (answersForDescriptor(at, info)) return 0;
    } else if (answersFor(at, path, !(flags & AT_SYMLINK_NOFOLLOW), info)) {
        return 0;
    }
    REAL(fstatat, FstatatCall);
    return real_fstatat(at, path, info, flags);
}

// Goes through the hook above, so cameras are handled there and other files reach libc's fstatat.
int fstatat64(int at, const char* path, struct stat64* info, int flags) noexcept {
    return fstatat(at, path, reinterpret_cast<struct stat*>(info), flags);
}

int statx(int at, const char* path, int flags, unsigned mask, struct statx* out) noexcept {
    struct stat info;
    // A camera is described in a struct stat first and then converted. The caller's mask is not
    // consulted, so a camera's answer fills the basic set whichever fields were asked for.
    bool ours = asksDescriptor(path, flags) ? answersForDescriptor(at, &info)
                                                          : answersFor(at, path, !(flags & AT_SYMLINK_NOFOLLOW), &info);
    if (ours) {
        fillStatx(info, out);
        return 0;
    }
    REAL(statx, StatxCall);
    return real_statx(at, path, flags, mask, out);
}

// The names programs built against glibc before 2.33 call.
int __xstat(int version, const char* path, struct stat* info) {
    // The version tells libc which struct layout the caller expects. It is passed on for other
    // files but plays no part in a camera's answer, which is written in the current layout.
    if (answersFor(AT_FDCWD, path, true, info)) return 0;
    REAL(__xstat, XstatCall);
    return real___xstat(version, path, info);
}

int __xstat64(int version, const char* path, struct stat64* info) {
    if (answersFor(AT_FDCWD, path, true, reinterpret_cast<struct stat*>(info))) return 0;
    REAL(__xstat64, XstatCall);
    return real___xstat64(version, path, reinterpret_cast<struct stat*>(info));
}

int __lxstat(int version, const char* path, struct stat* info) {
    if (answersFor(AT_FDCWD, path, false, info)) return 0;
    REAL(__lxstat, XstatCall);
    return real___lxstat(version, path, info);
}

int __lxstat64(int version, const char* path, struct stat64* info) {
    if (answersFor(AT_FDCWD, path, false, reinterpret_cast<struct stat*>(info))) return 0;
    REAL(__lxstat64, XstatCall);
    return real___lxstat64(version, path, reinterpret_cast<struct stat*>(info));
}

int __fxstat(int version, int fd, struct stat* info) {
    if (answersForDescriptor(fd, info)) return 0;
    REAL(__fxstat, FxstatCall);
    return real___fxstat(version, fd, info);
}

int __fxstat64(int version, int fd, struct stat64* info) {
    if (answersForDescriptor(fd, reinterpret_cast<struct stat*>(info))) return 0;
    REAL(__fxstat64, FxstatCall);
    return real___fxstat64(version, fd, reinterpret_cast<struct stat*>(info));
}

int __fxstatat(int version, int at, const char* path, struct stat* info, int flags) {
    // Links are followed unless the caller sets AT_SYMLINK_NOFOLLOW, so with flags 0 a link to a
    // camera is answered as the device.
    if (answersFor(at, path, !(flags & AT_SYMLINK_NOFOLLOW), info)) return 0;
    REAL(__fxstatat, FxstatatCall);
    return real___fxstatat(version, at, path, info, flags);
}

int __fxstatat64(int version, int at, const char* path, struct stat64* info, int flags) {
    if (answersFor(at, path, !(flags & AT_SYMLINK_NOFOLLOW), reinterpret_cast<struct stat*>(info))) return 0;
    REAL(__fxstatat64, FxstatatCall);
    return real___fxstatat64(version, at, path, reinterpret_cast<struct stat*>(info), flags);
}

}  // extern "C"
