// Writing what a command produces (tags, a table, a picture) to the path the
// user names, whatever stands there.
//
// "-" is the standard output. A path that leads to the program's own standard
// output or error (/dev/stdout, /dev/fd/1, the file the shell redirected it
// to) is written through that descriptor. A character device (/dev/null, a
// terminal) or a named pipe is written straight into: replacing it would
// destroy the device or leave the pipe's reader waiting. A regular file, or a
// path where nothing stands yet, is saved atomically (AtomicFile.h); a
// symbolic link is followed to the file it ends at, which is then saved
// atomically, so the link stays. A folder, a socket or a block device is
// refused. Errors name the path and the reason, a failed write too (a full
// disk, /dev/full).
#pragma once

#include "core/base/Error.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The name that stands for the standard output wherever a file is written.
inline constexpr std::string_view StandardOutputName = "-";

// Whether writing to `path` writes to the standard output: "-", or a path that
// leads to the very file, pipe or terminal the standard output is.
bool writesToStandardOutput(const std::filesystem::path& path);

Status writeOutputFile(const std::filesystem::path& path, std::string_view bytes);

// The same destinations written a piece at a time, for an output too large to
// build in memory first (a simulation's tables). Pieces are gathered in a
// buffer of a few KiB; a regular file is saved atomically at commit(), so an
// output dropped without commit() (an error, a cancel) leaves the old file.
// A device or pipe receives the pieces as the buffer fills.
class OutputStream
{
public:
    static Result<OutputStream> open(const std::filesystem::path& path);

    OutputStream(OutputStream&& other) noexcept;
    OutputStream& operator=(OutputStream&& other) noexcept;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream();

    Status write(std::string_view bytes);
    Status commit();

private:
    struct Destination;
    explicit OutputStream(std::unique_ptr<Destination> destination);
    Status flush();

    std::unique_ptr<Destination> m_destination;
    std::string m_buffer;
};

} // namespace velmira
