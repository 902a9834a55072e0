// The image map: which frame byte fills or reads every byte of the two
// EtherNet/IP images, and the auto-map that gives unmapped frame bytes the
// lowest free image bytes.
//
// An image map is built from one side's byte-map state (ByteMapState, as
// openByteMap() reads it from the documents or as a byte-map dialog holds it
// while editing), so the window, the command line and any export see the same
// map the compiler would compile. Building never fails; reading the documents
// and auto-mapping return an Error whose message is ready to be shown.
#pragma once

#include "core/base/Error.h"
#include "core/documents/ByteMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

enum class ImageByteState
{
    Free,      // inside the image, no frame byte
    Used,      // inside the image, one frame byte
    Shared,    // a byte read by more than one frame byte, on a side that allows it
    Collision, // a byte named by more than one frame byte, on a side that refuses collisions
    Beyond,    // a position at or above the image size, whatever its owners
};

// "free", "used", "shared", "collision", "beyond".
std::string_view stateName(ImageByteState state);

// A frame byte that fills or reads an image byte.
struct ImageByteOwner
{
    std::size_t frame = 0; // 0-based record number in the frame document (shown to users as row frame + 1)
    int frameByte = 0;     // data byte 1 to 8
    std::string cobId;     // the frame's Cob_Id text as stored
    std::string mnemonic;  // the frame's Mnemonic text as stored (may be empty)
};

struct ImageByte
{
    std::uint32_t position = 0; // image byte number, from 0
    ImageByteState state = ImageByteState::Free;
    std::vector<ImageByteOwner> owners; // in frame order, then frame byte order
    bool poll = false;                  // the output image's byte the device reads its CAN polls from
};

// Bytes per state; used + free + shared + collisions == size.
struct ImageTotals
{
    std::size_t size = 0;
    std::size_t used = 0;
    std::size_t free = 0;
    std::size_t shared = 0;
    std::size_t collisions = 0;
    std::size_t beyond = 0; // positions at or above the size that some frame byte names
};

struct ImageMap
{
    const ProjectSide* side = nullptr;
    std::int32_t numByteMax = 0; // the setting as read (may be out of range in a hand-edited pargen.xml)
    // Bytes 0 to size - 1, then the beyond bytes in byte order.
    std::vector<ImageByte> bytes;
    ImageTotals totals;

    std::size_t size() const { return totals.size; }
    bool hasErrors() const { return totals.collisions != 0 || totals.beyond != 0; }
};

// The image's byte count: imageSize, but never below 0 nor above the
// 65535 positions a 16-bit map entry can name.
std::size_t imageSize(std::int32_t numByteMax);

// The map of one side's entries; frame k is described by state.lines[k],
// state.mnemonics[k] (when present) and state.entries[k]; the byte at
// state.pollByte, when inside the image, is marked as the CAN poll byte.
ImageMap buildImageMap(const ProjectSide& side, const ByteMapState& state);

// The image's CAN poll byte, when it has one inside the image; nullptr otherwise.
const ImageByte* pollByteOf(const ImageMap& map);

// Reads one side of a project and builds its map.
Result<ImageMap> readImageMap(const std::string& projectDir, const ProjectSide& side);

struct AutoMapResult
{
    std::vector<ByteMapEntry> entries;
    std::size_t assigned = 0; // frame bytes that received a position
};

// Gives every in-use frame byte without a position the lowest image byte that
// no frame byte names and that is not the CAN poll byte `pollByte`, frames in
// order and bytes 1 to Dim in order. Positions already set are never changed
// and never reused. When the image has fewer
// free bytes than there are bytes to map, nothing is assigned and the error
// gives both counts, e.g. "Receive_Info.xml: 37 bytes to map, but only 12 free
// bytes in the input image of 20 bytes (Eth_NumByte_IN)".
Result<AutoMapResult> autoMap(const ProjectSide& side, std::int32_t numByteMax,
                              const std::vector<ByteMapEntry>& entries,
                              std::optional<std::uint16_t> pollByte = std::nullopt);

// The in-use frame bytes of `entries` that have no image byte: what an auto-map would place.
std::size_t unmappedFrameBytes(const std::vector<ByteMapEntry>& entries);

// "Nothing to map: every data byte in use already has a byte of the input image."
std::string nothingToMapText(const ProjectSide& side);

// Bytes assigned by autoMapProject on each side.
struct ProjectAutoMap
{
    std::size_t input = 0;
    std::size_t output = 0;
};

// Auto-maps both sides of the project in `projectDir` and writes both map
// documents (one row per frame) together and atomically. A refusal or a
// document that cannot be read is returned and nothing is written.
Result<ProjectAutoMap> autoMapProject(const std::string& projectDir);

} // namespace velmira
