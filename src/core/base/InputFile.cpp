/*
 * Opens input files and reads them through one descriptor that an InputFile owns. open() settles
 * the kind, size and identity of the file, and read() and readAt() then ask for no byte past that
 * size. Both use pread() at explicit offsets, so they share no file position and may be called in
 * any order. readLines() and readInputFile() are built on them, while inputExists() and
 * currentIdentity() look at what stands at a path now.
 */
#include "core/base/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmira {

namespace {

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

} // namespace

std::string cannotRead(const std::filesystem::path& path, std::string_view reason)
{
    return "cannot read " + path.string() + ": " + std::string(reason);
}

InputFile::InputFile(std::filesystem::path path, int fd, std::size_t size, const FileIdentity& identity)
    : m_path(std::move(path)), m_fd(fd), m_size(size), m_identity(identity)
{
}

// The source gives up its descriptor and keeps -1, so its destructor closes nothing and the file
// is closed once.
InputFile::InputFile(InputFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size),
      m_identity(other.m_identity)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    // Self-assignment must be skipped, as the close below would shut the descriptor that is about
    // to be kept.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_identity = other.m_identity;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<InputFile> InputFile::open(const std::filesystem::path& path)
{
    // Looking first spares opening devices at all; the descriptor is examined
    // again, since the path may change in between.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return fail(cannotRead(path, std::strerror(errno)));
    // stat() follows links, so a link to a regular file passes and a link to a device is refused.
    if (!S_ISREG(info.st_mode))
        return fail(cannotRead(path, kindOf(info.st_mode)));

    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(cannotRead(path, std::strerror(errno)));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Two failures meet here. When fstat() fails, info still describes the regular file stat()
        // saw, so errno gives the reason; otherwise the path now leads to another kind, which is
        // named. The text is built before close(), which may change errno.
        const std::string reason = S_ISREG(info.st_mode) ? std::strerror(errno) : kindOf(info.st_mode);
        ::close(fd);
        return fail(cannotRead(path, reason));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Each time is joined into one count of nanoseconds: 2 s and 5 ns become 2000000005.
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                                static_cast<std::uint64_t>(info.st_size),
                                info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                                info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
    return InputFile(path, fd, static_cast<std::size_t>(info.st_size), identity);
}

Status InputFile::read(std::span<char> buffer)
{
    std::size_t done = 0;
    const std::size_t wanted = std::min(buffer.size(), m_size);
    // pread() may return fewer bytes than asked, so the loop goes on behind those already in
    // place: after 4096 of 10000 it asks for 5904 at offset 4096.
    while (done < wanted) {
        const ssize_t got = ::pread(m_fd, buffer.data() + done, wanted - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(cannotRead(m_path, std::strerror(errno)));
        }
        if (got == 0)
            return fail(cannotRead(m_path, "it became shorter while it was read"));
        done += static_cast<std::size_t>(got);
    }
    return {};
}

// Returns after the first pread() that succeeds, so the result may be less than asked; a caller
// that wants more goes on from offset plus the result, as readLines() does.
Result<std::size_t> InputFile::readAt(std::size_t offset, std::span<char> buffer)
{
    // This also keeps m_size - offset below from wrapping round, as both are unsigned.
    if (offset >= m_size)
        return 0;
    const std::size_t wanted = std::min(buffer.size(), m_size - offset);
    for (;;) {
        const ssize_t got = ::pread(m_fd, buffer.data(), wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(cannotRead(m_path, std::strerror(errno)));
        if (got == 0 && wanted > 0)
            return fail(cannotRead(m_path, "it became shorter while it was read"));
        return static_cast<std::size_t>(got);
    }
}

Error lineTooLong(const std::string& label, std::size_t number, std::size_t maxLineBytes)
{
    return {
        .file = label, .line = number, .text = "the line is longer than " + std::to_string(maxLineBytes) + " bytes"};
}

Status readLines(InputFile& file, std::size_t maxLineBytes, const std::string& label,
                 const std::function<Status(std::string_view line, std::size_t number)>& onLine)
{
    constexpr std::size_t PieceBytes = 64 * 1024;
    std::vector<char> piece(PieceBytes);
    std::string line; // the part of the current line read so far
    std::size_t number = 1;
    std::size_t offset = 0;
    for (;;) {
        auto got = file.readAt(offset, piece);
        if (!got)
            return std::unexpected(got.error());
        if (*got == 0)
            break;
        offset += *got;
        std::string_view rest(piece.data(), *got);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view part = rest.substr(0, end);
            // Checked before the part is copied, so the kept text stays within maxLineBytes even
            // when no line end comes. The '\n' itself is not counted.
            if (line.size() + part.size() > maxLineBytes)
                return std::unexpected(lineTooLong(label, number, maxLineBytes));
            // The piece ends inside a line, whose start is kept until a later piece brings the
            // rest.
            if (end == std::string_view::npos) {
                line += part;
                break;
            }
            // A line that lies whole in the piece is handed on without a copy.
            Status taken = line.empty() ? onLine(part, number) : onLine(line.append(part), number);
            if (!taken)
                return taken;
            line.clear();
            ++number;
            rest.remove_prefix(end + 1);
        }
    }
    // Only text after the last '\n' is left here, so "a\nb" gives two lines and "a\n" gives one,
    // with no empty line after it.
    if (!line.empty())
        return onLine(line, number);
    return {};
}

Result<std::string> readInputFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    auto file = InputFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    if (file->size() > maxBytes)
        return fail(cannotRead(path, "it holds " + std::to_string(file->size()) + " bytes, more than the " +
                                         std::to_string(maxBytes) + " it may hold"));
    std::string bytes(file->size(), '\0');
    if (auto read = file->read(bytes); !read)
        return std::unexpected(read.error());
    return bytes;
}

Result<bool> inputExists(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    // lstat() looks at the link itself, so a link to nothing is not taken for an absent file.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return false;
        return fail(cannotRead(path, std::strerror(errno)));
    }
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) {
        // Kept at once, since building the texts below may change errno.
        const int error = errno;
        return fail(cannotRead(path, error == ENOENT ? std::string("it is a link to nothing")
                                                     : "it is a link that cannot be followed: " +
                                                           std::string(std::strerror(error))));
    }
    return true;
}

// Opens the file to get its identity, so anything but a regular file is an error here too, as is a
// file removed between the two steps.
Result<std::optional<FileIdentity>> currentIdentity(const std::filesystem::path& path)
{
    auto present = inputExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return std::optional<FileIdentity>();
    auto file = InputFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    return std::optional<FileIdentity>(file->identity());
}

} // namespace velmira
