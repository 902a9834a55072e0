// A storage that fails the way disks and crashes do, for the tests of every
// save. It is installed while a fault is set and removed when none is left.
#pragma once

#include "core/base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <unistd.h>

namespace velmira {

class FaultyStorage final : public Storage
{
public:
    static FaultyStorage& instance()
    {
        static FaultyStorage storage;
        return storage;
    }

    long write(int fd, const void* data, std::size_t size) override
    {
        if (writeBudget) {
            if (*writeBudget == 0) {
                errno = ENOSPC;
                return -1;
            }
            size = std::min(size, *writeBudget);
        }
        const long written = Storage::write(fd, data, size);
        if (written > 0 && writeBudget)
            *writeBudget -= static_cast<std::size_t>(written);
        return written;
    }

    void afterRename(std::size_t renamed) override
    {
        if (crashAfterRenames && renamed == *crashAfterRenames)
            ::_exit(86);
    }

    void update() { setStorage(writeBudget || crashAfterRenames ? this : nullptr); }

    std::optional<std::size_t> writeBudget;
    std::optional<std::size_t> crashAfterRenames;
};

// Every following write fails once this many bytes have been written in
// total, as on a full disk, until reset with std::nullopt.
inline void setWriteFaultAfterBytes(std::optional<std::size_t> bytes)
{
    FaultyStorage::instance().writeBudget = bytes;
    FaultyStorage::instance().update();
}

// Ends the process at once with exit status 86, as a crash would, after this
// many renames of every following group save; std::nullopt stops it.
inline void setCrashAfterRenames(std::optional<std::size_t> renames)
{
    FaultyStorage::instance().crashAfterRenames = renames;
    FaultyStorage::instance().update();
}

} // namespace velmira
