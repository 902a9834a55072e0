// What changes on the device from one folder to another: two projects, two
// image folders, or one of each.
//
// Frames are matched by side and identifier (the compiled one, so the format
// is part of it), never by row; a side holding one identifier twice matches
// its first with the other's first, and so on. A frame that keeps its place
// among the matched frames of its side has not moved: frames added or removed
// above it shift its row without moving it. Between two projects the fields
// are compared in the documents' own words (pargen.xml's elements, the frame
// documents' attributes); otherwise as the images hold them, by the names
// `dump` gives them.
//
// What counts as a change of the device: a field of the parameter block, a
// frame added or removed, a frame field the device gets (not the Mnemonic,
// not a text that reads as the same number), an image byte of a frame byte,
// and so the owners of the image bytes. A frame that only moved, a Mnemonic
// and the byte-by-byte comparison of compiled images (which reordered frames
// make differ) are listed without counting.
//
// Comparing never fails once both sources are read; diffFolders returns the
// first source's error.
#pragma once

#include "core/base/Error.h"
#include "core/diff/DiffSource.h"
#include "core/imagemap/ImageMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

// A value that differs: a setting, a field of the parameter block or of a
// frame. Nothing stands for a value one side lacks.
struct ValueChange
{
    std::string name;
    std::optional<std::string> before;
    std::optional<std::string> after;
    bool device = true;                  // the device gets something else
    std::optional<std::size_t> offset{}; // a parameter block field's offset in bank1.bin
};

enum class FrameChangeKind
{
    Added,
    Removed,
    Changed, // fields differ; it may have moved as well
    Moved,   // only its place among its side's frames
};

// "added", "removed", "changed", "moved".
std::string_view frameChangeName(FrameChangeKind kind);

// How a frame is named in the comparison: its side, identifier and format.
struct FrameName
{
    const ProjectSide* side = nullptr;
    std::uint32_t cobId = 0; // with the extended-frame bit
    std::string mnemonic;    // the newer one known; empty for images

    std::string id() const;     // "0x181", "0x18FF0001"
    std::string format() const; // "11-bit", "29-bit"
    // "received 0x181 (11-bit)"
    std::string text() const;
};

struct FrameChange
{
    FrameChangeKind kind = FrameChangeKind::Changed;
    FrameName frame;
    std::optional<std::size_t> rowBefore; // 0-based; nothing for an added frame
    std::optional<std::size_t> rowAfter;  // 0-based; nothing for a removed frame
    // Changed: the fields that differ. Added or removed: every field, with the value it has.
    std::vector<ValueChange> fields;
    // Added or removed: the image byte of each data byte in use.
    std::vector<std::uint16_t> positions;
    bool device = true;
    // Its place among the frames both sides hold changed (always so for Moved).
    bool moved = false;
};

// The image byte of one data byte of a frame both sides hold.
struct MappingChange
{
    FrameName frame;
    int frameByte = 0; // 1 to 8
    std::uint16_t before = NoImageByte;
    std::uint16_t after = NoImageByte;
};

// An image byte whose frame bytes are others than before.
struct OwnerChange
{
    const ProjectSide* side = nullptr;
    std::uint32_t position = 0;
    std::vector<ImageByteOwner> before; // cobId holds FrameName::id(), frame the row
    std::vector<ImageByteOwner> after;
};

// Where two compiled images differ, by field.
struct ImageByteChange
{
    std::string file; // "bank1.bin" or "bank2.bin"
    std::size_t offset = 0;
    std::size_t size = 0;
    std::string where; // "IpAddress", "record 3 timeout", "record 5"
    std::optional<std::string> before;
    std::optional<std::string> after;
};

struct FolderDiff
{
    std::string folderBefore;
    std::string folderAfter;
    DiffSourceKind kindBefore = DiffSourceKind::Project;
    DiffSourceKind kindAfter = DiffSourceKind::Project;

    std::vector<ValueChange> settings; // two projects only
    std::vector<ValueChange> parameterBlock;
    std::vector<FrameChange> frames; // by side, then row
    std::vector<MappingChange> mappings;
    std::vector<OwnerChange> owners; // input image first, then by byte
    // With compiled images only: both images byte by byte.
    std::optional<std::vector<ImageByteChange>> images;

    bool deviceChanges() const;
};

struct DiffOptions
{
    // Also compile two projects into a temporary folder and compare the images written there.
    bool compileImages = false;
};

// Compares two sources already read.
FolderDiff diffSources(const DiffSource& before, const DiffSource& after);

// The byte-by-byte comparison of two image sources.
std::vector<ImageByteChange> diffImageBytes(const DiffSource& before, const DiffSource& after);

// Reads both folders and compares them.
Result<FolderDiff> diffFolders(const std::string& before, const std::string& after, const DiffOptions& options = {});

} // namespace velmira
