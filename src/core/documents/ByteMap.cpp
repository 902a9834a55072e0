/*
 * Builds one side's editing state from its three documents, checks typed positions against the
 * image size, looks for image bytes used twice and writes the map back. Frame lines, mnemonics and
 * entries are parallel vectors joined by index alone, so a change that adds or drops a frame must
 * touch all three. openByteMap() feeds both the editor, which can end in saveByteMapAsRead(), and
 * the report made by checkByteMap() and checkByteMapDocument(). The guarded save needs a state
 * filled by openByteMap(), because it compares the file identities recorded there with those on
 * disk.
 */
#include "core/documents/ByteMap.h"

#include "core/base/AtomicFile.h"
#include "core/base/FolderLock.h"
#include "core/base/Text.h"
#include "core/base/TextToInt.h"
#include "core/base/Workspace.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace velmira {

namespace {

constexpr std::int32_t PositionLimit = NoImageByte; // 65535 is none, so 65534 is the last storable byte

Warning rowCountWarning(const ByteMapPaths& paths, std::size_t rows, std::size_t frames)
{
    return {.file = fileNameOf(paths.map),
            .text = std::to_string(rows) + " rows for " + std::to_string(frames) + " frames of " +
                    fileNameOf(paths.frames) + "; rows are matched to frames by position"};
}

} // namespace

ByteMapPaths byteMapPaths(const std::string& projectDir, const ProjectSide& side)
{
    return {joinPath(projectDir, CommunicationFileName), joinPath(projectDir, side.frameFileName),
            joinPath(projectDir, side.mapFileName)};
}

namespace {

// The documents whose identities an editor's state keeps, each with its identity as read.
std::array<std::pair<const std::string*, std::optional<FileIdentity>*>, 2> readDocuments(const ByteMapPaths& paths,
                                                                                         ByteMapState& state)
{
    // The pairs point into `paths` and `state`, so the array must not outlive either.
    // openByteMap() writes through the second pointer; saveByteMapAsRead() only compares with it.
    return {{{&paths.frames, &state.framesRead}, {&paths.map, &state.mapRead}}};
}

} // namespace

Result<ByteMapState> openByteMap(const ByteMapPaths& paths, const ProjectSide& side)
{
    ByteMapState state;
    // Taken before the documents are read, so a save in between is taken for a change, never missed.
    for (auto [path, read] : readDocuments(paths, state)) {
        // Two layers: a failed result stops the opening, while an empty identity inside a good
        // result stands for a document that does not exist and is stored as such.
        auto identity = currentIdentity(*path);
        if (!identity)
            return std::unexpected(identity.error());
        *read = *identity;
    }
    auto bound = readNumByteMax(paths.communication, side);
    if (!bound)
        return std::unexpected(bound.error());
    state.imageSize = *bound;
    auto pollByte = readPollByte(paths.communication, side);
    if (!pollByte)
        return std::unexpected(pollByte.error());
    state.pollByte = *pollByte;

    auto frames = readMappedFrames(paths.frames, side);
    if (!frames)
        return std::unexpected(frames.error());
    state.lines.reserve(frames->size());
    state.mnemonics.reserve(frames->size());
    state.entries.reserve(frames->size());
    for (MappedFrame& frame : *frames) {
        state.lines.push_back(std::move(frame.cobId));
        state.mnemonics.push_back(std::move(frame.mnemonic));
        state.entries.push_back(frame.info);
    }

    // Must follow the loop above: the Dim each entry got from the frame document decides how many
    // Bn attributes are read from its row.
    if (auto read = readByteMap(paths.map, state.entries); !read)
        return std::unexpected(read.error());
    return state;
}

std::int32_t entryBound(std::int32_t numByteMax)
{
    // A size of 500 gives 500, so 499 is the highest entry. A size of 70000 gives 65535, so 65534
    // is the highest, and a typed number can neither turn into NoImageByte nor lose bits in the
    // 16-bit cast.
    return std::min(numByteMax, PositionLimit);
}

