/*
 * Replaces files by writing each new content to a temporary file in the target's own folder,
 * flushing it, and then renaming it over the target. A batch runs in two passes: every temporary
 * is complete before the first rename, so a disk that fills up while writing leaves all targets as
 * they were. The folders are synced last, because the renames are changes to their entries. A
 * failure is returned with the target's path and the system's reason, not the temporary's name.
 */
#include "documents/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmira {

namespace {

// Bytes writeAll may still write before it reports a full disk; empty means no simulated fault.
// Successive files draw on the same budget until setWriteFaultAfterBytes sets it again.
std::optional<std::size_t> g_writeFaultAfter;

std::string reason(int error) { return std::strerror(error); }

std::string describe(const std::filesystem::path& path, int error)
{
    return "Cannot save " + path.string() + ": " + reason(error);
}

// Writes all bytes or sets errno and returns false.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t chunk = bytes.size();
        if (g_writeFaultAfter) {
            if (*g_writeFaultAfter == 0) {
                errno = ENOSPC;
                return false;
            }
            // With 10 bytes left and 25 to write, this pass writes at most 10; once the budget is
            // 0, the next pass fails with ENOSPC and leaves a partial file.
            chunk = std::min(chunk, *g_writeFaultAfter);
        }
        ssize_t written = ::write(fd, bytes.data(), chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (g_writeFaultAfter)
            *g_writeFaultAfter -= static_cast<std::size_t>(written);
        // write may accept fewer bytes than asked, so the loop continues with the remainder.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    // A bare file name has an empty parent, which open would reject; "." names the current folder.
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Writes the bytes to a new temporary file beside the path; returns its name.
Result<std::filesystem::path> writeTemporary(const std::filesystem::path& path, std::string_view bytes)
{
    // The temporary shares the target's folder because rename cannot cross file systems. For a.txt
    // the pattern is .a.txt.tmp-XXXXXX, and mkostemp replaces the X characters in place.
    std::string pattern = (folderOf(path) / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(describe(path, errno));
    std::filesystem::path temporary(pattern);

    // mkostemp creates the file private to its owner; give it the mode a new file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        // Keep errno before the cleanup calls, which may overwrite it.
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(describe(path, error));
    }
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fail(describe(path, error));
    }
    return temporary;
}

} // namespace

void setWriteFaultAfterBytes(std::optional<std::size_t> bytes) { g_writeFaultAfter = bytes; }

Status saveFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    return saveFilesAtomically({{path, bytes}});
}

Status saveFilesAtomically(const std::vector<FileContent>& files)
{
    std::vector<std::filesystem::path> temporaries;
    auto removeTemporaries = [&temporaries] {
        for (const auto& temporary : temporaries)
            ::unlink(temporary.c_str());
    };

    for (const auto& file : files) {
        auto temporary = writeTemporary(file.path, file.bytes);
        if (!temporary) {
            removeTemporaries();
            return std::unexpected(temporary.error());
        }
        temporaries.push_back(*temporary);
    }

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            int error = errno;
            // Files renamed already stay; the rest keep their old content.
            for (std::size_t j = i; j < temporaries.size(); ++j)
                ::unlink(temporaries[j].c_str());
            return fail(describe(files[i].path, error));
        }
    }
    for (const auto& file : files)
        syncFolder(folderOf(file.path));
    return {};
}

} // namespace velmira
