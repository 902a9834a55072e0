/*
 * Sends output to a standard descriptor, into a device or pipe, or to an atomic save, chosen by
 * what stat() finds at the path. writeOutputFile() does so for bytes that are all in memory;
 * OutputStream::open() makes the same choices in the same order and keeps the outcome in a
 * Destination. From there write() gathers pieces in a buffer, flush() passes them to the
 * destination and commit() finishes. Without commit() the bytes still in the buffer are dropped
 * and an atomic save is not completed.
 */
#include "core/base/OutputFile.h"

#include "core/base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velmira {

namespace {

std::string cannotSave(const std::filesystem::path& path, std::string_view reason)
{
    return "Cannot save " + path.string() + ": " + std::string(reason);
}

// The standard output or error when `info` describes the very file, pipe or
// terminal it is; -1 otherwise. Opening such a path again would start a second
// file position (or replace the file under the shell's redirection).
int standardDescriptorOf(const struct stat& info)
{
    // Standard output comes first: when both descriptors are the same terminal it is the one
    // returned, which writesToStandardOutput() relies on.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open
        {
        };
        if (::fstat(fd, &open) == 0 && open.st_dev == info.st_dev && open.st_ino == info.st_ino)
            return fd;
    }
    return -1;
}

Status writeToDescriptor(int fd, const std::filesystem::path& path, std::string_view bytes)
{
    if (writeAllBytes(fd, bytes))
        return {};
    const std::string reason = std::strerror(errno);
    if (path == StandardOutputName)
        return fail("cannot write output: " + reason);
    return fail(cannotSave(path, reason));
}

// Devices and pipes take the bytes as they come; nothing is replaced.
Status writeInto(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(cannotSave(path, std::strerror(errno)));
    Status written = writeToDescriptor(fd, path, bytes);
    // The close is tried in either case, but its error counts only when the write passed, so the
    // first failure is the one reported.
    if (::close(fd) != 0 && written)
        return fail(cannotSave(path, std::strerror(errno)));
    return written;
}

// The file an atomic save of the regular file `path` replaces: for a link, the
// file it leads to, so that the link stays and leads to the new content.
Result<std::filesystem::path> replacedFileOf(const std::filesystem::path& path)
{
    struct stat entry
    {
    };
    if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        // realpath() allocates the string it returns, so it has to be released with free().
        const std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
        if (!target)
            return fail(cannotSave(path, std::strerror(errno)));
        return std::filesystem::path(target.get());
    }
    return path;
}

std::string kindRefused(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    if (S_ISBLK(mode))
        return "it is a block device, not a file";
    return "it is not a regular file";
}

} // namespace

bool writesToStandardOutput(const std::filesystem::path& path)
{
    if (path == StandardOutputName)
        return true;
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && standardDescriptorOf(info) == STDOUT_FILENO;
}

Status writeOutputFile(const std::filesystem::path& path, std::string_view bytes)
{
    // Tested before stat(), so a file really called - is reached only by another spelling, such as
    // ./-.
    if (path == StandardOutputName)
        return writeToDescriptor(STDOUT_FILENO, path, bytes);

    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) {
        // stat() follows links, so ENOENT is also what a link to a missing file gives. Other
        // failures, such as a folder that may not be searched, end here.
        if (errno != ENOENT)
            return fail(cannotSave(path, std::strerror(errno)));
        return saveFileAtomically(symbolicLinkTarget(path), bytes);
    }
    // Must come before the tests of kind: a regular file the shell redirected output to would
    // otherwise be replaced, while the descriptor went on leading to the old one.
    if (const int fd = standardDescriptorOf(info); fd >= 0)
        return writeToDescriptor(fd, path, bytes);
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))
        return writeInto(path, bytes);
    if (!S_ISREG(info.st_mode))
        return fail(cannotSave(path, kindRefused(info.st_mode)));

    auto target = replacedFileOf(path);
    if (!target)
        return std::unexpected(target.error());
    return saveFileAtomically(*target, bytes);
}

