// The communication settings document pargen.xml: the converter's IP address,
// subnet mask and gateway, port, image sizes, CAN-poll option and CAN bit rate.
//
// ParGen holds the 19 values exactly as the editor shows them: the entry-field
// texts unchanged, the two flags as booleans and the bit rate as the position
// of the chosen entry (-1 for none). The rules for reading, checking and
// writing the document live here so the dialog and the command line apply the
// same ones.
//
// Errors: loadParGen() fails only when the file exists but cannot be read or
// is not well-formed XML; validateParGen() returns the first failing message
// exactly as the dialog shows it; saveParGen() reports a failed save and then
// leaves the old file untouched.
#pragma once

#include "core/base/Error.h"
#include "core/documents/XmlDocument.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmira {

inline constexpr std::string_view ParGenRoot = "Par_Gen";

// The bit rates in the order of the dialog's list: the entry it shows and the
// rate the device is given. Can_Baud stores the position.
struct CanBitRate
{
    std::string_view entry;
    std::uint32_t bitsPerSecond;
};
inline constexpr std::array<CanBitRate, 10> CanBitRates{{{"10K", 10000},
                                                         {"20K", 20000},
                                                         {"50K", 50000},
                                                         {"62.5K", 62500},
                                                         {"100K", 100000},
                                                         {"125K", 125000},
                                                         {"250K", 250000},
                                                         {"500K", 500000},
                                                         {"800K", 800000},
                                                         {"1000K", 1000000}}};
inline constexpr std::int32_t NoCanBaud = -1;
// What the device runs at when the settings name no listed bit rate, or there are no settings.
inline constexpr std::uint32_t FallbackCanBitRate = 250000;

// The bit rate of a Can_Baud position; positions outside the list give the fallback.
constexpr std::uint32_t canBitRateOf(std::int32_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= CanBitRates.size())
        return FallbackCanBitRate;
    return CanBitRates[static_cast<std::size_t>(position)].bitsPerSecond;
}

// The constructor puts every value at its default from ParGenSettings, so
// ParGen{} is what a project without pargen.xml holds. The flags' and the bit
// rate's {} only keep them determinate until then.
struct ParGen
{
    ParGen();

    std::string Eth_IP1;
    std::string Eth_IP2;
    std::string Eth_IP3;
    std::string Eth_IP4;
    std::string Eth_SM1;
    std::string Eth_SM2;
    std::string Eth_SM3;
    std::string Eth_SM4;
    std::string Eth_GAT1;
    std::string Eth_GAT2;
    std::string Eth_GAT3;
    std::string Eth_GAT4;
    bool Eth_EN_GAT{};
    std::string Eth_PORT;
    std::string Eth_NumByte_IN;
    std::string Eth_NumByte_OUT;
    bool EtherNetIP_En_CAN_Polls{};
    std::string EtherNetIP_CAN_Polls;
    std::int32_t Can_Baud{}; // 0 to 9, or NoCanBaud

    bool operator==(const ParGen&) const = default;
};

// How a setting is held: an entry field's text, a tick, or a position in CanBitRates.
enum class SettingKind
{
    Text,
    Flag,
    BitRate,
};

// The check an entry field's text must pass: a number from low to high. A text
// that is no number fails it.
struct SettingRange
{
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::string_view message = {}; // what the dialog shows when the check fails; empty: no check
    // When set, the high bound is one below that setting's number, which an
    // earlier row checks, and the message ends with the bound.
    std::string ParGen::*highBelow = nullptr;
    // When set, the check runs only while that flag is ticked.
    bool ParGen::*onlyWhen = nullptr;
    // A number inside the range that is still refused, checked after the range.
    std::optional<std::int32_t> refused = {};
    std::string_view refusedMessage = {};
};

struct ParGenSetting
{
    std::string_view element;
    SettingKind kind;
    std::string ParGen::*text = nullptr;      // for Text
    bool ParGen::*flag = nullptr;             // for Flag
    std::int32_t ParGen::*position = nullptr; // for BitRate
    // The default as the document holds it; ParGen{} reads these as it reads a file.
    std::string_view defaultText = {};
    SettingRange range = {};
};

