#pragma once

#include <unistd.h>

// A file descriptor closed when its holder goes.
struct TOwnedFd {
    int fd = -1;
    TOwnedFd() = default;
    explicit TOwnedFd(int f) : fd(f) {}
    TOwnedFd(const TOwnedFd&) = delete;
    TOwnedFd& operator=(const TOwnedFd&) = delete;
    ~TOwnedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool valid() const { return fd >= 0; }
};
