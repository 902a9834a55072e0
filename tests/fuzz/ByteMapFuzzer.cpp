// Opening a byte map as the editors and the compiler do, from three documents
// cut from one input: the settings, the frame document and the map document.
// Whatever they hold, reading ends in entries or a message; entries respect
// the frames' lengths, and a map written back reads back the same.
#include "FuzzSupport.h"
#include "documents/ByteMapDocument.h"

namespace {

using velmira::fuzz::require;
using velmira::fuzz::violated;

std::string describe(const velmira::TRecInfo& info)
{
    std::string text = "Dim " + std::to_string(info.Dim) + ":";
    for (auto position : info.PosB)
        text += " " + std::to_string(position);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), 4);
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    const velmira::ByteMapSide& side = (size > 0 && data[size - 1] % 2 != 0) ? velmira::SendByteMap
                                                                               : velmira::ReceiveByteMap;
    std::string parGen = scratch.place("pargen.xml", parts[0]);
    std::string frames = scratch.place(side.frameFileName, parts[1]);
    std::string map = scratch.place(side.mapFileName, parts[2]);

    auto bound = velmira::readNumByteMax(parGen, side);
    if (!bound)
        require(bound.error().message.starts_with("pargen.xml: "), "a settings error names the file",
                bound.error().message);

    auto mapped = velmira::readMappedFrames(frames, side);
    if (!mapped) {
        require(mapped.error().message.starts_with(std::string(side.frameFileName) + ": "),
                "a frame document error names the file", mapped.error().message);
        return 0;
    }
    std::vector<velmira::TRecInfo> entries;
    for (const auto& frame : *mapped)
        entries.push_back(frame.info);
    for (const auto& entry : entries)
        require(entry.PosB == velmira::TRecInfo{}.PosB, "frames start with every byte none", describe(entry));

    auto status = velmira::readByteMap(map, entries);
    if (!status) {
        require(status.error().message.starts_with(std::string(side.mapFileName) + ": "),
                "a map error names the file", status.error().message);
        return 0;
    }
    for (const auto& entry : entries) {
        for (int n = entry.Dim + 1; n <= 8; ++n) {
            require(entry.PosB[static_cast<std::size_t>(n - 1)] == velmira::NoImageByte,
                    "a byte beyond the frame's length is none", describe(entry));
        }
    }

    // Written back and read again, the map gives the same entries and one row per frame.
    std::string rendered = velmira::renderByteMap(side, entries);
    velmira::fuzz::Part written{true, rendered};
    scratch.place(side.mapFileName, written);
    auto writtenRows = velmira::countByteMapRows(map);
    if (!writtenRows)
        violated("a written map can be read", writtenRows.error().message);
    require(*writtenRows == entries.size(), "the written map has one row per frame");
    std::vector<velmira::TRecInfo> again;
    for (const auto& entry : entries)
        again.push_back(velmira::TRecInfo{entry.Dim, {}});
    auto statusAgain = velmira::readByteMap(map, again);
    if (!statusAgain)
        violated("a written map reads back", statusAgain.error().message);
    for (std::size_t q = 0; q < entries.size(); ++q) {
        require(again[q].PosB == entries[q].PosB, "a written map reads back the same",
                "row " + std::to_string(q + 1) + ": " + describe(entries[q]) + " became " + describe(again[q]));
    }
    return 0;
}