Result<std::uint16_t> commitByteEntry(std::string_view text, int n, std::int32_t numByteMax)
{
    const std::string_view entry = trimBlanksAndControls(text);
    if (entry.empty() || equalsIgnoringAsciiCase(entry, "none"))
        return NoImageByte;
    const std::int32_t bound = entryBound(numByteMax);
    // Text that is no number falls back to -1 and so fails the same range test as a negative
    // number.
    const std::int32_t value = textToInt(entry, -1);
    // With a bound of 0 or less every number is refused and only none remains possible. The
    // message widens the bound before subtracting 1, so the lowest 32-bit value cannot overflow.
    if (value < 0 || value >= bound)
        return fail("Error Byte " + std::to_string(n) + "!! Value have to be between 0 to " +
                    std::to_string(static_cast<std::int64_t>(bound) - 1) + " or none. ");
    return static_cast<std::uint16_t>(value);
}

std::string positionText(std::uint16_t position)
{
    return position == NoImageByte ? std::string("none") : std::to_string(position);
}

Status findByteCollision(const std::vector<std::string>& lines, const std::vector<ByteMapEntry>& entries)
{
    // Frame index 0 is a real owner, so an unused slot needs a value no index reaches.
    constexpr std::size_t Free = static_cast<std::size_t>(-1);
    // Entries without a line, or lines without an entry, are left out, which keeps lines[k] valid
    // in the message.
    const std::size_t count = std::min(lines.size(), entries.size());
    // Indexed by stored position up to the highest in use, so hand-edited numbers beyond the image are
    // checked too, without clearing a table for every 16-bit position.
    std::size_t highest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        for (const std::uint16_t v : entries[k].positions) {
            if (v != NoImageByte)
                highest = std::max<std::size_t>(highest, v);
        }
    }
    // When every byte is none, `highest` stays 0 and the tables hold a single slot that is never
    // looked up.
    std::vector<std::size_t> firstFrame(highest + 1, Free);
    std::vector<int> firstByte(highest + 1, 0);

    for (std::size_t k = 0; k < count; ++k) {
        for (int n = 1; n <= 8; ++n) {
            const std::uint16_t v = entries[k].positions[static_cast<std::size_t>(n - 1)];
            // Any number of bytes may be none, and the tables may have no slot for 65535, so this
            // skip must come before the lookup.
            if (v == NoImageByte)
                continue;
            // The later use is the one named first, and the one an editor points at.
            if (firstFrame[v] != Free)
                return fail(Error{.row = k + 1,
                                  .attribute = std::string(byteAttribute(n)),
                                  .text = "Error!! The Byte " + std::to_string(v) + " is used in COB ID " + lines[k] +
                                          " in Byte " + std::to_string(n) + " and in COB ID " + lines[firstFrame[v]] +
                                          " in Byte " + std::to_string(firstByte[v]) + " ",
                                  .rowInText = true});
            // If frame 0 byte 1 and frame 2 byte 3 both hold 12, slot 12 records frame 0 and byte
            // 1 here; at k = 2, n = 3 the slot is taken and the error names row 3 first, then
            // frame 0.
            firstFrame[v] = k;
            firstByte[v] = n;
        }
    }
    return {};
}

Status saveByteMap(const std::string& mapPath, const ProjectSide& side, const std::vector<ByteMapEntry>& entries)
{
    // Takes no state, so a newer map on disk goes unnoticed here; saveByteMapAsRead() is the one
    // that compares.
    return saveFileLocked(mapPath, renderByteMap(side, entries));
}

