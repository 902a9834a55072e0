#include "core/documents/FrameMapLink.h"

#include "core/base/AtomicFile.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <filesystem>

namespace velmira {

namespace {

std::size_t linkedCount(const StoredByteMap& map)
{
    // The smallest count wins: 10 frame records with 7 map rows link at most 7, and the remaining
    // frames have no stored row.
    return std::min({map.frameRecords, map.rows.size(), FrameTableRows});
}

RowAttributes noneRow()
{
    RowAttributes row;
    for (std::string_view attribute : ByteAttributes)
        row.emplace_back(std::string(attribute), std::to_string(NoImageByte));
    return row;
}

Result<std::vector<RowAttributes>> readMapRows(const std::string& mapPath)
{
    auto document = openRowDocument(mapPath, std::nullopt);
    if (!document)
        return std::unexpected(document.error());
    std::vector<RowAttributes> rows;
    for (XmlElement row : document->rows) {
        RowAttributes attributes;
        for (const XmlAttribute& attribute : row.attributes())
            attributes.emplace_back(attribute.name, attribute.value);
        rows.push_back(std::move(attributes));
    }
    return rows;
}

} // namespace

Result<StoredByteMap> loadLinkedByteMap(const std::string& mapPath, LoadedFrameTable& loaded)
{
    StoredByteMap map;
    map.frameRecords = loaded.recordCount;
    auto identity = currentIdentity(mapPath);
    if (!identity)
        return std::unexpected(identity.error());
    map.mapRead = *identity;
    auto rows = readMapRows(mapPath);
    if (!rows)
        return std::unexpected(rows.error());
    map.rows = std::move(*rows);
    map.framesRead = loaded.identity;
    loaded.table.linkMapRows(linkedCount(map));
    return map;
}

bool linksAsLoaded(const FrameTable& table, const StoredByteMap& map)
{
    const std::size_t linked = linkedCount(map);
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        // Rows past the linked count must still carry NoMapRow, so a link that moved down into an
        // empty row is noticed too.
        if (table.mapRow(row) != (row < linked ? row : NoMapRow))
            return false;
    }
    return true;
}

std::vector<RowAttributes> linkedMapRows(const FrameTable& table, const StoredByteMap& map)
{
    std::vector<RowAttributes> rows;
    const std::size_t frames = table.frameRowCount();
    for (std::size_t row = 0; row < frames; ++row) {
        const std::size_t stored = table.mapRow(row);
        // An index outside the stored rows means the frame has none, and a filler row keeps later
        // frames at their matching positions.
        rows.push_back(stored < map.rows.size() ? map.rows[stored] : noneRow());
    }
    if (linksAsLoaded(table, map)) {
        // With 3 frame records and 5 stored rows, indexes 3 and 4 are appended. With fewer rows
        // than records the loop does nothing.
        for (std::size_t extra = map.frameRecords; extra < map.rows.size(); ++extra)
            rows.push_back(map.rows[extra]);
    }
    return rows;
}

namespace {

// Saves under the lock of the documents' folder. Another program (an auto-map, a
// byte-map editor) may have saved the map since it was read: while every frame
// had its row then and has one now (or the row count is the same), the frames'
// links are laid over the map as it is now, and a map the links leave as it is
// is not written at all. Otherwise the pair of this table is written as read.
Status savePairLocked(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                      const std::string& mapPath, const std::vector<FileContent>& alongside)
{
    auto frames = frameDocumentBytes(table);
    if (!frames)
        return std::unexpected(frames.error());
    // A crash between the renames of an earlier pair save leaves the map of that save to be put in place first.
    if (auto finished = completeInterruptedSave(framePath); !finished)
        return finished;
    // The table would drop what another program added to the frames, or bring back what it removed.
    if (map.framesRead) {
        auto now = currentIdentity(framePath);
        if (!now)
            return std::unexpected(now.error());
        if (*now != *map.framesRead)
            return fail("Cannot save " + framePath + ": " + fileNameOf(framePath) +
                        " was saved by another program after this window read it; close the window and open it "
                        "again to see what it holds now");
    }
    auto mapNow = currentIdentity(mapPath);
    if (!mapNow)
        return std::unexpected(mapNow.error());
    auto current = readMapRows(mapPath);
    if (!current)
        return std::unexpected(current.error());

    StoredByteMap base = map;
    const bool savedMeanwhile = map.mapRead && *mapNow != *map.mapRead;
    const bool everyFrameHadARow = map.rows.size() >= map.frameRecords && current->size() >= map.frameRecords;
    if (savedMeanwhile && (current->size() == map.rows.size() || everyFrameHadARow))
        base.rows = *current;
    std::vector<RowAttributes> rows = linkedMapRows(table, base);

    std::vector<FileContent> files{{framePath, *frames}};
    std::string mapBytes; // FileContent only refers to the bytes
    if (rows != *current) {
        mapBytes = renderRowDocument(table.side().mapRoot, std::nullopt, rows);
        files.push_back({mapPath, mapBytes});
    }
    files.insert(files.end(), alongside.begin(), alongside.end());
    return saveFilesAtomically(files);
}

} // namespace

Status saveFramesWithMap(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                         const std::string& mapPath)
{
    auto lock = FolderLock::acquire(std::filesystem::path(framePath).parent_path());
    if (!lock)
        return fail("Cannot save " + framePath + ": " + lock.error().message());
    return savePairLocked(table, framePath, map, mapPath, {});
}

Status saveFramesWithMap(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                         const std::string& mapPath, const FolderLock&, const std::vector<FileContent>& alongside)
{
    return savePairLocked(table, framePath, map, mapPath, alongside);
}

} // namespace velmira
