// Auto-map with alignment: each frame's unmapped data bytes land together, in
// frame-byte order, on the free run of image bytes whose start puts most of
// the frame's aligned values on a multiple of their alignment (a 16-bit value
// on an even image byte, a 32- or 64-bit one on a multiple of 4), so a PLC can
// copy them straight into an INT or DINT.
//
// Positions already set are never moved nor reused. A frame with no free run
// of its length is left unmapped, never spread over gaps; that and every value
// left unaligned are reported as notes. Nothing here reads or writes a file.
#pragma once

#include "core/documents/ByteMap.h"
#include "core/imagemap/ImageMap.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmira {

// A value that wants its first data byte on a multiple of `alignment` in the image.
struct AlignmentRequest
{
    int frameByte = 0; // 0-based first data byte
    int bytes = 0;     // data bytes it spans
    int alignment = 1;
    std::string name; // for the notes
};

struct AlignedAutoMap
{
    std::vector<ByteMapEntry> entries;
    std::size_t assigned = 0;       // frame bytes that received a position
    std::vector<std::string> notes; // "row 3 Cob_Id 0x181: ...", one per frame left out or value left unaligned
};

// Auto-maps the frames of `state` (one side's editing state); requests[k]
// belongs to frame k and may be shorter than the frame list.
AlignedAutoMap autoMapAligned(const ProjectSide& side, const ByteMapState& state,
                              const std::vector<std::vector<AlignmentRequest>>& requests);

} // namespace velmira
