// Opening a byte map as the editors and the compiler do, from three documents
// cut from one input: the settings, the frame document and the map document.
// Whatever they hold, reading ends in entries or a message; entries respect
// the frames' lengths, and a map written back reads back the same.
#include "FuzzSupport.h"
#include "core/documents/ByteMap.h"
#include "core/documents/ByteMapDocument.h"

#include <set>

namespace {

using velmira::fuzz::require;
using velmira::fuzz::violated;

// Lists the position of every byte, also of those beyond the frame's length, so a failed property
// shows the whole entry.
std::string describe(const velmira::ByteMapEntry& info)
{
    std::string text = "Dim " + std::to_string(info.dimension) + ":";
    for (auto position : info.positions)
        text += " " + std::to_string(position);
    return text;
}

// The first image byte used twice, walking frames in order and their bytes 1 to 8.
bool hasCollision(const std::vector<velmira::ByteMapEntry>& entries)
{
    // One set serves all frames, so a position repeated in another frame counts as well as one
    // repeated in the same frame. `NoImageByte` is skipped before the insert, since many bytes may
    // have no position: 4, none, none is fine, while 4, none, 4 collides.
    std::set<std::uint16_t> seen;
    for (const auto& entry : entries) {
        for (auto position : entry.positions) {
            if (position != velmira::NoImageByte && !seen.insert(position).second)
                return true;
        }
    }
    return false;
}

// An entry typed into a byte's edit is refused with a message or accepted within the bound,
// and the text the edit then shows commits to the same position.
void checkEntry(std::string_view text, std::int32_t numByteMax, int n)
{
    // `n` is the number of the byte within its frame, counted from 1.
    auto position = velmira::commitByteEntry(text, n, numByteMax);
    if (!position) {
        require(position.error().message().starts_with("Error Byte "), "a refused entry names its byte",
                position.error().message());
        return;
    }
    // The bound is exclusive: a position equal to `entryBound` is already outside the image.
    require(*position == velmira::NoImageByte || *position < velmira::entryBound(numByteMax),
            "an accepted entry lies within the image", std::string(text));
    auto again = velmira::commitByteEntry(velmira::positionText(*position), n, numByteMax);
    require(again && *again == *position, "the shown text commits to the same position", std::string(text));
}

} // namespace

// The order of the steps matters: the frames give the entries, `readByteMap` fills in their
// positions, the editor's view is compared with them, and only then is the map file overwritten
// with the rendered one. A fourth part, if present, is the text typed into a byte's edit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), 4);
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    // The lowest bit of the last input byte picks the side, so an input ending in '1' (49) takes
    // the sent side. The size is tested first because an empty input has no last byte.
    const velmira::ProjectSide& side =
        (size > 0 && data[size - 1] % 2 != 0) ? velmira::SentSide : velmira::ReceivedSide;
    // An absent part removes the file, so nothing from an earlier input is read in its place.
    std::string communication = scratch.place("pargen.xml", parts[0]);
    std::string frames = scratch.place(side.frameFileName, parts[1]);
    std::string map = scratch.place(side.mapFileName, parts[2]);

    // Unreadable settings do not end the run, because the frames and the map can still be read
    // without them.
    auto bound = velmira::readNumByteMax(communication, side);
    if (!bound)
        require(bound.error().message().starts_with("pargen.xml: "), "a settings error names the file",
                bound.error().message());

    auto mapped = velmira::readMappedFrames(frames, side);
    if (!mapped) {
        require(mapped.error().message().starts_with(std::string(side.frameFileName) + ": "),
                "a frame document error names the file", mapped.error().message());
        return 0;
    }
    std::vector<velmira::ByteMapEntry> entries;
    const std::int32_t numByteMax = bound ? *bound : velmira::DefaultNumByteMax;
    // The byte number stays within 1 to 8: an input of 23 bytes gives 7 + 1 = 8.
    if (parts[3].present)
        checkEntry(parts[3].bytes, numByteMax, static_cast<int>(size % 8) + 1);
    auto opened = velmira::openByteMap({communication, frames, map}, side);
    for (const auto& frame : *mapped)
        entries.push_back(frame.info);
    for (const auto& entry : entries)
        require(entry.positions == velmira::ByteMapEntry{}.positions, "frames start with every byte none",
                describe(entry));

    auto status = velmira::readByteMap(map, entries);
    // The frame document is known to be readable here, so opening may fail only over the map or
    // the settings, and must fail if either does.
    require(opened.has_value() == (status.has_value() && bound.has_value()),
            "the editor opens exactly the maps the reading rules read", opened ? "opened" : opened.error().message());
    if (opened) {
        require(opened->imageSize == *bound, "the editor's bound is the settings' image size");
        // Equal sizes are established first, as the loop below indexes both lists with the same
        // `q`.
        require(opened->lines.size() == entries.size() && opened->entries.size() == entries.size(),
                "one list line and one entry per frame");
        for (std::size_t q = 0; q < entries.size(); ++q) {
            require(opened->entries[q].dimension == entries[q].dimension &&
                        opened->entries[q].positions == entries[q].positions,
                    "the editor shows what the compiler reads", "row " + std::to_string(q + 1));
        }
        auto collision = velmira::failureMessage(velmira::findByteCollision(opened->lines, opened->entries));
        // `hasCollision` works the answer out separately from the entries the map gave, so the
        // editor's search is measured against a second result.
        require(collision.has_value() == hasCollision(entries), "a collision is found exactly when a byte repeats",
                collision.value_or("no collision found"));
        if (collision)
            require(collision->starts_with("Error!! The Byte "), "a collision message names the byte", *collision);
        (void)velmira::checkByteMap({communication, frames, map}, side);
    }
    // A map error ends the run only now, after the editor was seen to refuse the same map.
    if (!status) {
        require(status.error().message().starts_with(std::string(side.mapFileName) + ": "),
                "a map error names the file", status.error().message());
        return 0;
    }
    for (const auto& entry : entries) {
        // With a dimension of 6 this checks bytes 7 and 8, which are held at indexes 6 and 7.
        for (int n = entry.dimension + 1; n <= 8; ++n) {
            require(entry.positions[static_cast<std::size_t>(n - 1)] == velmira::NoImageByte,
                    "a byte beyond the frame's length is none", describe(entry));
        }
    }

    // Written back and read again, the map gives the same entries and one row per frame.
    std::string rendered = velmira::renderByteMap(side, entries);
    // The part only views `rendered`, so that string has to outlive the call to `place`.
    velmira::fuzz::Part written{true, rendered};
    scratch.place(side.mapFileName, written);
    auto writtenRows = velmira::countByteMapRows(map);
    if (!writtenRows)
        violated("a written map can be read", writtenRows.error().message());
    require(*writtenRows == entries.size(), "the written map has one row per frame");
    // Only the dimension is carried over, so the positions compared below have to come from the
    // written document.
    std::vector<velmira::ByteMapEntry> again;
    for (const auto& entry : entries)
        again.push_back(velmira::ByteMapEntry{entry.dimension, {}});
    auto statusAgain = velmira::readByteMap(map, again);
    if (!statusAgain)
        violated("a written map reads back", statusAgain.error().message());
    // `again` got one element per entry, so both lists can be walked with one index.
    for (std::size_t q = 0; q < entries.size(); ++q) {
        require(again[q].positions == entries[q].positions, "a written map reads back the same",
                "row " + std::to_string(q + 1) + ": " + describe(entries[q]) + " became " + describe(again[q]));
    }
    return 0;
}
