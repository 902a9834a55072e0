/*
 * Translates between the XML documents on disk and the byte-map entries held in memory. The
 * settings readers deliver the image size and the poll byte, falling back to a default or to
 * nothing when the file is absent. readMappedFrames creates one entry per frame with its
 * dimension, and readByteMap then fills the positions of those same entries by row number, so it
 * has to run second. renderByteMap goes the other way and produces the document text without
 * writing it.
 */
#include "core/documents/ByteMapDocument.h"

#include "core/base/MessageText.h"
#include "core/base/ProjectFiles.h"
#include "core/base/TextToInt.h"
#include "core/base/Workspace.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameDocuments.h"
#include "core/documents/XmlDocument.h"

namespace velmira {

Result<std::int32_t> readNumByteMax(const std::string& communicationPath, const ProjectSide& side)
{
    auto present = documentExists(communicationPath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return DefaultNumByteMax;
    auto document = loadDocument(communicationPath);
    if (!document)
        return std::unexpected(document.error());
    auto text = valueText(documentRoot(**document), side.sizeElement());
    if (!text)
        return DefaultNumByteMax;
    // The number is passed on without a range check, so zero, negative or very large sizes reach
    // the caller; entryBound in ByteMap.cpp applies the upper limit for typed entries.
    return textToInt(*text, DefaultNumByteMax);
}

Result<std::optional<std::uint16_t>> readPollByte(const std::string& communicationPath, const ProjectSide& side)
{
    // A side without the poll byte answers before the settings file is touched, so a malformed
    // file is not reported from here for that side.
    if (!side.holdsPollByte)
        return std::nullopt;
    auto present = documentExists(communicationPath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return std::nullopt;
    auto document = loadDocument(communicationPath);
    if (!document)
        return std::unexpected(document.error());
    const auto position = compiledCanPollByte(documentRoot(**document));
    // 65535 is excluded along with larger values because, stored in 16 bits, it would read as
    // none.
    if (!position || *position < 0 || *position >= NoImageByte)
        return std::nullopt;
    return static_cast<std::uint16_t>(*position);
}

Result<std::vector<MappedFrame>> readMappedFrames(const std::string& framePath, const ProjectSide& side)
{
    std::vector<MappedFrame> frames;
    auto document = openRowDocument(framePath, side.frameList);
    if (!document)
        return std::unexpected(document.error());
    if (!document->present)
        return frames;
    const std::string file = fileNameOf(framePath);
    const auto& records = document->rows;
    frames.reserve(records.size());
    // The attribute names are built once for this document and reused for each record in the loop.
    const XmlName cobIdName(*document->document, CobIdAttribute);
    const XmlName dimensionName(*document->document, DimensionAttribute);
    const XmlName mnemonicName(*document->document, MnemonicAttribute);
    for (std::size_t k = 0; k < records.size(); ++k) {
        auto cobId = records[k].attribute(cobIdName);
        if (!cobId)
            return fail(missingAttribute(file, k, CobIdAttribute));
        auto dimensionText = records[k].attribute(dimensionName);
        if (!dimensionText)
            return fail(missingAttribute(file, k, DimensionAttribute));
        auto dimension = textToInt(*dimensionText);
        if (!dimension)
            return fail(attributeNotANumber(file, k, DimensionAttribute, *dimensionText));
        MappedFrame frame;
        frame.cobId = *cobId;
        // A missing Mnemonic leaves the text empty, unlike the two attributes above, whose absence
        // ends the reading.
        if (auto mnemonic = records[k].attribute(mnemonicName))
            frame.mnemonic = *mnemonic;
        // Only the low 8 bits count: 8 stays 8, 264 also becomes 8, and 256 becomes 0, which
        // leaves no byte in use. Going through the unsigned type gives negative numbers a defined
        // result, so -1 becomes 255.
        frame.info.dimension = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*dimension) & 0xFFu);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The entries must already carry their dimensions, and their number never changes here. An error
// in a later row leaves the rows before it filled in, so the caller should discard the entries on
// failure.
Status readByteMap(const std::string& mapPath, std::vector<ByteMapEntry>& entries)
{
    if (entries.empty())
        return {};
    auto document = openRowDocument(mapPath, std::nullopt);
    if (!document)
        return std::unexpected(document.error());
    const std::string file = fileNameOf(mapPath);
    const auto& rows = document->rows;
    if (!document->present)
        return {};
    std::vector<XmlName> names;
    for (int n = 1; n <= 8; ++n)
        names.emplace_back(*document->document, byteAttribute(n));
    // Surplus rows are ignored, and entries without a row keep the positions they came with.
    const std::size_t count = std::min(rows.size(), entries.size());
    for (std::size_t q = 0; q < count; ++q) {
        ByteMapEntry& entry = entries[q];
        for (int n = 1; n <= 8; ++n) {
            auto& position = entry.positions[static_cast<std::size_t>(n - 1)];
            // With a dimension of 3, B1 to B3 are read and B4 to B8 become none. Whatever the file
            // holds for those five is not looked at, so a missing or unreadable value there is no
            // error.
            if (!entry.inUse(n)) {
                position = NoImageByte;
                continue;
            }
            const std::string_view name = byteAttribute(n);
            auto text = rows[q].attribute(names[static_cast<std::size_t>(n - 1)]);
            if (!text)
                return fail(missingAttribute(file, q, name));
            auto value = textToInt(*text);
            if (!value)
                return fail(attributeNotANumber(file, q, name, *text));
            // Values wrap to 16 bits: 65536 becomes 0, while 65535 and -1 both become none.
            position = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
        }
    }
    return {};
}

Result<std::size_t> countByteMapRows(const std::string& mapPath)
{
    auto document = openRowDocument(mapPath, std::nullopt);
    if (!document)
        return std::unexpected(document.error());
    return document->rows.size();
}

std::string renderByteMap(const ProjectSide& side, const std::vector<ByteMapEntry>& entries)
{
    std::vector<RowAttributes> rows;
    rows.reserve(entries.size());
    for (const ByteMapEntry& entry : entries) {
        RowAttributes attributes;
        // All eight attributes are written whatever the dimension, so a byte that comes into use
        // later finds its attribute present when the map is read again.
        for (int n = 1; n <= 8; ++n)
            attributes.emplace_back(std::string(byteAttribute(n)),
                                    std::to_string(entry.positions[static_cast<std::size_t>(n - 1)]));
        rows.push_back(std::move(attributes));
    }
    return renderRowDocument(side.mapRoot, std::nullopt, rows);
}

} // namespace velmira
