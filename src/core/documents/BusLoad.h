// The load that the periodic frames the converter sends and receives put on
// the CAN bus.
//
// A frame is counted at its worst-case length on the wire, stuff bits
// included, so the figure is an upper bound: what the bus must be able to
// carry. The rule follows the image compiler: a sent frame is periodic unless
// its Send_Type reads "On Data Change", and only the exact 29-bit Type entry
// makes it an extended frame. A received frame comes at the cycle time the
// signals file gives for it, or else every third of its TimeOut.
#pragma once

#include "core/documents/ProjectCheck.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmira {

// Worst-case bits of a classic CAN data frame with `dlc` data bytes (more than
// 8 count as 8): 47 + 8·dlc for a standard frame, 67 + 8·dlc for an extended
// one, plus the most stuff bits the stuffed part can need, and the frame gap.
std::uint32_t canFrameBits(int dlc, bool extended);

// The load above which the check warns, as a share of the bit rate.
inline constexpr double BusLoadWarningShare = 0.5;

// The warning line when the periodic frames load the bus above
// BusLoadWarningShare of the bit rate the device is compiled with; nothing
// when below, or when a document cannot be read (the check reports that on
// its own). The line belongs to Send_Frame.xml, or to Receive_Frame.xml when
// no sent frame is periodic; when received frames count, each heavy frame
// is named with its side.
std::optional<CheckLine> checkBusLoad(const std::string& projectDir, const KnownCycleTimes& cycleTimes);

} // namespace velmira
