#include "core/documents/FrameMapLink.h"

#include "core/base/AtomicFile.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>

namespace velmira {

namespace {

std::size_t linkedCount(const StoredByteMap& map)
{
    return std::min({map.frameRecords, map.rows.size(), FrameTableRows});
}

RowAttributes noneRow()
{
    RowAttributes row;
    for (std::string_view attribute : ByteAttributes)
        row.emplace_back(std::string(attribute), std::to_string(NoImageByte));
    return row;
}

} // namespace

Result<StoredByteMap> loadLinkedByteMap(const std::string& mapPath, LoadedFrameTable& loaded)
{
    StoredByteMap map;
    map.frameRecords = loaded.recordCount;
    auto document = openRowDocument(mapPath, std::nullopt);
    if (!document)
        return std::unexpected(document.error());
    for (XmlElement row : document->rows) {
        RowAttributes attributes;
        for (const XmlAttribute& attribute : row.attributes())
            attributes.emplace_back(attribute.name, attribute.value);
        map.rows.push_back(std::move(attributes));
    }
    loaded.table.linkMapRows(linkedCount(map));
    return map;
}

bool linksAsLoaded(const FrameTable& table, const StoredByteMap& map)
{
    const std::size_t linked = linkedCount(map);
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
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
        rows.push_back(stored < map.rows.size() ? map.rows[stored] : noneRow());
    }
    if (linksAsLoaded(table, map)) {
        for (std::size_t extra = map.frameRecords; extra < map.rows.size(); ++extra)
            rows.push_back(map.rows[extra]);
    }
    return rows;
}

namespace {

Status savePair(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                const std::string& mapPath, bool locked, const std::vector<FileContent>& alongside = {})
{
    auto frames = frameDocumentBytes(table);
    if (!frames)
        return std::unexpected(frames.error());
    const std::string bytes = renderRowDocument(table.side().mapRoot, std::nullopt, linkedMapRows(table, map));
    std::vector<FileContent> files{{framePath, *frames}, {mapPath, bytes}};
    files.insert(files.end(), alongside.begin(), alongside.end());
    return locked ? saveFilesAtomically(files) : saveFilesLocked(files);
}

} // namespace

Status saveFramesWithMap(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                         const std::string& mapPath)
{
    return savePair(table, framePath, map, mapPath, false);
}

Status saveFramesWithMap(const FrameTable& table, const std::string& framePath, const StoredByteMap& map,
                         const std::string& mapPath, const FolderLock&, const std::vector<FileContent>& alongside)
{
    return savePair(table, framePath, map, mapPath, true, alongside);
}

} // namespace velmira
