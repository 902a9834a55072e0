/*
 * Moves the general settings between an XML document and a ParGen, and checks them. Reading,
 * rendering and the test for storable text all walk the ParGenSettings table, whose kind tells
 * which member pointer of an entry to use. Range checks stand apart in validateParGen(), which
 * neither loading nor saving calls. The CAN bit rate has a second reader that yields a rate
 * instead of a list position and has its own fallback.
 */
#include "core/documents/ParGen.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/TextToInt.h"
#include "core/documents/XmlDocument.h"

#include <filesystem>
#include <vector>

namespace velmira {

namespace {

// A range check over one field, in the order the checks run.
struct RangeCheck
{
    // A pointer to member lets one loop check thirteen different fields.
    std::string ParGen::*member;
    std::int32_t low;
    std::int32_t high;
    std::string_view message;
};

// The first failing entry decides the message, so the order matters. The array size must match the
// entries: a surplus element would hold a null member pointer, which validateParGen() would then
// use.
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

// Only the exact text "1" sets a flag; a missing element or another text such as "true" reads as
// not set.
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
    for (const ParGenSetting& setting : ParGenSettings) {
        // Only Text settings can hold arbitrary characters; flags and positions are rendered as
        // plain numbers.
        if (setting.kind == SettingKind::Text && !documentCanStore(settings.*setting.text))
            return setting.element;
    }
    return std::nullopt;
}

} // namespace

// A missing element acts differently by kind: a text or bit rate keeps the default of ParGen,
// while a flag becomes false whatever its default.
ParGen readParGen(XmlElement root)
{
    ParGen settings;
    for (const ParGenSetting& setting : ParGenSettings) {
        const auto text = valueText(root, setting.element);
        switch (setting.kind) {
        case SettingKind::Text:
            if (text)
                settings.*setting.text = *text;
            break;
        case SettingKind::Flag:
            settings.*setting.flag = isFlagSet(text);
            break;
        case SettingKind::BitRate:
            if (auto position = text ? Text_To_Int(*text) : std::nullopt) {
                // A number outside the list becomes NoCanBaud, so a loaded position is never an
                // index past CanBitRates. A text that gives no number leaves the default in place.
                const bool listed = *position >= 0 && *position < static_cast<std::int32_t>(CanBitRates.size());
                settings.*setting.position = listed ? *position : NoCanBaud;
            }
            break;
        }
    }
    return settings;
}

// A missing file gives default settings, but a failure to find out whether it exists is returned
// as an error, so it cannot pass for a new project.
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

// Any number goes to canBitRateOf() without the list check of readParGen(); the fallback here
// covers a missing element and a text that gives no number.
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
    // A missing file gives the same rate as a document without the element.
    if (!*present)
        return FallbackCanBitRate;
    auto document = loadDocument(path);
    if (!document)
        return std::unexpected(document.error());
    return compiledCanBitRate(documentRoot(**document));
}

Status validateParGen(const ParGen& settings)
{
    for (const RangeCheck& check : OctetAndPortChecks) {
        // The -1 lies below every lower limit in the table, so a text that yields it fails with
        // the message of its own field.
        const std::int32_t value = Text_To_Int(settings.*check.member, -1);
        if (value < check.low || value > check.high)
            return fail(std::string(check.message));
    }
    // 10000 lies inside the range checked above, so it needs a test of its own.
    if (Text_To_Int(settings.Eth_PORT, -1) == ReservedPort)
        return fail("Error!! EtherNet/IP Port must be different to 10000. ");

    const std::int32_t bytesIn = Text_To_Int(settings.Eth_NumByte_IN, -1);
    if (bytesIn < 0 || bytesIn > 500)
        return fail("Error!! EtherNet/IP Number Byte Input must be between 0 and 500. ");
    const std::int32_t bytesOut = Text_To_Int(settings.Eth_NumByte_OUT, -1);
    if (bytesOut < 0 || bytesOut > 500)
        return fail("Error!! EtherNet/IP Number Byte Output must be between 0 and 500. ");

    // The poll byte matters only while polling is enabled. It must be an index into the output
    // bytes, whose count has been checked by now: with 8 output bytes 0 to 7 pass, and with 0
    // every value is refused.
    if (settings.EtherNetIP_En_CAN_Polls) {
        const std::int32_t pollByte = Text_To_Int(settings.EtherNetIP_CAN_Polls, -1);
        if (pollByte < 0 || pollByte >= bytesOut)
            return fail("Error!! En. CAN Polls must be between 0 and " + std::to_string(bytesOut - 1));
    }
    return {};
}

std::string renderParGen(const ParGen& settings)
{
    // Values are collected in table order. Nothing is range-checked here, so a position of
    // NoCanBaud is written as its number.
    std::vector<NamedText> values;
    for (const ParGenSetting& setting : ParGenSettings) {
        std::string text;
        switch (setting.kind) {
        case SettingKind::Text:
            text = settings.*setting.text;
            break;
        case SettingKind::Flag:
            text = flagText(settings.*setting.flag);
            break;
        case SettingKind::BitRate:
            text = std::to_string(settings.*setting.position);
            break;
        }
        values.emplace_back(std::string(setting.element), std::move(text));
    }
    return renderValueDocument(ParGenRoot, values);
}

Status saveParGen(const std::string& path, const ParGen& settings)
{
    // Tested before the file is written, so a refused text leaves the stored document as it was.
    if (auto element = unstorableElement(settings)) {
        return fail(std::filesystem::path(path).filename().string() + ": " + std::string(*element) +
                    " holds a control character, which the document cannot store");
    }
    return saveFileLocked(path, renderParGen(settings));
}

} // namespace velmira
