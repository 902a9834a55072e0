// The byte layouts of the two device images: the 2048-byte parameter block
// (bank1.bin) and the 32-byte frame records (bank2.bin).
//
// The records here hold plain values; toBytes()/fromBytes() turn them into the
// exact little-endian bytes the device reads and back, whatever the host's byte
// order. Nothing here touches files or reports errors: decoding takes a span of
// exactly the record's size, which the caller checks.
#pragma once

#include "core/documents/ByteMapDocument.h"
#include "core/documents/CommunicationSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmira {

inline constexpr std::size_t ParamBlockSize = 2048;
inline constexpr std::size_t FrameRecordSize = 32;
inline constexpr std::size_t FrameTableCapacity = 1024;
inline constexpr std::size_t ChecksumOffset = 0x7FC;

// Bit 31 of CobId marks an extended (29-bit) identifier.
inline constexpr std::uint32_t ExtendedFrameBit = 0x80000000u;

using IpBytes = std::array<std::uint8_t, 4>;

// The parameter block, field by field in device order; the reserved areas are
// zero in every block the compiler builds. The layout has no padding, so the
// member offsets are the offsets in bank1.bin.
struct ParameterBlock
{
    std::uint32_t CanBitRate = 0;
    std::array<std::uint8_t, 8> Reserved004{};
    std::uint32_t FixedBaud1 = 0; // 9600, never changed
    std::array<std::uint8_t, 24> Reserved010{};
    IpBytes IpAddress{};
    IpBytes SubnetMask{};
    IpBytes Gateway{};
    std::uint16_t FixedWord = 0; // 10000, never changed
    std::uint16_t Port1 = 0;     // 44818, never changed
    std::uint16_t Port2 = 0;     // 44818, never changed
    std::array<std::uint8_t, 2> Reserved03A{};
    std::uint32_t FixedBaud2 = 0; // 9600, never changed
    std::array<std::uint8_t, 32> Reserved040{};
    std::uint8_t FixedByte = 0; // 128, never changed
    std::array<std::uint8_t, 15> Reserved061{};
    std::uint32_t FrameCount = 0;
    std::uint32_t NumByteIn = 0;
    std::uint32_t NumByteOut = 0;
    std::array<std::uint8_t, 312> Reserved07C{};
    std::uint32_t CanPolls = 0; // 0 = no polls, else 1 + the poll byte's position
    std::array<std::uint8_t, 1604> Reserved1B8{};
    std::uint32_t Checksum = 0;

    using Bytes = std::array<std::uint8_t, ParamBlockSize>;
    Bytes toBytes() const;
    static ParameterBlock fromBytes(std::span<const std::uint8_t, ParamBlockSize> bytes);

    bool operator==(const ParameterBlock&) const = default;
};

static_assert(sizeof(ParameterBlock) == ParamBlockSize);
static_assert(offsetof(ParameterBlock, FixedBaud1) == 0x00C);
static_assert(offsetof(ParameterBlock, IpAddress) == 0x028);
static_assert(offsetof(ParameterBlock, FixedWord) == 0x034);
static_assert(offsetof(ParameterBlock, FixedBaud2) == 0x03C);
static_assert(offsetof(ParameterBlock, FixedByte) == 0x060);
static_assert(offsetof(ParameterBlock, FrameCount) == 0x070);
static_assert(offsetof(ParameterBlock, CanPolls) == 0x1B4);
static_assert(offsetof(ParameterBlock, Checksum) == ChecksumOffset);

// Sum of the bytes 0x000 to 0x7FB, each unsigned.
std::uint32_t paramBlockChecksum(std::span<const std::uint8_t, ParamBlockSize> bytes);

// One frame record, as kept in the frame table and written to bank2.bin.
struct FrameRecord
{
    std::uint32_t CobId = 0;
    std::uint32_t TimerSend = 0;
    std::uint32_t TimeOut = 0;
    std::uint8_t Reserved1 = 0;
    std::uint8_t Direction = 0; // 0 received from CAN, 1 sent on CAN
    std::uint8_t Dimension = 0;
    std::uint8_t Reserved2 = 0;
    std::array<std::uint16_t, 8> BytePos{NoImageByte, NoImageByte, NoImageByte, NoImageByte,
                                         NoImageByte, NoImageByte, NoImageByte, NoImageByte};

    void writeTo(std::span<std::uint8_t, FrameRecordSize> out) const;
    static FrameRecord fromBytes(std::span<const std::uint8_t, FrameRecordSize> bytes);

    bool operator==(const FrameRecord&) const = default;
};

static_assert(sizeof(FrameRecord) == FrameRecordSize);
static_assert(offsetof(FrameRecord, Direction) == 13);
static_assert(offsetof(FrameRecord, BytePos) == 16);

inline constexpr std::uint8_t DirectionReceived = 0;
inline constexpr std::uint8_t DirectionSent = 1;

} // namespace velmira
