// The byte layouts of the two device images: the 2048-byte parameter block
// (bank1.bin) and the 32-byte frame records (bank2.bin).
//
// The records here hold plain values; toBytes()/fromBytes() turn them into the
// exact little-endian bytes the device reads and back, whatever the host's byte
// order. The parameter block's layout is the table ParameterBlockFields, which
// `velmira-cli dump` walks too. Nothing here touches files or reports errors: decoding takes a span of
// exactly the record's size, which the caller checks.
#pragma once

#include "core/documents/ByteMapDocument.h"
#include "core/documents/CommunicationSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace velmira {

inline constexpr std::size_t ParameterBlockSize = 2048;
inline constexpr std::size_t FrameRecordSize = 32;
inline constexpr std::size_t FrameTableCapacity = 1024;
inline constexpr std::size_t ChecksumOffset = 0x7FC;

// Bit 31 of a frame record's identifier marks an extended (29-bit) identifier.
inline constexpr std::uint32_t ExtendedFrameBit = 0x80000000u;

using IpBytes = std::array<std::uint8_t, 4>;

// The parameter block's values, one member per field of ParameterBlockFields
// below; the reserved areas are zero in every block the compiler builds.
struct ParameterBlock
{
    std::uint32_t canBitRate = 0;
    std::array<std::uint8_t, 8> reserved004{};
    std::uint32_t fixedBaud1 = 0; // 9600, never changed
    std::array<std::uint8_t, 24> reserved010{};
    IpBytes ipAddress{};
    IpBytes subnetMask{};
    IpBytes gateway{};
    std::uint16_t fixedWord = 0; // 10000, never changed
    std::uint16_t port1 = 0;     // 44818, never changed
    std::uint16_t port2 = 0;     // 44818, never changed
    std::array<std::uint8_t, 2> reserved03A{};
    std::uint32_t fixedBaud2 = 0; // 9600, never changed
    std::array<std::uint8_t, 32> reserved040{};
    std::uint8_t fixedByte = 0; // 128, never changed
    std::array<std::uint8_t, 15> reserved061{};
    std::uint32_t frameCount = 0;
    std::uint32_t inputImageSize = 0;
    std::uint32_t outputImageSize = 0;
    std::array<std::uint8_t, 312> reserved07C{};
    std::uint32_t canPolls = 0; // 0 = no polls, else 1 + the poll byte's position
    std::array<std::uint8_t, 1604> reserved1B8{};
    std::uint32_t checksum = 0;

    using Bytes = std::array<std::uint8_t, ParameterBlockSize>;
    Bytes toBytes() const;
    static ParameterBlock fromBytes(std::span<const std::uint8_t, ParameterBlockSize> bytes);

    bool operator==(const ParameterBlock&) const = default;
};

// How `dump` shows a field: a number, a dotted address, or a reserved area
// (only whether its bytes are zero).
enum class ParamFieldKind
{
    Number,
    Address,
    Reserved,
};

// One field of the parameter block: its member, its offset in bank1.bin and
// the name `dump` gives it (several fields share a name). A number is stored
// least significant byte first; an array byte by byte.
template <typename T> struct ParamField
{
    T ParameterBlock::*member;
    std::size_t offset;
    std::string_view name;
    ParamFieldKind kind;
};

template <typename T>
constexpr ParamField<T> paramNumber(T ParameterBlock::*member, std::size_t offset, std::string_view name)
{
    return {member, offset, name, ParamFieldKind::Number};
}

constexpr ParamField<IpBytes> paramAddress(IpBytes ParameterBlock::*member, std::size_t offset, std::string_view name)
{
    return {member, offset, name, ParamFieldKind::Address};
}

template <std::size_t N>
constexpr ParamField<std::array<std::uint8_t, N>> paramReserved(std::array<std::uint8_t, N> ParameterBlock::*member,
                                                                std::size_t offset)
{
    return {member, offset, "reserved", ParamFieldKind::Reserved};
}

