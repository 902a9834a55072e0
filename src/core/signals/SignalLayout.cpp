/*
 * Walks a signal's bits in the order its layout gives and collects the data bytes they touch;
 * apart from that, it derives from start bit and length which image alignment a value asks for.
 */
#include "core/signals/SignalLayout.h"

#include <algorithm>
#include <cstdint>

namespace velmira {

std::vector<int> signalFrameBytes(const Signal& signal)
{
    std::vector<int> bytes;
    // Wide enough that stepping on from any start bit cannot overflow; bits before byte 0 lie in no byte.
    std::int64_t bit = signal.startBit;
    for (int i = 0; i < signal.length; ++i) {
        const auto byte = static_cast<int>(bit / 8);
        // Comparing with the last byte alone drops the repeats within one byte; the sort and
        // unique below settle the rest.
        if (bit >= 0 && (bytes.empty() || bytes.back() != byte))
            bytes.push_back(byte);
        if (signal.byteOrder == ByteOrder::Intel)
            ++bit;
        else
            bit = bit % 8 == 0 ? bit + 15 : bit - 1;
    }
    std::ranges::sort(bytes);
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    return bytes;
}

std::optional<AlignmentWish> alignmentWish(const Signal& signal)
{
    if (signal.byteOrder != ByteOrder::Intel || signal.startBit % 8 != 0)
        return std::nullopt;
    if (signal.length == 16)
        return AlignmentWish{signal.startBit / 8, 2};
    // Start bit 16 with length 32 gives frame byte 2 and alignment 4.
    if (signal.length == 32 || signal.length == 64)
        return AlignmentWish{signal.startBit / 8, 4};
    return std::nullopt;
}

} // namespace velmira
