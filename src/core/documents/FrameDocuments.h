// The names inside the two frame documents and their byte maps: roots, lists,
// attributes, the columns of the frame tables and the texts of the drop-down
// cells. Everything that reads or writes these documents takes the names from
// here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace velmira {

inline constexpr std::string_view SendFrameRoot = "EtherNetIP_to_Send_CAN";
inline constexpr std::string_view ReceiveFrameRoot = "EtherNetIP_to_Receive_CAN";
inline constexpr std::string_view SendFrameList = "Send_Frames";
inline constexpr std::string_view ReceiveFrameList = "Receive_Frames";
inline constexpr std::string_view SendMapRoot = "Send_Frames_Info";
inline constexpr std::string_view ReceiveMapRoot = "Receive_Frames_Info";

inline constexpr std::string_view CobIdAttribute = "Cob_Id";
inline constexpr std::string_view TypeAttribute = "Type";
inline constexpr std::string_view DimensionAttribute = "Dimension";
inline constexpr std::string_view SendTypeAttribute = "Send_Type";
inline constexpr std::string_view TimerSendAttribute = "Timer_Send";
inline constexpr std::string_view TimeOutAttribute = "TimeOut";
inline constexpr std::string_view MnemonicAttribute = "Mnemonic";

inline constexpr std::string_view FrameType11Bits = "2.0A (11 bits)";
inline constexpr std::string_view FrameType29Bits = "2.0B (29 bits)";
inline constexpr std::string_view SendOnDataChange = "On Data Change";
inline constexpr std::string_view SendOnTimer = "On Timer";

inline constexpr std::string_view FrameTypeEntries[] = {FrameType11Bits, FrameType29Bits};
inline constexpr std::string_view SendTypeEntries[] = {SendOnDataChange, SendOnTimer};

// A row of a byte map holds the image byte of data byte n (1 to 8) in the attribute Bn.
inline constexpr std::string_view ByteAttributes[] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"};

constexpr std::string_view byteAttribute(int n)
{
    return ByteAttributes[static_cast<std::size_t>(n - 1)];
}

// One column of a frame table: its grid title, the attribute it is stored as
// and, for a drop-down cell, its entries.
struct FrameColumn
{
    std::string_view title;                    // grid header, e.g. "Cob-ID"
    std::string_view attribute;                // stored as, e.g. CobIdAttribute
    std::span<const std::string_view> entries; // drop-down entries; empty for a text cell

    bool isDropDown() const { return !entries.empty(); }
    // A drop-down cell holds one of its entries or nothing; a text cell anything.
    bool accepts(std::string_view text) const
    {
        return entries.empty() || text.empty() || std::ranges::find(entries, text) != entries.end();
    }
};

// Column positions shared by both tables (0 is the first editable column).
inline constexpr std::size_t CobIdColumn = 0;
inline constexpr std::size_t TypeColumn = 1;
inline constexpr std::size_t DimensionColumn = 2;

inline constexpr FrameColumn SendFrameColumns[] = {
    {"Cob-ID", CobIdAttribute, {}},         {"Type", TypeAttribute, FrameTypeEntries},
    {"Dimension", DimensionAttribute, {}},  {"Send Frame Type", SendTypeAttribute, SendTypeEntries},
    {"Timer Send", TimerSendAttribute, {}}, {"Mnemonic", MnemonicAttribute, {}},
};

inline constexpr FrameColumn ReceiveFrameColumns[] = {
    {"Cob-ID", CobIdAttribute, {}},    {"Type", TypeAttribute, FrameTypeEntries}, {"Dimension", DimensionAttribute, {}},
    {"TimeOut", TimeOutAttribute, {}}, {"Mnemonic", MnemonicAttribute, {}},
};

} // namespace velmira
