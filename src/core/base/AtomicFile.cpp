#include "core/base/AtomicFile.h"

#include "core/base/FolderLock.h"
#include "core/base/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmira {

namespace {

Storage g_realStorage;
Storage* g_storage = &g_realStorage;

// A journal names a few files; anything larger was not written by a save.
constexpr std::size_t MaxJournalBytes = 64 * 1024;

std::string reason(int error)
{
    return std::strerror(error);
}

std::string describe(const std::filesystem::path& path, int error)
{
    return "Cannot save " + path.string() + ": " + reason(error);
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
    auto folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string temporaryPrefix(const std::filesystem::path& path)
{
    return "." + path.filename().string() + ".tmp-";
}

std::filesystem::path journalOf(const std::filesystem::path& firstPath)
{
    return folderOf(firstPath) / ("." + firstPath.filename().string() + ".pending");
}

// Creates a new temporary file beside the path with the mode the file should
// get; returns its descriptor and name. Errors name `reportAs`.
Result<std::pair<int, std::filesystem::path>> createTemporary(const std::filesystem::path& path,
                                                              const std::filesystem::path& reportAs)
{
    // Renaming over a file needs only the folder's permission: a file the user
    // may not write is refused here, as writing into it would be.
    if (::access(path.c_str(), W_OK) != 0 && errno == EACCES)
        return fail("Cannot save " + reportAs.string() + ": the file is write-protected");
    std::string pattern = (folderOf(path) / (temporaryPrefix(path) + "XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(describe(reportAs, errno));

    // mkostemp creates the file private to its owner: give it the mode of the
    // file it replaces, or the mode a new file would get.
    struct stat old
    {
    };
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    return std::pair{fd, std::filesystem::path(pattern)};
}

// Writes the bytes to a new temporary file beside the path; returns its name.
// Errors name `reportAs`, the file the user asked to save.
Result<std::filesystem::path> writeTemporary(const std::filesystem::path& path, std::string_view bytes,
                                             const std::filesystem::path& reportAs)
{
    auto created = createTemporary(path, reportAs);
    if (!created)
        return std::unexpected(created.error());
    const auto [fd, temporary] = *created;
    if (!writeAllBytes(fd, bytes) || ::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(describe(reportAs, error));
    }
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fail(describe(reportAs, error));
    }
    return temporary;
}

// Temporaries that a crashed save of `path` left beside it: they are never
// renamed once their journal is gone, so they are only litter.
void removeStaleTemporaries(const std::filesystem::path& path)
{
    const std::string prefix = temporaryPrefix(path);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(path), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
            ::unlink(entry.path().c_str());
    }
}

// The journal: for every file the names of its temporary and of its target,
// each ended by a NUL. Names only: a journal never points outside its folder.
std::string journalText(const std::vector<std::filesystem::path>& temporaries, const std::vector<FileContent>& files)
{
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        text += temporaries[i].filename().string();
        text += '\0';
        text += files[i].path.filename().string();
        text += '\0';
    }
    return text;
}

// A journal can name only files of one folder.
bool inOneFolder(const std::vector<FileContent>& files)
{
    for (const auto& file : files) {
        if (folderOf(file.path) != folderOf(files.front().path))
            return false;
    }
    return true;
}

// A journal entry is followed only when it names a temporary of its target in the journal's folder.
bool plausibleEntry(const std::string& temporary, const std::string& target)
{
    const std::string prefix = temporaryPrefix(target);
    return !target.empty() && target.find('/') == std::string::npos && target != "." && target != ".." &&
           temporary.size() == prefix.size() + 6 && temporary.starts_with(prefix) &&
           temporary.find('/') == std::string::npos;
}

Status storeJournal(const std::filesystem::path& journal, std::string_view text, const std::filesystem::path& firstPath)
{
    auto temporary = writeTemporary(journal, text, firstPath);
    if (!temporary)
        return std::unexpected(temporary.error());
    if (::rename(temporary->c_str(), journal.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary->c_str());
        return fail(describe(firstPath, error));
    }
    syncFolder(folderOf(journal));
    return {};
}

} // namespace

Status completeInterruptedSave(const std::filesystem::path& firstPath)
{
    const std::filesystem::path journal = journalOf(firstPath);
    auto present = inputExists(journal);
    if (!present)
        return fail("Cannot save " + firstPath.string() + ": " + present.error().message());
    if (*present) {
        // Anything but a journal this program wrote is refused and left for the user to look at.
        auto text = readInputFile(journal, MaxJournalBytes);
        if (!text)
            return fail("Cannot save " + firstPath.string() + ": " + text.error().message());
        // The journal is stored only once every temporary is complete, so the
        // renames it lists can all be done; those already done are gone.
        std::vector<std::string> names;
        for (std::size_t start = 0; start < text->size();) {
            std::size_t end = text->find('\0', start);
            if (end == std::string::npos)
                break;
            names.push_back(text->substr(start, end - start));
            start = end + 1;
        }
        const std::filesystem::path folder = folderOf(journal);
        for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
            if (!plausibleEntry(names[i], names[i + 1]))
                continue;
            const std::filesystem::path temporary = folder / names[i];
            const std::filesystem::path target = folder / names[i + 1];
            if (::access(temporary.c_str(), F_OK) == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
                return fail(describe(target, errno));
        }
        ::unlink(journal.c_str());
        syncFolder(folderOf(journal));
    }
    removeStaleTemporaries(firstPath);
    removeStaleTemporaries(journal);
    return {};
}

