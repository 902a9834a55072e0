/*
 * Gathers a signal's bits one by one from the eight data bytes into a 64-bit integer, then reads
 * that integer by the signal's type and applies factor and offset. The physical value is built on
 * the raw one, so both share the bit order and the clamping of the length to 0 to 64.
 */
#include "core/signals/SignalDecoder.h"

#include <bit>

namespace velmira {

namespace {

bool bitAt(const FrameData& data, int bit)
{
    return bit >= 0 && bit < 64 && ((data[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1u) != 0;
}

} // namespace

std::uint64_t rawSignalValue(const Signal& signal, const FrameData& data)
{
    const int length = signal.length < 0 ? 0 : (signal.length > 64 ? 64 : signal.length);
    std::uint64_t raw = 0;
    if (signal.byteOrder == ByteOrder::Intel) {
        for (int i = 0; i < length; ++i)
            raw |= std::uint64_t{bitAt(data, signal.startBit + i)} << i;
    } else {
        // From the most significant bit down each byte, then on to bit 7 of the next.
        int bit = signal.startBit;
        for (int i = 0; i < length; ++i) {
            raw = raw << 1 | std::uint64_t{bitAt(data, bit)};
            // Start bit 7 with length 16 reads bits 7 down to 0, then 0 + 15 = 15 down to 8, so
            // byte 0 becomes the high byte.
            bit = bit % 8 == 0 ? bit + 15 : bit - 1;
        }
    }
    return raw;
}

double physicalSignalValue(const Signal& signal, const FrameData& data)
{
    const std::uint64_t raw = rawSignalValue(signal, data);
    double value = 0;
    switch (signal.valueType) {
    case SignalValueType::Unsigned:
        value = static_cast<double>(raw);
        break;
    case SignalValueType::Signed: {
        const int length = signal.length;
        std::uint64_t extended = raw;
        // A 12-bit raw 0xFFF has bit 11 set, gets ones from bit 12 up and reads as -1. Length 64
        // stays out because a shift by 64 is undefined.
        if (length > 0 && length < 64 && ((raw >> (length - 1)) & 1u) != 0)
            extended |= ~std::uint64_t{0} << length;
        value = static_cast<double>(static_cast<std::int64_t>(extended));
        break;
    }
    case SignalValueType::Float:
        value = static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
        break;
    case SignalValueType::Double:
        value = std::bit_cast<double>(raw);
        break;
    }
    return value * signal.factor + signal.offset;
}

} // namespace velmira
