// Reading the files the program takes as input: documents, images, the
// settings file and the journals of interrupted saves.
//
// Such a file may be anything a project folder can hold: a named pipe, a
// device, a link to one, a folder or a huge sparse file. It is opened without
// blocking and examined on the open descriptor before a byte is read: only a
// regular file is accepted, and its size is known before it is read, so the
// caller can refuse a file too large for what it should be. Nothing is ever
// removed or changed. Errors are messages naming the file and the reason
// ("cannot read PATH: ...").
#pragma once

#include "core/base/Error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmira {

// What tells one state of a file from another without reading it: a file
// rewritten or replaced since differs in at least one of these.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

class InputFile
{
public:
    // Opens a regular file for reading; anything else is refused.
    static Result<InputFile> open(const std::filesystem::path& path);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    const std::filesystem::path& path() const { return m_path; }
    // The size the file had when it was opened.
    std::size_t size() const { return m_size; }
    // The file as it was when it was opened.
    const FileIdentity& identity() const { return m_identity; }

    // Reads the file from its start into `buffer`, which must hold size()
    // bytes; a file that shrank meanwhile is an error, bytes it gained are
    // not read.
    Status read(std::span<char> buffer);

    // Reads up to buffer.size() bytes from `offset`, never past size(); the
    // number read, 0 at size(). A file that shrank meanwhile is an error.
    Result<std::size_t> readAt(std::size_t offset, std::span<char> buffer);

private:
    InputFile(std::filesystem::path path, int fd, std::size_t size, const FileIdentity& identity);

    std::filesystem::path m_path;
    int m_fd = -1;
    std::size_t m_size = 0;
    FileIdentity m_identity;
};

// The whole of a regular file of at most `maxBytes` bytes; a larger file is
// refused before it is read.
Result<std::string> readInputFile(const std::filesystem::path& path, std::size_t maxBytes);

// Calls `onLine` with each line of the file in turn (without its '\n') and
// its 1-based number, reading a piece at a time, so memory stays bounded
// whatever the file's size; stops at the first error `onLine` returns. A line
// longer than `maxLineBytes` is an error of `label` naming the line.
Status readLines(InputFile& file, std::size_t maxLineBytes, const std::string& label,
                 const std::function<Status(std::string_view line, std::size_t number)>& onLine);

// The error of a line longer than `maxLineBytes`, as readLines() gives it.
Error lineTooLong(const std::string& label, std::size_t number, std::size_t maxLineBytes);

// Whether something stands at `path`. Only "no such file" means it is absent:
// a link that leads nowhere or in a loop, or a folder that may not be
// searched, is an error naming the file.
Result<bool> inputExists(const std::filesystem::path& path);

// The identity of the file at `path` now, nothing when there is none. Every
// save replaces the file, so another identity means another save.
Result<std::optional<FileIdentity>> currentIdentity(const std::filesystem::path& path);

// "cannot read PATH: " + reason, the form of every error above.
std::string cannotRead(const std::filesystem::path& path, std::string_view reason);

} // namespace velmira