Result<AtomicFileWriter> AtomicFileWriter::create(const std::filesystem::path& path)
{
    auto created = createTemporary(path, path);
    if (!created)
        return std::unexpected(created.error());
    return AtomicFileWriter(path, created->second, created->first);
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, std::filesystem::path temporary, int fd)
    : m_path(std::move(path)), m_temporary(std::move(temporary)), m_fd(fd)
{
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : m_path(std::move(other.m_path)), m_temporary(std::move(other.m_temporary)), m_fd(std::exchange(other.m_fd, -1))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
        m_fd = -1;
    }
}

Status AtomicFileWriter::write(std::string_view bytes)
{
    if (m_fd < 0)
        return fail(describe(m_path, EBADF));
    if (!writeAllBytes(m_fd, bytes)) {
        const int error = errno;
        discard();
        return fail(describe(m_path, error));
    }
    return {};
}

Status AtomicFileWriter::commit()
{
    if (m_fd < 0)
        return fail(describe(m_path, EBADF));
    if (::fsync(m_fd) != 0) {
        const int error = errno;
        discard();
        return fail(describe(m_path, error));
    }
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 || ::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        ::unlink(m_temporary.c_str());
        return fail(describe(m_path, error));
    }
    syncFolder(folderOf(m_path));
    return {};
}

long Storage::write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

void Storage::afterRename(std::size_t) {}

bool writeAllBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const long written = g_storage->write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            // No progress: the disk takes nothing more.
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

Storage& storage()
{
    return *g_storage;
}

void setStorage(Storage* replacement)
{
    g_storage = replacement ? replacement : &g_realStorage;
}

Status saveFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    return saveFilesAtomically({{path, bytes}});
}

Status saveFileLocked(const std::filesystem::path& path, std::string_view bytes)
{
    return saveFilesLocked({{path, bytes}});
}

Status saveFilesLocked(const std::vector<FileContent>& files)
{
    if (files.empty())
        return {};
    auto lock = FolderLock::acquire(folderOf(files.front().path));
    if (!lock)
        return fail("Cannot save " + files.front().path.string() + ": " + lock.error().message());
    return saveFilesAtomically(files);
}

Status completeInterruptedSaves(const std::vector<std::string>& firstPaths)
{
    for (const std::string& path : firstPaths) {
        auto pending = interruptedSavePending(path);
        if (!pending)
            return std::unexpected(pending.error());
        if (!*pending)
            continue;
        auto lock = FolderLock::acquire(folderOf(path));
        if (!lock)
            return fail("Cannot finish the interrupted save of " + path + ": " + lock.error().message());
        if (auto finished = completeInterruptedSave(path); !finished)
            return finished;
    }
    return {};
}

Status overwriteFileLocked(const std::filesystem::path& path, std::string_view bytes)
{
    auto lock = FolderLock::acquire(folderOf(path));
    if (!lock)
        return fail("Cannot save " + path.string() + ": " + lock.error().message());
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(describe(path, errno));
    // The new bytes go over the old ones before the file is cut to their
    // length, so a write that fails part-way never leaves an empty file.
    if (!writeAllBytes(fd, bytes) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        return fail(describe(path, error));
    }
    if (::close(fd) != 0)
        return fail(describe(path, errno));
    return {};
}

Result<bool> interruptedSavePending(const std::filesystem::path& firstPath)
{
    return inputExists(journalOf(firstPath));
}

Status saveFilesAtomically(const std::vector<FileContent>& files)
{
    if (files.empty())
        return {};
    if (auto recovered = completeInterruptedSave(files.front().path); !recovered)
        return recovered;
    for (std::size_t i = 1; i < files.size(); ++i)
        removeStaleTemporaries(files[i].path);

    std::vector<std::filesystem::path> temporaries;
    auto removeTemporaries = [&temporaries] {
        for (const auto& temporary : temporaries)
            ::unlink(temporary.c_str());
    };

    for (const auto& file : files) {
        auto temporary = writeTemporary(file.path, file.bytes, file.path);
        if (!temporary) {
            removeTemporaries();
            return std::unexpected(temporary.error());
        }
        temporaries.push_back(*temporary);
    }

    const std::filesystem::path journal = journalOf(files.front().path);
    const bool grouped = files.size() > 1 && inOneFolder(files);
    if (grouped) {
        if (auto stored = storeJournal(journal, journalText(temporaries, files), files.front().path); !stored) {
            removeTemporaries();
            return stored;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            int error = errno;
            // Files renamed already stay; the rest keep their old content.
            for (std::size_t j = i; j < temporaries.size(); ++j)
                ::unlink(temporaries[j].c_str());
            if (grouped)
                ::unlink(journal.c_str());
            return fail(describe(files[i].path, error));
        }
        if (grouped)
            g_storage->afterRename(i + 1);
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& file : files) {
        if (std::find(folders.begin(), folders.end(), folderOf(file.path)) == folders.end())
            folders.push_back(folderOf(file.path));
    }
    for (const auto& folder : folders)
        syncFolder(folder);
    // The journal's removal need not reach the disk: a journal left by a crash
    // names temporaries that are gone, and the next save just removes it.
    if (grouped)
        ::unlink(journal.c_str());
    return {};
}

std::filesystem::path symbolicLinkTarget(std::filesystem::path path)
{
    std::error_code error;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, error); ++hops) {
        const auto link = std::filesystem::read_symlink(path, error);
        if (error)
            break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

} // namespace velmira
