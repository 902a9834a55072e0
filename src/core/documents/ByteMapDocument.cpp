#include "core/documents/ByteMapDocument.h"

#include "core/base/MessageText.h"
#include "core/base/TextToInt.h"
#include "core/base/Workspace.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameDocuments.h"
#include "core/documents/XmlDocument.h"

#include <filesystem>

namespace velmira {

const ByteMapSide SendByteMap{SendFrameFileName, SendFrameList, SendInfoFileName, SendMapRoot,
                              settingRowOf(&CommunicationSettings::outputSize).element};
const ByteMapSide ReceiveByteMap{ReceiveFrameFileName, ReceiveFrameList, ReceiveInfoFileName, ReceiveMapRoot,
                                 settingRowOf(&CommunicationSettings::inputSize).element};

namespace {

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The attributes of data bytes 1 to 8 in a map row.
constexpr std::string_view ByteAttributes[] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"};

} // namespace

Result<std::int32_t> readNumByteMax(const std::string& communicationPath, const ByteMapSide& side)
{
    auto present = documentExists(communicationPath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return DefaultNumByteMax;
    auto document = loadDocument(communicationPath);
    if (!document)
        return std::unexpected(document.error());
    auto text = valueText(documentRoot(**document), side.boundElement);
    if (!text)
        return DefaultNumByteMax;
    return textToInt(*text, DefaultNumByteMax);
}

Result<std::vector<MappedFrame>> readMappedFrames(const std::string& framePath, const ByteMapSide& side)
{
    std::vector<MappedFrame> frames;
    auto present = documentExists(framePath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return frames;
    auto document = loadDocument(framePath);
    if (!document)
        return std::unexpected(document.error());
    const std::string file = fileNameOf(framePath);
    XmlElement list = childElement(documentRoot(**document), side.frameList);
    if (!list)
        return fail(missingElement(file, side.frameList));

    auto records = childElements(list);
    frames.reserve(records.size());
    const XmlName cobIdName(**document, CobIdAttribute);
    const XmlName dimensionName(**document, DimensionAttribute);
    const XmlName mnemonicName(**document, MnemonicAttribute);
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
        if (auto mnemonic = records[k].attribute(mnemonicName))
            frame.mnemonic = *mnemonic;
        frame.info.dimension = static_cast<std::uint8_t>(static_cast<std::uint32_t>(*dimension) & 0xFFu);
        frames.push_back(std::move(frame));
    }
    return frames;
}

Status readByteMap(const std::string& mapPath, std::vector<ByteMapEntry>& entries)
{
    if (entries.empty())
        return {};
    auto present = documentExists(mapPath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return {};
    auto document = loadDocument(mapPath);
    if (!document)
        return std::unexpected(document.error());
    const std::string file = fileNameOf(mapPath);
    auto rows = childElements(documentRoot(**document));
    std::vector<XmlName> names;
    for (std::string_view name : ByteAttributes)
        names.emplace_back(**document, name);
    const std::size_t count = std::min(rows.size(), entries.size());
    for (std::size_t q = 0; q < count; ++q) {
        ByteMapEntry& entry = entries[q];
        for (int n = 1; n <= 8; ++n) {
            auto& position = entry.positions[static_cast<std::size_t>(n - 1)];
            if (!entry.inUse(n)) {
                position = NoImageByte;
                continue;
            }
            const std::string_view name = ByteAttributes[static_cast<std::size_t>(n - 1)];
            auto text = rows[q].attribute(names[static_cast<std::size_t>(n - 1)]);
            if (!text)
                return fail(missingAttribute(file, q, name));
            auto value = textToInt(*text);
            if (!value)
                return fail(attributeNotANumber(file, q, name, *text));
            position = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
        }
    }
    return {};
}

Result<std::size_t> countByteMapRows(const std::string& mapPath)
{
    auto present = documentExists(mapPath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return std::size_t{0};
    auto document = loadDocument(mapPath);
    if (!document)
        return std::unexpected(document.error());
    return childElements(documentRoot(**document)).size();
}

std::string renderByteMap(const ByteMapSide& side, const std::vector<ByteMapEntry>& entries)
{
    std::vector<RowAttributes> rows;
    rows.reserve(entries.size());
    for (const ByteMapEntry& entry : entries) {
        RowAttributes attributes;
        for (int n = 1; n <= 8; ++n)
            attributes.emplace_back("B" + std::to_string(n),
                                    std::to_string(entry.positions[static_cast<std::size_t>(n - 1)]));
        rows.push_back(std::move(attributes));
    }
    return renderRowDocument(side.mapRoot, std::nullopt, rows);
}

} // namespace velmira