Status saveByteMapAsRead(const ByteMapPaths& paths, const ProjectSide& side, ByteMapState& state)
{
    // Held until the function returns, so comparing, writing and taking the new identity form one
    // step for every program that takes this lock.
    auto lock = FolderLock::acquire(std::filesystem::path(paths.map).parent_path());
    if (!lock)
        return fail("Cannot save " + paths.map + ": " + lock.error().message());
    for (auto [path, read] : readDocuments(paths, state)) {
        auto now = currentIdentity(*path);
        if (!now)
            return std::unexpected(now.error());
        // Both sides are optional, so a document that appeared or vanished since the reading
        // counts as changed too.
        if (*now != *read)
            return fail("Cannot save " + paths.map + ": " + fileNameOf(*path) +
                        " was saved by another program after this window read it; close the window and open it "
                        "again to see what it holds now");
    }
    if (auto saved = saveFileAtomically(paths.map, renderByteMap(side, state.entries)); !saved)
        return saved;
    auto saved = currentIdentity(paths.map);
    if (!saved)
        return std::unexpected(saved.error());
    // Without this the next save from the same editor would take its own write for another
    // program's. framesRead stays, since the frame document was not written.
    state.mapRead = *saved;
    return {};
}

Result<std::vector<Warning>> checkByteMap(const ByteMapPaths& paths, const ProjectSide& side)
{
    auto state = openByteMap(paths, side);
    if (!state)
        return std::unexpected(state.error());
    // A collision ends the check before any warning is gathered, so the caller gets either the
    // error or the warnings.
    if (side.refusesCollisions) {
        if (auto checked = findByteCollision(state->lines, state->entries); !checked)
            return std::unexpected(checked.error());
    }

    std::vector<Warning> warnings;
    auto present = documentExists(paths.map);
    if (!present)
        return std::unexpected(present.error());
    // A missing map means every byte is none; going on would count 0 rows and warn about a
    // mismatch.
    if (!*present)
        return warnings;
    const std::string mapFile = fileNameOf(paths.map);
    auto rows = countByteMapRows(paths.map);
    if (!rows && state->entries.empty()) {
        // Without frames the editor never reads the map, and its OK writes an empty one over it.
        warnings.push_back({.file = mapFile,
                            .text = "the file is unreadable (" + rows.error().messageUnder(mapFile) +
                                    ") and will be replaced by an empty map at the next OK"});
        return warnings;
    }
    if (!rows)
        return std::unexpected(rows.error());

    // With 3 rows for 5 frames only the first 3 are looked at, so a reported row exists in the
    // map; the last 2 entries hold none anyway.
    const std::size_t read = std::min(*rows, state->entries.size());
    for (std::size_t k = 0; k < read; ++k) {
        const ByteMapEntry& entry = state->entries[k];
        for (int n = 1; n <= 8; ++n) {
            const std::uint16_t v = entry.positions[static_cast<std::size_t>(n - 1)];
            // For an image size of 500, position 499 passes and 500 is warned about.
            if (v != NoImageByte && static_cast<std::int32_t>(v) >= state->imageSize)
                warnings.push_back({.file = mapFile,
                                    .row = k + 1,
                                    .attribute = std::string(byteAttribute(n)),
                                    .text = std::string(byteAttribute(n)) + " " + std::to_string(v) +
                                            " is at or above the image size " + std::to_string(state->imageSize) +
                                            " set by " + std::string(side.sizeElement())});
        }
    }
    if (*rows != state->entries.size())
        warnings.push_back(rowCountWarning(paths, *rows, state->entries.size()));
    return warnings;
}

std::vector<CheckLine> checkByteMapDocument(const std::string& projectDir, const ProjectSide& side)
{
    const std::string file(side.mapFileName);
    // The report names the map file itself; messages about the other documents keep their own name.
    auto checked = checkByteMap(byteMapPaths(projectDir, side), side);
    if (!checked)
        return {{file, checked.error().messageUnder(file), true, false}};
    // The third value marks a failure, the fourth a warning. The "ok" line stays first even when
    // warnings follow.
    std::vector<CheckLine> lines{{file, "ok", false, false}};
    for (const Warning& warning : *checked)
        lines.push_back({file, warning.messageUnder(file), false, true});
    return lines;
}

} // namespace velmira