// Where a stream's bytes go: either file is set, for an atomic save, or fd is written to. ownsFd
// is true only for a device or pipe that open() opened itself, so standard output and error are
// not closed here.
struct OutputStream::Destination
{
    std::filesystem::path path;
    int fd = -1;         // a descriptor written straight into
    bool ownsFd = false; // opened here, closed at commit
    std::optional<AtomicFileWriter> file;

    ~Destination()
    {
        if (ownsFd && fd >= 0)
            ::close(fd);
    }
};

namespace {

constexpr std::size_t StreamBufferBytes = 64 * 1024;

} // namespace

Result<OutputStream> OutputStream::open(const std::filesystem::path& path)
{
    auto destination = std::make_unique<Destination>();
    destination->path = path;
    // Gives the destination away, so it may only be called as the last step of open().
    auto atomically = [&](const std::filesystem::path& target) -> Result<OutputStream> {
        auto writer = AtomicFileWriter::create(target);
        if (!writer)
            return std::unexpected(writer.error());
        destination->file.emplace(std::move(*writer));
        return OutputStream(std::move(destination));
    };
    if (path == StandardOutputName) {
        destination->fd = STDOUT_FILENO;
        return OutputStream(std::move(destination));
    }
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return fail(cannotSave(path, std::strerror(errno)));
        return atomically(symbolicLinkTarget(path));
    }
    if (const int fd = standardDescriptorOf(info); fd >= 0) {
        destination->fd = fd;
        return OutputStream(std::move(destination));
    }
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return fail(cannotSave(path, std::strerror(errno)));
        destination->fd = fd;
        destination->ownsFd = true;
        return OutputStream(std::move(destination));
    }
    if (!S_ISREG(info.st_mode))
        return fail(cannotSave(path, kindRefused(info.st_mode)));
    auto target = replacedFileOf(path);
    if (!target)
        return std::unexpected(target.error());
    return atomically(*target);
}

OutputStream::OutputStream(std::unique_ptr<Destination> destination) : m_destination(std::move(destination))
{
    m_buffer.reserve(StreamBufferBytes);
}

// Defaulted here, where Destination is complete, since unique_ptr must be able to delete it. A
// moved-from stream has no destination, which flush() reports as closed.
OutputStream::OutputStream(OutputStream&& other) noexcept = default;
OutputStream& OutputStream::operator=(OutputStream&& other) noexcept = default;
OutputStream::~OutputStream() = default;

Status OutputStream::flush()
{
    if (!m_destination)
        return fail("cannot write output: it is closed");
    Status written = m_destination->file ? m_destination->file->write(m_buffer)
                                         : writeToDescriptor(m_destination->fd, m_destination->path, m_buffer);
    m_buffer.clear();
    return written;
}

Status OutputStream::write(std::string_view bytes)
{
    m_buffer += bytes;
    // The piece is added whole before this test, so the buffer can pass 65536 bytes: 65000 held
    // and 1000 more make 66000, which go out in one flush.
    if (m_buffer.size() >= StreamBufferBytes)
        return flush();
    return {};
}

Status OutputStream::commit()
{
    Status flushed = flush();
    // The stream gives up its destination whether or not the flush passed, so a second commit()
    // gets the closed error, and after a failed flush the atomic save is dropped uncommitted.
    std::unique_ptr<Destination> destination = std::move(m_destination);
    if (!flushed)
        return flushed;
    if (destination->file)
        return destination->file->commit();
    if (destination->ownsFd) {
        // Cleared first, so that the destructor does not close the same number again, which could
        // by then belong to another file.
        destination->ownsFd = false;
        if (::close(destination->fd) != 0)
            return fail(cannotSave(destination->path, std::strerror(errno)));
    }
    return {};
}

} // namespace velmira
