// The names inside the two frame documents and their byte maps: roots, lists,
// attributes and the texts of the drop-down cells. Everything that reads or
// writes these documents takes the names from here.
#pragma once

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

} // namespace velmira
