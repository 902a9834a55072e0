// The communication settings document pargen.xml: the converter's IP address,
// subnet mask and gateway, port, image sizes, CAN-poll option and CAN bit rate.
//
// CommunicationSettings holds the 19 values exactly as the editor shows them: the entry-field
// texts unchanged, the two flags as booleans and the bit rate as the position
// of the chosen entry (-1 for none). The rules for reading, checking and
// writing the document live here so the dialog and the command line apply the
// same ones.
//
// Errors: loadCommunicationSettings() fails only when the file exists but cannot be read or
// is not well-formed XML; validateCommunicationSettings() returns the first failing message
// exactly as the dialog shows it; saveCommunicationSettings() reports a failed save and then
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

inline constexpr std::string_view CommunicationRootElement = "Par_Gen";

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
inline constexpr std::int32_t NoBitRate = -1;
// What the device runs at when the settings name no listed bit rate, or there are no settings.
inline constexpr std::uint32_t FallbackCanBitRate = 250000;

// "250 kbit/s", "62.5 kbit/s".
std::string bitRateText(std::uint32_t bitsPerSecond);

// What the image compiler gives the device for a project without pargen.xml.
// It differs from the rows' defaults below, which the Set Communication dialog
// shows for a new project.
struct BuiltInSettings
{
    std::array<std::uint8_t, 4> address;
    std::array<std::uint8_t, 4> subnetMask;
    std::array<std::uint8_t, 4> gateway;
    std::int32_t imageSize; // of the input and of the output image
    std::uint32_t canBitRate;
};

// The gateway the device is given while the gateway is off.
inline constexpr std::array<std::uint8_t, 4> GatewayOff{255, 255, 255, 255};

inline constexpr BuiltInSettings BuiltInDeviceSettings{
    {192, 168, 2, 205}, {255, 255, 255, 0}, GatewayOff, 0, FallbackCanBitRate};

// "address 192.168.2.205, image sizes 0, 250 kbit/s".
std::string builtInSettingsText();

// The bit rate of a Can_Baud position; positions outside the list give the fallback.
constexpr std::uint32_t canBitRateOf(std::int32_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= CanBitRates.size())
        return FallbackCanBitRate;
    return CanBitRates[static_cast<std::size_t>(position)].bitsPerSecond;
}

// The constructor puts every value at its default from CommunicationSettingRows, so
// CommunicationSettings{} is what a project without pargen.xml holds. The flags' and the bit
// rate's {} only keep them determinate until then.
struct CommunicationSettings
{
    CommunicationSettings();

    std::string address1;
    std::string address2;
    std::string address3;
    std::string address4;
    std::string mask1;
    std::string mask2;
    std::string mask3;
    std::string mask4;
    std::string gateway1;
    std::string gateway2;
    std::string gateway3;
    std::string gateway4;
    bool gatewayEnabled{};
    std::string port;
    std::string inputSize;
    std::string outputSize;
    bool pollEnabled{};
    std::string pollByte;
    std::int32_t bitRateIndex{}; // 0 to 9, or NoBitRate

    bool operator==(const CommunicationSettings&) const = default;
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
    std::string CommunicationSettings::*highBelow = nullptr;
    // When set, the check runs only while that flag is ticked.
    bool CommunicationSettings::*onlyWhen = nullptr;
    // A number inside the range that is still refused, checked after the range.
    std::optional<std::int32_t> refused = {};
    std::string_view refusedMessage = {};
};

struct CommunicationSettingRow
{
    std::string_view element;
    SettingKind kind;
    std::string CommunicationSettings::*text = nullptr;      // for Text
    bool CommunicationSettings::*flag = nullptr;             // for Flag
    std::int32_t CommunicationSettings::*position = nullptr; // for BitRate
    // The default as the document holds it; CommunicationSettings{} reads these as it reads a file.
    std::string_view defaultText = {};
    SettingRange range = {};
};

