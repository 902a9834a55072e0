/*
 * Opens the folder itself and polls a non-blocking flock() on that descriptor until it is granted,
 * fails or the timeout set for the whole process runs out. The descriptor is the lock: moving a
 * FolderLock hands it over, and the destructor closes it, which releases the lock. An m_fd of -1
 * means the object holds nothing.
 */
#include "core/base/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace velmira {

namespace {

std::chrono::milliseconds g_timeout{10000};

constexpr std::chrono::milliseconds PollInterval{20};

} // namespace

std::chrono::milliseconds lockTimeout()
{
    return g_timeout;
}

void setLockTimeout(std::chrono::milliseconds timeout)
{
    g_timeout = timeout;
}

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& folder)
{
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail("Cannot lock " + where.string() + ": " + std::strerror(errno));
    // Owning the descriptor from here on closes it on each error return below.
    FolderLock lock(fd);
    const auto deadline = std::chrono::steady_clock::now() + g_timeout;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return fail("Cannot lock " + where.string() + ": " + std::strerror(errno));
        // Checked after a failed attempt, so even a zero timeout tries the lock once.
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(where.string() + " is being written by another program");
        std::this_thread::sleep_for(PollInterval);
    }
    return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace velmira
