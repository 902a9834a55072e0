// Where a signal's bits lie in its frame's data bytes, and which image offset
// a byte-aligned little-endian value wants so that a PLC can copy it straight
// into an INT or DINT.
//
// Bits are numbered as DBC files number them: bit b is bit b % 8 of data byte
// b / 8. An Intel signal runs from its start bit (the least significant)
// upwards; a Motorola signal starts at its most significant bit and runs down
// each byte, then on to bit 7 of the next byte.
#pragma once

#include "core/signals/Signal.h"

#include <optional>
#include <vector>

namespace velmira {

// The data bytes (0-based) that hold at least one bit of the signal, ascending;
// bits before bit 0 (a start bit below 0) lie in none.
std::vector<int> signalFrameBytes(const Signal& signal);

// What a signal asks of the image offset of its first data byte.
struct AlignmentWish
{
    int frameByte = 0; // 0-based
    int alignment = 1; // 2 for a 16-bit value, 4 for a 32- or 64-bit one
};

// The wish of an Intel signal that starts on a byte boundary and is 16, 32 or
// 64 bits long; nothing for any other signal.
std::optional<AlignmentWish> alignmentWish(const Signal& signal);

} // namespace velmira
