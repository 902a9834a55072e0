// A frame table together with its byte map. A map row belongs to its frame by
// position alone, so the frame-table editor reads the side's map document
// along with the frame document, lets every grid row carry the stored map row
// of its frame through row commands, and saves both documents as a pair.
//
// The stored rows are kept as read (attributes and texts unchanged); a frame
// without a stored row gets a row of none. Stored rows beyond the frames of
// the file are kept only while no row command has moved a frame's link.
//
// Errors: reading returns an Error naming the map file; the pair save writes
// both documents or neither and returns the failing file's error.
#pragma once

#include "core/base/AtomicFile.h"
#include "core/base/FolderLock.h"
#include "core/documents/ByteMapDocument.h"
#include "core/documents/FrameTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

struct StoredByteMap
{
    std::vector<RowAttributes> rows; // as stored, in document order
    std::size_t frameRecords = 0;    // records of the frame document when both were read
    // The frame document's identity when it was read (LoadedFrameTable::identity), set by
    // loadLinkedByteMap; the pair save is refused once the document has been saved since.
    std::optional<std::optional<FileIdentity>> framesRead;
    // The map document's identity when it was read, set by loadLinkedByteMap: a map
    // saved by another program since is the one the frames' links are laid over.
    std::optional<std::optional<FileIdentity>> mapRead;
};

// Reads the map document (a missing file has no rows) and links the loaded
// frames to the stored rows of the same position: grid row k carries row k.
Result<StoredByteMap> loadLinkedByteMap(const std::string& mapPath, LoadedFrameTable& loaded);

// True while every grid row carries the stored row it was loaded with.
bool linksAsLoaded(const FrameTable& table, const StoredByteMap& map);

// The map rows to store for the table's frame rows: each frame's own stored
// row or a row of none, then the rows beyond the file's frames when the links
// are as loaded.
std::vector<RowAttributes> linkedMapRows(const FrameTable& table, const StoredByteMap& map);

// Writes the frame document and the map document (with the root of the table's side) as a pair.
// Refused, with nothing written, when the frame document was saved by another
// program since it was read.
Status saveFramesWithMap(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                         const std::string& mapPath);

// The same for a caller that read the documents under the lock of their
// folder and holds it still, so that nobody saves in between. The files of
// `alongside` (in the same folder) are written in the same save: all of them
// and the pair, or none.
Status saveFramesWithMap(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                         const std::string& mapPath, const FolderLock& held,
                         const std::vector<FileContent>& alongside = {});

} // namespace velmira
