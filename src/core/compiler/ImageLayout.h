// The byte layouts of the two device images: the 2048-byte parameter block
// (bank1.bin) and the 32-byte frame records (bank2.bin).
//
// The records here hold plain values; toBytes()/fromBytes() turn them into the
// exact little-endian bytes the device reads and back, whatever the host's byte
// order. The parameter block's layout is the table ParamBlockFields, which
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

inline constexpr std::size_t ParamBlockSize = 2048;
inline constexpr std::size_t FrameRecordSize = 32;
inline constexpr std::size_t FrameTableCapacity = 1024;
inline constexpr std::size_t ChecksumOffset = 0x7FC;

// Bit 31 of CobId marks an extended (29-bit) identifier.
inline constexpr std::uint32_t ExtendedFrameBit = 0x80000000u;

using IpBytes = std::array<std::uint8_t, 4>;

// The parameter block's values, one member per field of ParamBlockFields
// below; the reserved areas are zero in every block the compiler builds.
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
inline constexpr auto ParamBlockFields = std::tuple{
    paramNumber(&ParameterBlock::CanBitRate, 0x000, "CanBitRate"),
    paramReserved(&ParameterBlock::Reserved004, 0x004),
    paramNumber(&ParameterBlock::FixedBaud1, 0x00C, "Fixed"),
    paramReserved(&ParameterBlock::Reserved010, 0x010),
    paramAddress(&ParameterBlock::IpAddress, 0x028, "IpAddress"),
    paramAddress(&ParameterBlock::SubnetMask, 0x02C, "SubnetMask"),
    paramAddress(&ParameterBlock::Gateway, 0x030, "Gateway"),
    paramNumber(&ParameterBlock::FixedWord, 0x034, "Fixed"),
    paramNumber(&ParameterBlock::Port1, 0x036, "Port"),
    paramNumber(&ParameterBlock::Port2, 0x038, "Port"),
    paramReserved(&ParameterBlock::Reserved03A, 0x03A),
    paramNumber(&ParameterBlock::FixedBaud2, 0x03C, "Fixed"),
    paramReserved(&ParameterBlock::Reserved040, 0x040),
    paramNumber(&ParameterBlock::FixedByte, 0x060, "Fixed"),
    paramReserved(&ParameterBlock::Reserved061, 0x061),
    paramNumber(&ParameterBlock::FrameCount, 0x070, "FrameCount"),
    paramNumber(&ParameterBlock::NumByteIn, 0x074, "NumByteIn"),
    paramNumber(&ParameterBlock::NumByteOut, 0x078, "NumByteOut"),
    paramReserved(&ParameterBlock::Reserved07C, 0x07C),
    paramNumber(&ParameterBlock::CanPolls, 0x1B4, "CanPolls"),
    paramReserved(&ParameterBlock::Reserved1B8, 0x1B8),
    paramNumber(&ParameterBlock::Checksum, ChecksumOffset, "Checksum"),
};

// Calls visit(field) for every field of ParamBlockFields in device order.
template <typename Visit> constexpr void forEachParamField(Visit&& visit)
{
    std::apply([&visit](const auto&... field) { (visit(field), ...); }, ParamBlockFields);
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
    constexpr auto& last = std::get<std::tuple_size_v<decltype(ParamBlockFields)> - 1>(ParamBlockFields);
    return sound && next == ParamBlockSize && last.member == &ParameterBlock::Checksum && last.offset == ChecksumOffset;
}
static_assert(paramBlockFieldsAreSound());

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