// Every setting in the order pargen.xml holds them: its element, how it is
// held, its default and its check. The defaults (ParGen{}), reading, the checks
// and the order they run in, writing, the check for storable texts, the
// dialog's binding and the fallbacks of the image compiler and the tag export
// all walk this table or find their row in it. A new setting takes:
//  - a member of ParGen and its row here, in its place in the file;
//  - its field in the Set Communication dialog: created, laid out and put in
//    m_fields at the row's position;
//  - when the device is to get it, its place in the parameter block and the
//    line in Compile_Param_Block that fills it (compiledNumber() for a number).
inline constexpr auto ParGenSettings = std::to_array<ParGenSetting>({
    {.element = "Eth_IP1",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_IP1,
     .defaultText = "192",
     .range = {0, 255, "Error!! EtherNet/IP IP1 must be between 0 and 255. "}},
    {.element = "Eth_IP2",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_IP2,
     .defaultText = "168",
     .range = {0, 255, "Error!! EtherNet/IP IP2 must be between 0 and 255. "}},
    {.element = "Eth_IP3",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_IP3,
     .defaultText = "0",
     .range = {0, 255, "Error!! EtherNet/IP IP3 must be between 0 and 255. "}},
    {.element = "Eth_IP4",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_IP4,
     .defaultText = "5",
     .range = {0, 255, "Error!! EtherNet/IP IP4 must be between 0 and 255. "}},
    {.element = "Eth_SM1",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_SM1,
     .defaultText = "255",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 1 must be between 0 and 255. "}},
    {.element = "Eth_SM2",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_SM2,
     .defaultText = "255",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 2 must be between 0 and 255. "}},
    {.element = "Eth_SM3",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_SM3,
     .defaultText = "255",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 3 must be between 0 and 255. "}},
    {.element = "Eth_SM4",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_SM4,
     .defaultText = "0",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 4 must be between 0 and 255. "}},
    {.element = "Eth_GAT1",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_GAT1,
     .defaultText = "192",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 1 must be between 0 and 255. "}},
    {.element = "Eth_GAT2",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_GAT2,
     .defaultText = "168",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 2 must be between 0 and 255. "}},
    {.element = "Eth_GAT3",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_GAT3,
     .defaultText = "0",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 3 must be between 0 and 255. "}},
    {.element = "Eth_GAT4",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_GAT4,
     .defaultText = "1",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 4 must be between 0 and 255. "}},
    {.element = "Eth_EN_GAT", .kind = SettingKind::Flag, .flag = &ParGen::Eth_EN_GAT, .defaultText = "0"},
    {.element = "Eth_PORT",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_PORT,
     .defaultText = "44818",
     .range = {.low = 0,
               .high = 65535,
               .message = "Error!! EtherNet/IP Port must be between 0 and 65535. ",
               .refused = 10000, // the device keeps this port for its own use
               .refusedMessage = "Error!! EtherNet/IP Port must be different to 10000. "}},
    {.element = "Eth_NumByte_IN",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_NumByte_IN,
     .defaultText = "20",
     .range = {0, 500, "Error!! EtherNet/IP Number Byte Input must be between 0 and 500. "}},
    {.element = "Eth_NumByte_OUT",
     .kind = SettingKind::Text,
     .text = &ParGen::Eth_NumByte_OUT,
     .defaultText = "20",
     .range = {0, 500, "Error!! EtherNet/IP Number Byte Output must be between 0 and 500. "}},
    {.element = "EtherNetIP_En_CAN_Polls",
     .kind = SettingKind::Flag,
     .flag = &ParGen::EtherNetIP_En_CAN_Polls,
     .defaultText = "0"},
    {.element = "EtherNetIP_CAN_Polls",
     .kind = SettingKind::Text,
     .text = &ParGen::EtherNetIP_CAN_Polls,
     .defaultText = "0",
     // The poll byte is a byte of the output image.
     .range = {.low = 0,
               .message = "Error!! En. CAN Polls must be between 0 and ",
               .highBelow = &ParGen::Eth_NumByte_OUT,
               .onlyWhen = &ParGen::EtherNetIP_En_CAN_Polls}},
    {.element = "Can_Baud", .kind = SettingKind::BitRate, .position = &ParGen::Can_Baud, .defaultText = "9"},
});

// The row of a setting, found by its member of ParGen.
consteval const ParGenSetting& parGenSetting(std::string ParGen::*member)
{
    for (const ParGenSetting& setting : ParGenSettings) {
        if (setting.text == member)
            return setting;
    }
    throw "a member of ParGen without its row in ParGenSettings";
}

consteval const ParGenSetting& parGenSetting(bool ParGen::*member)
{
    for (const ParGenSetting& setting : ParGenSettings) {
        if (setting.flag == member)
            return setting;
    }
    throw "a member of ParGen without its row in ParGenSettings";
}

consteval const ParGenSetting& parGenSetting(std::int32_t ParGen::*member)
{
    for (const ParGenSetting& setting : ParGenSettings) {
        if (setting.position == member)
            return setting;
    }
    throw "a member of ParGen without its row in ParGenSettings";
}

// The values held in an already loaded document, each element read on its own:
// a missing or unusable element leaves that value at its default.
ParGen readParGen(XmlElement root);

// The number the image compiler takes for a Text setting of an already loaded
// document: the element's number, or the default's when the element is missing,
// unusable or holds no number.
std::int32_t compiledNumber(XmlElement root, const ParGenSetting& setting);

// The bit rate the image compiler gives the device for an already loaded
// document: Can_Baud read as a number, the fallback when it is missing or not one.
std::uint32_t compiledCanBitRate(XmlElement root);

// compiledCanBitRate() for the file at `path`; the fallback when there is no file.
Result<std::uint32_t> readCompiledCanBitRate(const std::string& path);

// The values of the file at `path`; the defaults when there is no file.
Result<ParGen> loadParGen(const std::string& path);

// Fails with the first failing check's message, exactly as the dialog shows it.
Status validateParGen(const ParGen& settings);

// The whole document: all 19 elements in their fixed order.
std::string renderParGen(const ParGen& settings);

// Writes the document atomically. Refuses texts that an XML document cannot
// hold (control characters), which would make the file unreadable afterwards.
Status saveParGen(const std::string& path, const ParGen& settings);

} // namespace velmira
