// The signals of the project's frames and their places in the two
// EtherNet/IP images: what `velmira-cli signals` lists and the windows export.
//
// readFrameSignals() joins the two frame tables, their byte maps and the
// signals file: every frame row finds its message by identifier and format
// (11 or 29 bits). renderSignalCsv() gives the table
//   image,cob_id,frame,signal,mux,start_bit,length,byte_order,type,factor,offset,unit,image_bytes
// one line per signal, input image first, then by frame row and the signal's
// order in its message; fields are quoted as RFC 4180 requires.
//
// Errors are those of reading the documents and the signals file, ready to be shown.
#pragma once

#include "core/base/Error.h"
#include "core/documents/ByteMapDocument.h"
#include "core/exchange/SignalFile.h"
#include "core/imagemap/ImageMap.h"
#include "core/imagemap/ImageMapExport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

// A frame row of either table with its map entry and, when the signals file has it, its message.
struct FrameSignals
{
    const ProjectSide* image = nullptr;
    std::size_t row = 0; // 0-based frame row of its table
    std::uint32_t id = 0;
    bool extended = false;
    ByteMapEntry entry;                     // its data length and image bytes
    const SignalMessage* message = nullptr; // points into ProjectSignals::signalFile
};

struct ProjectSignals
{
    std::optional<LoadedSignals> signalFile; // nothing when the project has no signals file
    std::vector<FrameSignals> frames;        // input image frames, then output, each in row order

    ProjectSignals() = default;
    ProjectSignals(const ProjectSignals&) = delete; // frames point into signalFile
    ProjectSignals& operator=(const ProjectSignals&) = delete;
    ProjectSignals(ProjectSignals&&) = default; // moving a vector keeps its elements where they are
    ProjectSignals& operator=(ProjectSignals&&) = default;
};

// Reads both frame tables and maps of the project in `projectDir`, without
// signals. A frame's identifier and format are those the image compiler gives
// the device; frame rows whose Cob-ID is not a number are left out.
Result<ProjectSignals> readProjectFrames(const std::string& projectDir);

// Gives `project` the signals and every frame its message.
void attachSignals(ProjectSignals& project, std::optional<LoadedSignals> loaded);

// readProjectFrames() and the project's signals file.
Result<ProjectSignals> readFrameSignals(const std::string& projectDir);

// The image byte of every data byte that holds a bit of the signal, ascending
// by data byte, "-" for one without an image byte: "12;13", "4;-".
std::string imageBytesText(const Signal& signal, const ByteMapEntry& entry);

// "0x" and capital hexadecimal digits.
std::string cobIdText(std::uint32_t id);

// The shortest decimal text that reads back to the same double.
std::string shortestDecimal(double value);

// The whole table with its header line.
std::string renderSignalCsv(const ProjectSignals& project);

// The same table for a reader: per frame a line naming it and its message, then one line per signal.
std::string renderSignalList(const ProjectSignals& project);

// A signal a data byte carries: its name and where its bits lie in the frame, as the signals file writes them.
struct CarriedSignal
{
    std::string name;
    int startBit = 0;
    int length = 0; // bits
    ByteOrder byteOrder = ByteOrder::Intel;

    bool operator==(const CarriedSignal&) const = default;
};

// The signals each data byte (1 to 8, at 0 to 7) of a frame carries, in their order in the message.
using ByteSignals = std::array<std::vector<CarriedSignal>, 8>;

// ByteSignals for frames 0 to frames - 1 of `image`, as the byte-map editors and the image map show them.
std::vector<ByteSignals> frameByteSignals(const ProjectSignals& project, const ProjectSide& image, std::size_t frames);

// The same from the project in `projectDir`; no signals at all when its documents or signals file cannot be read.
std::vector<ByteSignals> readFrameByteSignals(const std::string& projectDir, const ProjectSide& image,
                                              std::size_t frames);

// "Speed, Temp".
std::string signalNamesText(const std::vector<CarriedSignal>& carried);

// One line per signal with its bits: "Speed: start bit 0, 16 bits, intel".
std::string signalBitsText(const std::vector<CarriedSignal>& carried);

// Per frame, the names of its signals over all its data bytes ("Speed, Temp"), for the image map's legend.
FrameNotes frameSignalNotes(const std::vector<ByteSignals>& byteSignals);

// byteDescription() and, per owner, the signals its data byte carries.
std::string byteDescriptionWithSignals(const ImageByte& byte, const std::vector<ByteSignals>& byteSignals);

} // namespace velmira
