// The byte maps: for every frame of a frame document, which byte of the
// EtherNet/IP image each of its eight data bytes fills or comes from.
//
// A map is tied to its frame document by position only: row k of the map
// belongs to frame k. The editors and the image compiler read maps through the
// functions here, so the two can never disagree on what a stored map means.
// Reading functions return an error naming the file, the 1-based row and the
// attribute; nothing here shows anything or writes outside the save.
#pragma once

#include "core/base/Error.h"
#include "core/documents/ProjectSide.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Stored and compiled for a data byte that has no image byte.
inline constexpr std::uint16_t NoImageByte = 0xFFFF;

// Image bytes may be numbered 0 to NumByteMax - 1; 500 when the settings say nothing usable.
inline constexpr std::int32_t DefaultNumByteMax = 500;

// One map entry: the frame's data length and the image byte of data bytes 1 to 8.
struct ByteMapEntry
{
    std::uint8_t dimension = 0;
    std::array<std::uint16_t, 8> positions{NoImageByte, NoImageByte, NoImageByte, NoImageByte,
                                           NoImageByte, NoImageByte, NoImageByte, NoImageByte};

    // Data byte n (1 to 8) is in use when n <= Dim.
    bool inUse(int n) const { return n <= dimension; }
};

// A frame as the byte maps see it: its Cob_Id and Mnemonic texts as stored and its entry.
struct MappedFrame
{
    std::string cobId;
    std::string mnemonic; // empty when the record has none: only Cob_Id and Dimension are required
    ByteMapEntry info;
};

// The image size from pargen.xml: textToInt(text of the side's size element,
// 500), and 500 when the file or a usable element is missing. A malformed file is an error.
Result<std::int32_t> readNumByteMax(const std::string& communicationPath, const ProjectSide& side);

// The byte of the side's image the device reads its CAN polls from
// (compiledCanPollByte()), when the side's image holds it and the polls are on;
// nothing otherwise, nor without the file. A malformed file is an error.
Result<std::optional<std::uint16_t>> readPollByte(const std::string& communicationPath, const ProjectSide& side);

// The frames of the frame document, each with Dim from its Dimension (low 8
// bits) and every byte none. A missing file gives no frames. Errors: malformed
// XML, a missing list element, a record without Cob_Id or Dimension, a
// Dimension that is not a number.
Result<std::vector<MappedFrame>> readMappedFrames(const std::string& framePath, const ProjectSide& side);

// Fills the entries from the map document by the reading rules: rows 0 to
// min(entries, rows) - 1, attribute Bn only for bytes in use, read with
// textToInt without fallback, the low 16 bits kept; bytes not in use are
// none. A missing file leaves every byte none. Errors: malformed XML, an
// attribute for a byte in use that is missing or not a number.
Status readByteMap(const std::string& mapPath, std::vector<ByteMapEntry>& entries);

// The number of row elements of the map document (0 when the file is missing).
Result<std::size_t> countByteMapRows(const std::string& mapPath);

// The whole map document: one row per entry with B1 to B8 in decimal, 65535 for none.
std::string renderByteMap(const ProjectSide& side, const std::vector<ByteMapEntry>& entries);

} // namespace velmira
