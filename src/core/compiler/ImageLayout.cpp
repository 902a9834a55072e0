#include "core/compiler/ImageLayout.h"

namespace velmira {

namespace {

// Appends values least significant byte first, in field order.
class ByteWriter
{
public:
    explicit ByteWriter(std::span<std::uint8_t> out) : m_out(out) {}

    template <typename T> void put(T value)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_out[m_at++] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    }

    template <std::size_t N> void put(const std::array<std::uint8_t, N>& bytes)
    {
        for (std::uint8_t byte : bytes)
            m_out[m_at++] = byte;
    }

private:
    std::span<std::uint8_t> m_out;
    std::size_t m_at = 0;
};

class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> in) : m_in(in) {}

    template <typename T> void get(T& value)
    {
        std::uint64_t result = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            result |= static_cast<std::uint64_t>(m_in[m_at++]) << (8 * i);
        value = static_cast<T>(result);
    }

    template <std::size_t N> void get(std::array<std::uint8_t, N>& bytes)
    {
        for (std::uint8_t& byte : bytes)
            byte = m_in[m_at++];
    }

private:
    std::span<const std::uint8_t> m_in;
    std::size_t m_at = 0;
};

// One list of the fields in device order serves both directions.
template <typename Block, typename Io> void visitParamBlock(Block& block, Io& io)
{
    io.put_or_get(block.CanBitRate);
    io.put_or_get(block.Reserved004);
    io.put_or_get(block.FixedBaud1);
    io.put_or_get(block.Reserved010);
    io.put_or_get(block.IpAddress);
    io.put_or_get(block.SubnetMask);
    io.put_or_get(block.Gateway);
    io.put_or_get(block.FixedWord);
    io.put_or_get(block.Port1);
    io.put_or_get(block.Port2);
    io.put_or_get(block.Reserved03A);
    io.put_or_get(block.FixedBaud2);
    io.put_or_get(block.Reserved040);
    io.put_or_get(block.FixedByte);
    io.put_or_get(block.Reserved061);
    io.put_or_get(block.FrameCount);
    io.put_or_get(block.NumByteIn);
    io.put_or_get(block.NumByteOut);
    io.put_or_get(block.Reserved07C);
    io.put_or_get(block.CanPolls);
    io.put_or_get(block.Reserved1B8);
    io.put_or_get(block.Checksum);
}

template <typename Record, typename Io> void visitFrameRecord(Record& record, Io& io)
{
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

struct Encoder : ByteWriter
{
    using ByteWriter::ByteWriter;
    template <typename T> void put_or_get(const T& value) { put(value); }
};

struct Decoder : ByteReader
{
    using ByteReader::ByteReader;
    template <typename T> void put_or_get(T& value) { get(value); }
};

} // namespace

ParameterBlock::Bytes ParameterBlock::toBytes() const
{
    Bytes bytes{};
    Encoder encoder(bytes);
    visitParamBlock(*this, encoder);
    return bytes;
}

ParameterBlock ParameterBlock::fromBytes(std::span<const std::uint8_t, ParamBlockSize> bytes)
{
    ParameterBlock block;
    Decoder decoder(bytes);
    visitParamBlock(block, decoder);
    return block;
}

std::uint32_t paramBlockChecksum(std::span<const std::uint8_t, ParamBlockSize> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < ChecksumOffset; ++i)
        sum += bytes[i];
    return sum;
}

void FrameRecord::writeTo(std::span<std::uint8_t, FrameRecordSize> out) const
{
    Encoder encoder(out);
    visitFrameRecord(*this, encoder);
}

FrameRecord FrameRecord::fromBytes(std::span<const std::uint8_t, FrameRecordSize> bytes)
{
    FrameRecord record;
    Decoder decoder(bytes);
    visitFrameRecord(record, decoder);
    return record;
}

} // namespace velmira
