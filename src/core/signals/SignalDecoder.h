// A signal's value from its frame's data bytes: the raw bits as the signal's
// layout places them (SignalLayout.h), then its type and scaling.
//
// Plain functions over plain values; nothing fails. Bits beyond the eight data
// bytes read as zero.
#pragma once

#include "core/signals/Signal.h"

#include <array>
#include <cstdint>

namespace velmira {

using FrameData = std::array<std::uint8_t, 8>;

// The signal's bits as an unsigned number, its first bit the most significant
// for a Motorola signal and the least significant for an Intel one.
std::uint64_t rawSignalValue(const Signal& signal, const FrameData& data);

// The physical value: the raw bits read as the signal's type (unsigned,
// two's complement, IEEE float or double), times its factor plus its offset.
double physicalSignalValue(const Signal& signal, const FrameData& data);

} // namespace velmira