// Every setting in the order pargen.xml holds them: its element, how it is
// held, its default and its check. The defaults (CommunicationSettings{}), reading, the checks
// and the order they run in, writing, the check for storable texts, the
// dialog's binding and the fallbacks of the image compiler and the tag export
// all walk this table or find their row in it. A new setting takes:
//  - a member of CommunicationSettings and its row here, in its place in the file;
//  - its field in the Set Communication dialog: created, laid out and bound
//    to the member (m_textFields or m_flagFields);
//  - when the device is to get it, its place in the parameter block and the
//    line in compileParameterBlock that fills it (compiledNumber() for a number).
inline constexpr auto CommunicationSettingRows = std::to_array<CommunicationSettingRow>({
    {.element = "Eth_IP1",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::address1,
     .defaultText = "192",
     .range = {0, 255, "Error!! EtherNet/IP IP1 must be between 0 and 255. "}},
    {.element = "Eth_IP2",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::address2,
     .defaultText = "168",
     .range = {0, 255, "Error!! EtherNet/IP IP2 must be between 0 and 255. "}},
    {.element = "Eth_IP3",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::address3,
     .defaultText = "0",
     .range = {0, 255, "Error!! EtherNet/IP IP3 must be between 0 and 255. "}},
    {.element = "Eth_IP4",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::address4,
     .defaultText = "5",
     .range = {0, 255, "Error!! EtherNet/IP IP4 must be between 0 and 255. "}},
    {.element = "Eth_SM1",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::mask1,
     .defaultText = "255",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 1 must be between 0 and 255. "}},
    {.element = "Eth_SM2",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::mask2,
     .defaultText = "255",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 2 must be between 0 and 255. "}},
    {.element = "Eth_SM3",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::mask3,
     .defaultText = "255",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 3 must be between 0 and 255. "}},
    {.element = "Eth_SM4",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::mask4,
     .defaultText = "0",
     .range = {0, 255, "Error!! EtherNet/IP SubNet Mask 4 must be between 0 and 255. "}},
    {.element = "Eth_GAT1",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::gateway1,
     .defaultText = "192",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 1 must be between 0 and 255. "}},
    {.element = "Eth_GAT2",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::gateway2,
     .defaultText = "168",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 2 must be between 0 and 255. "}},
    {.element = "Eth_GAT3",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::gateway3,
     .defaultText = "0",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 3 must be between 0 and 255. "}},
    {.element = "Eth_GAT4",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::gateway4,
     .defaultText = "1",
     .range = {0, 255, "Error!! EtherNet/IP Gateway 4 must be between 0 and 255. "}},
    {.element = "Eth_EN_GAT",
     .kind = SettingKind::Flag,
     .flag = &CommunicationSettings::gatewayEnabled,
     .defaultText = "0"},
    {.element = "Eth_PORT",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::port,
     .defaultText = "44818",
     .range = {.low = 0,
               .high = 65535,
               .message = "Error!! EtherNet/IP Port must be between 0 and 65535. ",
               .refused = 10000, // the device keeps this port for its own use
               .refusedMessage = "Error!! EtherNet/IP Port must be different to 10000. "}},
    {.element = "Eth_NumByte_IN",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::inputSize,
     .defaultText = "20",
     .range = {0, 500, "Error!! EtherNet/IP Number Byte Input must be between 0 and 500. "}},
    {.element = "Eth_NumByte_OUT",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::outputSize,
     .defaultText = "20",
     .range = {0, 500, "Error!! EtherNet/IP Number Byte Output must be between 0 and 500. "}},
    {.element = "EtherNetIP_En_CAN_Polls",
     .kind = SettingKind::Flag,
     .flag = &CommunicationSettings::pollEnabled,
     .defaultText = "0"},
    {.element = "EtherNetIP_CAN_Polls",
     .kind = SettingKind::Text,
     .text = &CommunicationSettings::pollByte,
     .defaultText = "0",
     // The poll byte is a byte of the output image.
     .range = {.low = 0,
               .message = "Error!! En. CAN Polls must be between 0 and ",
               .highBelow = &CommunicationSettings::outputSize,
               .onlyWhen = &CommunicationSettings::pollEnabled}},
    {.element = "Can_Baud",
     .kind = SettingKind::BitRate,
     .position = &CommunicationSettings::bitRateIndex,
     .defaultText = "9"},
});

// The row of a setting, found by its member of CommunicationSettings.
consteval const CommunicationSettingRow& settingRowOf(std::string CommunicationSettings::*member)
{
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        if (setting.text == member)
            return setting;
    }
    throw "a member of CommunicationSettings without its row in CommunicationSettingRows";
}

consteval const CommunicationSettingRow& settingRowOf(bool CommunicationSettings::*member)
{
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        if (setting.flag == member)
            return setting;
    }
    throw "a member of CommunicationSettings without its row in CommunicationSettingRows";
}

consteval const CommunicationSettingRow& settingRowOf(std::int32_t CommunicationSettings::*member)
{
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        if (setting.position == member)
            return setting;
    }
    throw "a member of CommunicationSettings without its row in CommunicationSettingRows";
}

// The values held in an already loaded document, each element read on its own:
// a missing or unusable element leaves that value at its default.
CommunicationSettings readCommunicationSettings(XmlElement root);

// The number the image compiler takes for a Text setting of an already loaded
// document: the element's number, or the default's when the element is missing,
// unusable or holds no number.
std::int32_t compiledNumber(XmlElement root, const CommunicationSettingRow& setting);

// The bit rate the image compiler gives the device for an already loaded
// document: Can_Baud read as a number, the fallback when it is missing or not one.
std::uint32_t compiledCanBitRate(XmlElement root);

// Whether the image compiler gives the device the gateway for an already loaded
// document: it is off only when Eth_EN_GAT is missing or "0", so any other text
// (the dialog takes only "1") keeps it.
bool compiledGatewayEnabled(XmlElement root);

// The output-image byte the device reads its CAN polls from, as the image
// compiler takes it from an already loaded document: the number of
// EtherNetIP_CAN_Polls when EtherNetIP_En_CAN_Polls is exactly "1" and the
// element is there; nothing when the polls are off.
std::optional<std::int32_t> compiledCanPollByte(XmlElement root);

// compiledCanBitRate() for the file at `path`; the fallback when there is no file.
Result<std::uint32_t> readCompiledCanBitRate(const std::string& path);

// Where an already loaded document gives the device other values than Set
// Communication shows for it (and so saves at its next OK): a text per
// element, such as a missing Can_Baud, which the compiler takes as 250 kbit/s
// and the dialog shows as 1000K.
std::vector<std::string> valuesShownOtherwise(XmlElement root);

// The values of the file at `path`; the defaults when there is no file.
Result<CommunicationSettings> loadCommunicationSettings(const std::string& path);

// Fails with the first failing check's message, exactly as the dialog shows it.
Status validateCommunicationSettings(const CommunicationSettings& settings);

// The whole document: all 19 elements in their fixed order.
std::string renderCommunicationSettings(const CommunicationSettings& settings);

// Writes the document atomically. Refuses texts that an XML document cannot
// hold (control characters), which would make the file unreadable afterwards.
Status saveCommunicationSettings(const std::string& path, const CommunicationSettings& settings);

} // namespace velmira
