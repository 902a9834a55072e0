#include "core/documents/ParGen.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/TextToInt.h"
#include "core/documents/XmlDocument.h"

#include <filesystem>
#include <vector>

namespace velmira {

namespace {

// The text-valued elements with the member that holds each; the flags and the
// bit rate are handled on their own.
struct TextElement
{
    std::string_view name;
    std::string ParGen::*member;
};

constexpr std::array<TextElement, 16> TextElements = {{
    {ParGenElement::Eth_IP1, &ParGen::Eth_IP1},
    {ParGenElement::Eth_IP2, &ParGen::Eth_IP2},
    {ParGenElement::Eth_IP3, &ParGen::Eth_IP3},
    {ParGenElement::Eth_IP4, &ParGen::Eth_IP4},
    {ParGenElement::Eth_SM1, &ParGen::Eth_SM1},
    {ParGenElement::Eth_SM2, &ParGen::Eth_SM2},
    {ParGenElement::Eth_SM3, &ParGen::Eth_SM3},
    {ParGenElement::Eth_SM4, &ParGen::Eth_SM4},
    {ParGenElement::Eth_GAT1, &ParGen::Eth_GAT1},
    {ParGenElement::Eth_GAT2, &ParGen::Eth_GAT2},
    {ParGenElement::Eth_GAT3, &ParGen::Eth_GAT3},
    {ParGenElement::Eth_GAT4, &ParGen::Eth_GAT4},
    {ParGenElement::Eth_PORT, &ParGen::Eth_PORT},
    {ParGenElement::Eth_NumByte_IN, &ParGen::Eth_NumByte_IN},
    {ParGenElement::Eth_NumByte_OUT, &ParGen::Eth_NumByte_OUT},
    {ParGenElement::EtherNetIP_CAN_Polls, &ParGen::EtherNetIP_CAN_Polls},
}};

// A range check over one field, in the order the checks run.
struct RangeCheck
{
    std::string ParGen::*member;
    std::int32_t low;
    std::int32_t high;
    std::string_view message;
};

constexpr std::array<RangeCheck, 13> OctetAndPortChecks = {{
    {&ParGen::Eth_IP1, 0, 255, "Error!! EtherNet/IP IP1 must be between 0 and 255. "},
    {&ParGen::Eth_IP2, 0, 255, "Error!! EtherNet/IP IP2 must be between 0 and 255. "},
    {&ParGen::Eth_IP3, 0, 255, "Error!! EtherNet/IP IP3 must be between 0 and 255. "},
    {&ParGen::Eth_IP4, 0, 255, "Error!! EtherNet/IP IP4 must be between 0 and 255. "},
    {&ParGen::Eth_SM1, 0, 255, "Error!! EtherNet/IP SubNet Mask 1 must be between 0 and 255. "},
    {&ParGen::Eth_SM2, 0, 255, "Error!! EtherNet/IP SubNet Mask 2 must be between 0 and 255. "},
    {&ParGen::Eth_SM3, 0, 255, "Error!! EtherNet/IP SubNet Mask 3 must be between 0 and 255. "},
    {&ParGen::Eth_SM4, 0, 255, "Error!! EtherNet/IP SubNet Mask 4 must be between 0 and 255. "},
    {&ParGen::Eth_GAT1, 0, 255, "Error!! EtherNet/IP Gateway 1 must be between 0 and 255. "},
    {&ParGen::Eth_GAT2, 0, 255, "Error!! EtherNet/IP Gateway 2 must be between 0 and 255. "},
    {&ParGen::Eth_GAT3, 0, 255, "Error!! EtherNet/IP Gateway 3 must be between 0 and 255. "},
    {&ParGen::Eth_GAT4, 0, 255, "Error!! EtherNet/IP Gateway 4 must be between 0 and 255. "},
    {&ParGen::Eth_PORT, 0, 65535, "Error!! EtherNet/IP Port must be between 0 and 65535. "},
}};

// The device keeps this port for its own use.
constexpr std::int32_t ReservedPort = 10000;

bool isFlagSet(const std::optional<std::string>& text)
{
    return text && *text == "1";
}

const char* flagText(bool set)
{
    return set ? "1" : "0";
}

// The first setting whose text the document cannot store.
std::optional<std::string_view> unstorableElement(const ParGen& settings)
{
    for (const TextElement& element : TextElements) {
        if (!documentCanStore(settings.*element.member))
            return element.name;
    }
    return std::nullopt;
}

} // namespace

ParGen readParGen(XmlElement root)
{
    ParGen settings;
    for (const TextElement& element : TextElements) {
        if (auto text = valueText(root, element.name))
            settings.*element.member = *text;
    }
    settings.Eth_EN_GAT = isFlagSet(valueText(root, ParGenElement::Eth_EN_GAT));
    settings.EtherNetIP_En_CAN_Polls = isFlagSet(valueText(root, ParGenElement::EtherNetIP_En_CAN_Polls));

    if (auto text = valueText(root, ParGenElement::Can_Baud)) {
        if (auto position = Text_To_Int(*text)) {
            const bool listed = *position >= 0 && *position < static_cast<std::int32_t>(CanBitRates.size());
            settings.Can_Baud = listed ? *position : NoCanBaud;
        }
    }
    return settings;
}

Result<ParGen> loadParGen(const std::string& path)
{
    auto present = documentExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return ParGen{};
    auto document = loadDocument(path);
    if (!document)
        return std::unexpected(document.error());
    return readParGen(documentRoot(**document));
}

std::uint32_t compiledCanBitRate(XmlElement root)
{
    auto text = valueText(root, ParGenElement::Can_Baud);
    auto position = text ? Text_To_Int(*text) : std::nullopt;
    return position ? canBitRateOf(*position) : FallbackCanBitRate;
}

Result<std::uint32_t> readCompiledCanBitRate(const std::string& path)
{
    auto present = inputExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return FallbackCanBitRate;
    auto document = loadDocument(path);
    if (!document)
        return std::unexpected(document.error());
    return compiledCanBitRate(documentRoot(**document));
}

std::optional<std::string> validateParGen(const ParGen& settings)
{
    for (const RangeCheck& check : OctetAndPortChecks) {
        const std::int32_t value = Text_To_Int(settings.*check.member, -1);
        if (value < check.low || value > check.high)
            return std::string(check.message);
    }
    if (Text_To_Int(settings.Eth_PORT, -1) == ReservedPort)
        return "Error!! EtherNet/IP Port must be different to 10000. ";

    const std::int32_t bytesIn = Text_To_Int(settings.Eth_NumByte_IN, -1);
    if (bytesIn < 0 || bytesIn > 500)
        return "Error!! EtherNet/IP Number Byte Input must be between 0 and 500. ";
    const std::int32_t bytesOut = Text_To_Int(settings.Eth_NumByte_OUT, -1);
    if (bytesOut < 0 || bytesOut > 500)
        return "Error!! EtherNet/IP Number Byte Output must be between 0 and 500. ";

    if (settings.EtherNetIP_En_CAN_Polls) {
        const std::int32_t pollByte = Text_To_Int(settings.EtherNetIP_CAN_Polls, -1);
        if (pollByte < 0 || pollByte >= bytesOut)
            return "Error!! En. CAN Polls must be between 0 and " + std::to_string(bytesOut - 1);
    }
    return std::nullopt;
}

std::string renderParGen(const ParGen& settings)
{
    const std::vector<NamedText> values = {
        {std::string(ParGenElement::Eth_IP1), settings.Eth_IP1},
        {std::string(ParGenElement::Eth_IP2), settings.Eth_IP2},
        {std::string(ParGenElement::Eth_IP3), settings.Eth_IP3},
        {std::string(ParGenElement::Eth_IP4), settings.Eth_IP4},
        {std::string(ParGenElement::Eth_SM1), settings.Eth_SM1},
        {std::string(ParGenElement::Eth_SM2), settings.Eth_SM2},
        {std::string(ParGenElement::Eth_SM3), settings.Eth_SM3},
        {std::string(ParGenElement::Eth_SM4), settings.Eth_SM4},
        {std::string(ParGenElement::Eth_GAT1), settings.Eth_GAT1},
        {std::string(ParGenElement::Eth_GAT2), settings.Eth_GAT2},
        {std::string(ParGenElement::Eth_GAT3), settings.Eth_GAT3},
        {std::string(ParGenElement::Eth_GAT4), settings.Eth_GAT4},
        {std::string(ParGenElement::Eth_EN_GAT), flagText(settings.Eth_EN_GAT)},
        {std::string(ParGenElement::Eth_PORT), settings.Eth_PORT},
        {std::string(ParGenElement::Eth_NumByte_IN), settings.Eth_NumByte_IN},
        {std::string(ParGenElement::Eth_NumByte_OUT), settings.Eth_NumByte_OUT},
        {std::string(ParGenElement::EtherNetIP_En_CAN_Polls), flagText(settings.EtherNetIP_En_CAN_Polls)},
        {std::string(ParGenElement::EtherNetIP_CAN_Polls), settings.EtherNetIP_CAN_Polls},
        {std::string(ParGenElement::Can_Baud), std::to_string(settings.Can_Baud)},
    };
    return renderValueDocument(ParGenRoot, values);
}

Status saveParGen(const std::string& path, const ParGen& settings)
{
    if (auto element = unstorableElement(settings)) {
        return fail(std::filesystem::path(path).filename().string() + ": " + std::string(*element) +
                    " holds a control character, which the document cannot store");
    }
    return saveFileLocked(path, renderParGen(settings));
}

} // namespace velmira
