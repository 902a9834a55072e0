// The two images a simulation runs through: bin/bank1.bin and bin/bank2.bin
// of a project, read as the device reads them, with the frame records split
// into the received and the sent ones.
//
// The images are what the device runs, not the documents, so images missing
// or older than one of the five documents are refused (imagesUpToDate) until
// the project is compiled again. Errors name the file and the reason.
#pragma once

#include "core/base/Error.h"
#include "core/compiler/ImageLayout.h"

#include <string>
#include <vector>

namespace velmira {

struct SimulationImages
{
    ParameterBlock parameters;
    std::vector<FrameRecord> received; // in bank2.bin's order
    std::vector<FrameRecord> sent;     // in bank2.bin's order
};

// An error when an image is missing, older than a document of the project,
// or left by an interrupted write: "bin/bank1.bin is missing", "bin/bank2.bin
// is older than Send_Frame.xml".
Status imagesUpToDate(const std::string& projectDir);

// Reads both images: bank1.bin of 2048 bytes with a sound checksum, bank2.bin
// of whole records, as many as the parameter block counts.
Result<SimulationImages> readSimulationImages(const std::string& projectDir);

// The identifier as a frame on the bus carries it, without the extended bit.
inline std::uint32_t recordIdentifier(const FrameRecord& record)
{
    return record.CobId & ~ExtendedFrameBit;
}

inline bool recordIsExtended(const FrameRecord& record)
{
    return (record.CobId & ExtendedFrameBit) != 0;
}

} // namespace velmira
