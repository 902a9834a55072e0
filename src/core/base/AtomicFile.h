// Atomic replacement of files on disk.
//
// A file is written to a temporary file in the same folder, flushed to disk
// and only then renamed over the old one, whose mode bits it keeps, so a reader (or a crash) sees the
// old content or the new one, never a half-written file. On failure the
// temporary file is removed, the old file is untouched and the returned error
// names the file and the reason.
#pragma once

#include "core/base/Error.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

Status saveFileAtomically(const std::filesystem::path& path, std::string_view bytes);

struct FileContent
{
    std::filesystem::path path;
    std::string_view bytes;
};

// Writes every file to its temporary first and renames them into place only
// when all of them are complete; nothing is replaced if any write fails.
//
// The renames of several files are not atomic as a group, so when the files
// share one folder a journal naming every temporary and its target is stored
// beside the first file before them. A crash between the renames leaves the
// journal, and the next save with the same first file (or
// completeInterruptedSave) finishes the renames, so the files end up from the
// same save.
Status saveFilesAtomically(const std::vector<FileContent>& files);

// One file saved atomically, its bytes given a piece at a time, for a file
// too large to build in memory first. The pieces go to a temporary file beside
// the path; commit() flushes it and renames it into place. Until then, and
// when the writer is dropped without commit(), the old file stays as it was
// and the temporary is removed.
class AtomicFileWriter
{
public:
    static Result<AtomicFileWriter> create(const std::filesystem::path& path);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) = delete;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    Status write(std::string_view bytes);
    Status commit();

private:
    AtomicFileWriter(std::filesystem::path path, std::filesystem::path temporary, int fd);
    void discard();

    std::filesystem::path m_path;
    std::filesystem::path m_temporary;
    int m_fd = -1;
};

// Finishes a group save of which `firstPath` is the first file, when a crash
// interrupted its renames; does nothing when no journal is left. Temporaries
// of crashed saves of these files are removed.
Status completeInterruptedSave(const std::filesystem::path& firstPath);

// completeInterruptedSave for each of `firstPaths` whose journal is left, under
// the lock of its folder, so that what is read next is from one save. Does not
// take a lock when no journal is left.
Status completeInterruptedSaves(const std::vector<std::string>& firstPaths);

// saveFileAtomically while holding the lock of the file's folder (FolderLock),
// for files another program may save at the same time; fails without saving
// when the lock cannot be taken.
Status saveFileLocked(const std::filesystem::path& path, std::string_view bytes);

// Writes the bytes over an existing file in place, under the lock of its
// folder. Not atomic: only for a file the user may write in a folder where no
// temporary can be created beside it.
Status overwriteFileLocked(const std::filesystem::path& path, std::string_view bytes);

// saveFilesAtomically under the lock of the first file's folder.
Status saveFilesLocked(const std::vector<FileContent>& files);

// Whether the journal of an interrupted group save of which `firstPath` is
// the first file is left, so the files may be from different saves. An
// unreadable journal is an error naming it.
Result<bool> interruptedSavePending(const std::filesystem::path& firstPath);

// The storage as the saves see it: every write of a save goes through it,
// and a group save tells it after each rename, so a test can fill the disk or
// end the process there as a crash would. The real storage writes with the
// system call and does nothing after a rename.
class Storage
{
public:
    virtual ~Storage() = default;
    // As the write system call: the number of bytes written, or -1 with errno set.
    virtual long write(int fd, const void* data, std::size_t size);
    // After the rename of each file of a group save, with the number renamed so far.
    virtual void afterRename(std::size_t renamed);
};

Storage& storage();
// Replaces the real storage; nullptr restores it. The caller keeps ownership.
void setStorage(Storage* replacement);

// Writes all the bytes to the descriptor through storage(), retrying after
// signals; false with errno set when it fails or the disk takes no more.
bool writeAllBytes(int fd, std::string_view bytes);

// The file a chain of symbolic links ends at (or where a dangling chain points),
// so that a save through a link replaces its file and keeps the link. Gives up
// after as many hops as the system would.
std::filesystem::path symbolicLinkTarget(std::filesystem::path path);

} // namespace velmira