// The layout of bank1.bin, field by field in device order: the one table that
// encoding, decoding and `dump` walk. Every byte of the block belongs to
// exactly one field, which the build checks.
inline constexpr auto ParameterBlockFields = std::tuple{
    paramNumber(&ParameterBlock::canBitRate, 0x000, "CanBitRate"),
    paramReserved(&ParameterBlock::reserved004, 0x004),
    paramNumber(&ParameterBlock::fixedBaud1, 0x00C, "Fixed"),
    paramReserved(&ParameterBlock::reserved010, 0x010),
    paramAddress(&ParameterBlock::ipAddress, 0x028, "IpAddress"),
    paramAddress(&ParameterBlock::subnetMask, 0x02C, "SubnetMask"),
    paramAddress(&ParameterBlock::gateway, 0x030, "Gateway"),
    paramNumber(&ParameterBlock::fixedWord, 0x034, "Fixed"),
    paramNumber(&ParameterBlock::port1, 0x036, "Port"),
    paramNumber(&ParameterBlock::port2, 0x038, "Port"),
    paramReserved(&ParameterBlock::reserved03A, 0x03A),
    paramNumber(&ParameterBlock::fixedBaud2, 0x03C, "Fixed"),
    paramReserved(&ParameterBlock::reserved040, 0x040),
    paramNumber(&ParameterBlock::fixedByte, 0x060, "Fixed"),
    paramReserved(&ParameterBlock::reserved061, 0x061),
    paramNumber(&ParameterBlock::frameCount, 0x070, "FrameCount"),
    paramNumber(&ParameterBlock::inputImageSize, 0x074, "NumByteIn"),
    paramNumber(&ParameterBlock::outputImageSize, 0x078, "NumByteOut"),
    paramReserved(&ParameterBlock::reserved07C, 0x07C),
    paramNumber(&ParameterBlock::canPolls, 0x1B4, "CanPolls"),
    paramReserved(&ParameterBlock::reserved1B8, 0x1B8),
    paramNumber(&ParameterBlock::checksum, ChecksumOffset, "Checksum"),
};

// Calls visit(field) for every field of ParameterBlockFields in device order.
template <typename Visit> constexpr void forEachParamField(Visit&& visit)
{
    std::apply([&visit](const auto&... field) { (visit(field), ...); }, ParameterBlockFields);
}

// The bytes a field takes in the image.
template <typename T> constexpr std::size_t paramFieldSize()
{
    if constexpr (std::is_integral_v<T>)
        return sizeof(T);
    else
        return std::tuple_size_v<T>;
}

// Each field starts where the one before it ends, numbers are shown as
// numbers and arrays never, and the last field, the checksum, ends the block.
consteval bool paramBlockFieldsAreSound()
{
    std::size_t next = 0;
    bool sound = true;
    forEachParamField([&]<typename T>(const ParamField<T>& field) {
        sound = sound && field.offset == next && std::is_integral_v<T> == (field.kind == ParamFieldKind::Number);
        next = field.offset + paramFieldSize<T>();
    });
    constexpr auto& last = std::get<std::tuple_size_v<decltype(ParameterBlockFields)> - 1>(ParameterBlockFields);
    return sound && next == ParameterBlockSize && last.member == &ParameterBlock::checksum &&
           last.offset == ChecksumOffset;
}
static_assert(paramBlockFieldsAreSound());

// Sum of the bytes 0x000 to 0x7FB, each unsigned.
std::uint32_t parameterBlockChecksum(std::span<const std::uint8_t, ParameterBlockSize> bytes);

// One frame record, as kept in the frame table and written to bank2.bin.
struct FrameRecord
{
    std::uint32_t identifier = 0;
    std::uint32_t sendPeriod = 0;
    std::uint32_t timeout = 0;
    std::uint8_t reserved1 = 0;
    std::uint8_t direction = 0; // 0 received from CAN, 1 sent on CAN
    std::uint8_t dataLength = 0;
    std::uint8_t reserved2 = 0;
    std::array<std::uint16_t, 8> imagePositions{NoImageByte, NoImageByte, NoImageByte, NoImageByte,
                                                NoImageByte, NoImageByte, NoImageByte, NoImageByte};

    void writeTo(std::span<std::uint8_t, FrameRecordSize> out) const;
    static FrameRecord fromBytes(std::span<const std::uint8_t, FrameRecordSize> bytes);

    bool operator==(const FrameRecord&) const = default;
};

static_assert(sizeof(FrameRecord) == FrameRecordSize);
static_assert(offsetof(FrameRecord, direction) == 13);
static_assert(offsetof(FrameRecord, imagePositions) == 16);

inline constexpr std::uint8_t DirectionReceived = 0;
inline constexpr std::uint8_t DirectionSent = 1;

} // namespace velmira
