// How often a file is opened, as the kernel sees it: for the tests of what is
// kept open between captures and what is opened again.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace clips {

class FileOpens {
public:
    explicit FileOpens(const std::filesystem::path& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, file.c_str(), IN_OPEN);
    }
    ~FileOpens() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    bool watching() const { return fd_ >= 0; }
    // The opens since the last call.
    int taken() {
        int opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event)) +
                                               reinterpret_cast<const inotify_event*>(events + at)->len)
                opens += (reinterpret_cast<const inotify_event*>(events + at)->mask & IN_OPEN) != 0;
        return opens;
    }

private:
    int fd_;
};

}  // namespace clips
