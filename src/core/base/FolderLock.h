// An advisory lock on a folder, held by programs that write into it.
//
// Two programs saving into one folder at once would each clear the other's
// temporary files, and two writing one pair of images could leave a pair from
// different saves. Whoever writes there holds this lock, taken with flock()
// on the folder itself, so it needs no file of its own, works in a read-only
// folder and is shared by every path that leads to the same folder. The lock
// is released when the object is destroyed, or by the system when the
// program ends. A program that cannot take it within a bounded time gives up
// with an error naming the folder.
#pragma once

#include "core/base/Error.h"

#include <chrono>
#include <filesystem>

namespace velmira {

class FolderLock
{
public:
    // Waits up to lockTimeout() for the lock on `folder`.
    static Result<FolderLock> acquire(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// How long acquire() waits for another program; 10 seconds unless changed.
std::chrono::milliseconds lockTimeout();

// Test seam: changes the wait of acquire().
void setLockTimeout(std::chrono::milliseconds timeout);

} // namespace velmira
