// The rules of the byte-map editors, shared by both sides and by the command line.
//
// openByteMap() builds the whole editing state of one side from the three
// documents on disk (pargen.xml, the frame document, the map document): the
// image size imageSize, one list line and one ByteMapEntry per frame. The
// caller owns the returned state; the dialogs edit it through commitByteEntry()
// and save it with saveByteMap(). findByteCollision() is the check a side that
// refuses collisions runs before saving; checkByteMap() is what the command
// line reports about a stored map.
//
// Nothing here shows anything: every failure is returned as a message ready to
// be shown (Error for faults in the documents, the byte's own message for a
// refused entry, the collision message), and warnings are returned as texts.
#pragma once

#include "core/base/Error.h"
#include "core/base/InputFile.h"
#include "core/documents/ByteMapDocument.h"
#include "core/documents/ProjectCheck.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Where one side's three documents lie.
struct ByteMapPaths
{
    std::string communication; // pargen.xml
    std::string frames;
    std::string map;
};

// The documents of one side of the project in `projectDir`.
ByteMapPaths byteMapPaths(const std::string& projectDir, const ProjectSide& side);

// The editing state of one side: line k of the frame list and entries[k] describe the same frame.
struct ByteMapState
{
    std::int32_t imageSize = DefaultNumByteMax;
    std::optional<std::uint16_t> pollByte; // readPollByte(): the output image's byte of the CAN polls
    std::vector<std::string> lines;
    std::vector<std::string> mnemonics; // the frames' Mnemonic texts, line k for frame k
    std::vector<ByteMapEntry> entries;
    // The frame and map documents as they were when read (nothing: there was none).
    std::optional<FileIdentity> framesRead;
    std::optional<FileIdentity> mapRead;
};

// Reads the bound, the frames and, when there are frames, the stored map.
// A missing document means its default; a malformed one, or a record or row
// the reading rules cannot read, is an error and nothing is returned.
Result<ByteMapState> openByteMap(const ByteMapPaths& paths, const ProjectSide& side);

// The highest byte number an entry may take is one less than this. It is
// imageSize, but never more than 65535, since a stored position has 16 bits
// and 65535 itself means none.
std::int32_t entryBound(std::int32_t numByteMax);

// One entry typed into the edit of data byte n (1 to 8). Blanks and control
// characters around it are ignored; empty or "none" in any letter case gives
// NoImageByte; otherwise a number 0 <= v < entryBound(numByteMax), read by
// the number rule (hexadecimal too). Anything else gives the byte's message.
Result<std::uint16_t> commitByteEntry(std::string_view text, int n, std::int32_t numByteMax);

// The text an edit shows for a stored position: "none" or the decimal number.
std::string positionText(std::uint16_t position);

// Each image byte may be filled by one data byte only. Walks the frames in list
// order and their bytes 1 to 8 and fails with the message for the first byte
// number met a second time (the later use named first); passes when every byte
// number other than none occurs once. Every 16-bit value is checked.
Status findByteCollision(const std::vector<std::string>& lines, const std::vector<ByteMapEntry>& entries);

// Writes the map document whole and atomically: one row per entry.
Status saveByteMap(const std::string& mapPath, const ProjectSide& side, const std::vector<ByteMapEntry>& entries);

// saveByteMap() for an editor, under the lock of the map's folder, unless the
// frame or the map document was saved since `state` was read: another program
// (an import, an auto-map, a frame editor) may have moved the frames or mapped
// bytes, and the entries would undo it. Then nothing is written and the error
// says which file changed. After a save the state holds the new map as read.
Status saveByteMapAsRead(const ByteMapPaths& paths, const ProjectSide& side, ByteMapState& state);

// What the command line says about one side's stored map: an error when the
// editor could not open it or (on a side that refuses collisions) its OK would refuse it;
// otherwise warnings for positions at or above the image size and for a map
// with more or fewer rows than there are frames.
Result<std::vector<Warning>> checkByteMap(const ByteMapPaths& paths, const ProjectSide& side);

// checkByteMap() for the project in `projectDir` as report lines for its map
// document: the error (failed), or "ok" followed by the warnings.
std::vector<CheckLine> checkByteMapDocument(const std::string& projectDir, const ProjectSide& side);

} // namespace velmira
