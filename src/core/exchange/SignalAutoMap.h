// `map --auto --align`: the aligned auto-map (AlignedAutoMap.h) of both
// images of a project, with each frame's aligned values taken from its
// message in the signals file. A frame without signals still lands in one run.
//
// Errors are those of reading the documents and the signals file, or of the
// save; on an error nothing is written.
#pragma once

#include "core/base/Error.h"
#include "core/imagemap/AlignedAutoMap.h"
#include "core/signals/Signal.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmira {

// The values of a message that want an aligned image byte: its byte-aligned Intel 16-, 32- and 64-bit signals.
std::vector<AlignmentRequest> alignmentRequests(const SignalMessage& message);

// The requests of frames 0 to frames - 1 of `image` in the project in
// `projectDir`, from its signals file; none when it cannot be read.
std::vector<std::vector<AlignmentRequest>> readAlignmentRequests(const std::string& projectDir,
                                                                 const ProjectSide& image, std::size_t frames);

struct AlignedProjectAutoMap
{
    std::size_t input = 0;          // bytes assigned in the input image
    std::size_t output = 0;         // and in the output image
    std::vector<std::string> notes; // each starts with its map document's name
};

// Auto-maps both sides of the project in `projectDir` and writes both map documents together and atomically.
Result<AlignedProjectAutoMap> alignedAutoMapProject(const std::string& projectDir);

} // namespace velmira
