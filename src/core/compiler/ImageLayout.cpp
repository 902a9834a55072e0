/*
 * Converts the parameter block and the frame records between plain members and little-endian
 * bytes. The block is walked through its table of fields, each with a fixed offset. A frame record
 * is walked by one visitor that is handed either an encoder or a decoder, which moves its own
 * offset forward; both directions therefore share one field order.
 */
#include "core/compiler/ImageLayout.h"

#include <type_traits>

namespace velmira {

namespace {

// A number least significant byte first, or an array of bytes as it is, at `at`.
template <typename T> void store(std::span<std::uint8_t> out, std::size_t at, const T& value)
{
    if constexpr (std::is_integral_v<T>) {
        // Shifting instead of copying memory makes the result independent of the host: 0x80000123
        // is stored as 23 01 00 80.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    } else {
        for (std::size_t i = 0; i < value.size(); ++i)
            out[at + i] = value[i];
    }
}

template <typename T> void load(std::span<const std::uint8_t> in, std::size_t at, T& value)
{
    if constexpr (std::is_integral_v<T>) {
        std::uint64_t result = 0;
        // Each byte is widened before the shift; as a plain int, a high byte moved up by 24 bits
        // could reach the sign bit.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            result |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
        value = static_cast<T>(result);
    } else {
        for (std::size_t i = 0; i < value.size(); ++i)
            value[i] = in[at + i];
    }
}

// Appends or reads values one after another, for the frame records.
struct Encoder
{
    std::span<std::uint8_t> out;
    std::size_t at = 0;
    template <typename T> void put_or_get(const T& value)
    {
        store(out, at, value);
        at += sizeof(T);
    }
};

struct Decoder
{
    std::span<const std::uint8_t> in;
    std::size_t at = 0;
    template <typename T> void put_or_get(T& value)
    {
        load(in, at, value);
        at += sizeof(T);
    }
};

// One list of the fields in device order serves both directions.
template <typename Record, typename Io> void visitFrameRecord(Record& record, Io& io)
{
    // The order of these calls is the layout itself: three 4-byte numbers, four single bytes, then
    // eight 2-byte positions from offset 16, 32 bytes in all.
    io.put_or_get(record.CobId);
    io.put_or_get(record.TimerSend);
    io.put_or_get(record.TimeOut);
    io.put_or_get(record.Reserved1);
    io.put_or_get(record.Direction);
    io.put_or_get(record.Dimension);
    io.put_or_get(record.Reserved2);
    for (auto& position : record.BytePos)
        io.put_or_get(position);
}

} // namespace

ParameterBlock::Bytes ParameterBlock::toBytes() const
{
    Bytes bytes{};
    forEachParamField([&](const auto& field) { store(bytes, field.offset, this->*field.member); });
    return bytes;
}

ParameterBlock ParameterBlock::fromBytes(std::span<const std::uint8_t, ParamBlockSize> bytes)
{
    ParameterBlock block;
    forEachParamField([&](const auto& field) { load(bytes, field.offset, block.*field.member); });
    return block;
}

std::uint32_t paramBlockChecksum(std::span<const std::uint8_t, ParamBlockSize> bytes)
{
    // Cannot overflow: 2044 bytes of at most 255 add up to 521220.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < ChecksumOffset; ++i)
        sum += bytes[i];
    return sum;
}

void FrameRecord::writeTo(std::span<std::uint8_t, FrameRecordSize> out) const
{
    Encoder encoder{out};
    visitFrameRecord(*this, encoder);
}

FrameRecord FrameRecord::fromBytes(std::span<const std::uint8_t, FrameRecordSize> bytes)
{
    FrameRecord record;
    Decoder decoder{bytes};
    visitFrameRecord(record, decoder);
    return record;
}

} // namespace velmira
