#include "core/documents/CommunicationSettings.h"

#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/ProjectFiles.h"
#include "core/base/TextToInt.h"
#include "core/documents/XmlDocument.h"

#include <cstdio>
#include <vector>

namespace velmira {

namespace {

// Each row holds the member of its kind, a check only for an entry field, and a
// bound taken from another setting only from an earlier row whose own check
// always runs, so that the bound is a number within that check's range.
consteval bool rowsAreSound()
{
    for (std::size_t i = 0; i < CommunicationSettingRows.size(); ++i) {
        const CommunicationSettingRow& setting = CommunicationSettingRows[i];
        const bool text = setting.kind == SettingKind::Text;
        // The functions below pick a member pointer by kind without testing it for null, so a row
        // must set the pointer of its own kind and leave the other two null.
        if (text != (setting.text != nullptr) || (setting.kind == SettingKind::Flag) != (setting.flag != nullptr) ||
            (setting.kind == SettingKind::BitRate) != (setting.position != nullptr) ||
            (!text && !setting.range.message.empty()))
            return false;
        const auto bound = setting.range.highBelow;
        // A row without a borrowed bound passes at once. Otherwise an earlier row must check that
        // bound unconditionally: EtherNetIP_CAN_Polls borrows from Eth_NumByte_OUT, which stands
        // before it and has no onlyWhen.
        bool checked = !bound;
        for (std::size_t j = 0; j < i; ++j) {
            const SettingRange& range = CommunicationSettingRows[j].range;
            checked =
                checked || (CommunicationSettingRows[j].text == bound && !range.message.empty() && !range.onlyWhen);
        }
        if (!checked)
            return false;
    }
    return true;
}
static_assert(rowsAreSound());

bool isFlagSet(std::string_view text)
{
    // The match is exact, so texts such as "true" or "01" count as not set.
    return text == "1";
}

const char* flagText(bool set)
{
    return set ? "1" : "0";
}

// Puts the text an element holds into its setting. A bit rate that is no
// number leaves the setting as it was; one that is not listed chooses none.
void takeText(CommunicationSettings& settings, const CommunicationSettingRow& setting, std::string_view text)
{
    switch (setting.kind) {
    case SettingKind::Text:
        settings.*setting.text = text;
        break;
    case SettingKind::Flag:
        settings.*setting.flag = isFlagSet(text);
        break;
    case SettingKind::BitRate:
        if (auto position = textToInt(text)) {
            // With ten listed rates, 0 to 9 are kept and 10 becomes NoBitRate. The size is cast to
            // a signed type so that a negative position compares correctly.
            const bool listed = *position >= 0 && *position < static_cast<std::int32_t>(CanBitRates.size());
            settings.*setting.position = listed ? *position : NoBitRate;
        }
        break;
    }
}

// The first failing check of a setting, as the dialog shows it.
std::optional<std::string> failedCheck(const CommunicationSettings& settings, const CommunicationSettingRow& setting)
{
    const SettingRange& range = setting.range;
    // Flag and bit rate rows have no message and leave here, before their null text pointer would
    // be used. An unticked onlyWhen flag lets any text pass, even one that is no number.
    if (range.message.empty() || (range.onlyWhen && !(settings.*range.onlyWhen)))
        return std::nullopt;
    // An output size of 20 gives a highest poll byte of 19, since bytes count from 0; a size of 0
    // leaves no valid byte. The subtraction cannot overflow after the size has passed its own
    // check.
    const std::int32_t high = range.highBelow ? textToInt(settings.*range.highBelow, -1) - 1 : range.high;
    const auto value = textToInt(settings.*setting.text);
    if (!value || *value < range.low || *value > high)
        return std::string(range.message) + (range.highBelow ? std::to_string(high) : "");
    // Port 10000 lies within 0 to 65535 and so gets this second message, while 70000 has already
    // failed with the range message.
    if (range.refused && *value == *range.refused)
        return std::string(range.refusedMessage);
    return std::nullopt;
}

// The first setting whose text the document cannot store.
std::optional<std::string_view> unstorableElement(const CommunicationSettings& settings)
{
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        // Flags and the bit rate are written as plain digits, so only entry texts can hold
        // something unstorable.
        if (setting.kind == SettingKind::Text && !documentCanStore(settings.*setting.text))
            return setting.element;
    }
    return std::nullopt;
}

} // namespace

std::string bitRateText(std::uint32_t bitsPerSecond)
{
    char text[32];
    // Whole kilobits print without a decimal, so 250000 gives "250 kbit/s"; 62500 leaves a
    // remainder of 500 and gives "62.5 kbit/s".
    if (bitsPerSecond % 1000 == 0)
        std::snprintf(text, sizeof text, "%u kbit/s", bitsPerSecond / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f kbit/s", bitsPerSecond / 1000.0);
    return text;
}

std::string builtInSettingsText()
{
    const BuiltInSettings& device = BuiltInDeviceSettings;
    std::string address;
    for (std::uint8_t octet : device.address)
        address += (address.empty() ? "" : ".") + std::to_string(octet);
    return "address " + address + ", image sizes " + std::to_string(device.imageSize) + ", " +
           bitRateText(device.canBitRate);
}

CommunicationSettings::CommunicationSettings()
{
    // The bit rate's default has to be a listed number: takeText() ignores text that is no number,
    // which would leave the position at its initial 0.
    for (const CommunicationSettingRow& setting : CommunicationSettingRows)
        takeText(*this, setting, setting.defaultText);
}

CommunicationSettings readCommunicationSettings(XmlElement root)
{
    CommunicationSettings settings;
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        if (const auto text = valueText(root, setting.element))
            takeText(settings, setting, *text);
    }
    return settings;
}

Result<CommunicationSettings> loadCommunicationSettings(const std::string& path)
{
    // Existence is asked first so that a missing file yields the defaults, while a file that is
    // there but fails to load stays an error.
    auto present = documentExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return CommunicationSettings{};
    auto document = loadDocument(path);
    if (!document)
        return std::unexpected(document.error());
    return readCommunicationSettings(documentRoot(**document));
}

std::int32_t compiledNumber(XmlElement root, const CommunicationSettingRow& setting)
{
    const auto text = valueText(root, setting.element);
    const auto number = text ? textToInt(*text) : std::nullopt;
    // The range is not checked here: 300 in Eth_IP1 comes back as 300.
    return number ? *number : textToInt(setting.defaultText, 0);
}

std::uint32_t compiledCanBitRate(XmlElement root)
{
    auto text = valueText(root, settingRowOf(&CommunicationSettings::bitRateIndex).element);
    auto position = text ? textToInt(*text) : std::nullopt;
    // A missing Can_Baud gives 250000 here, although the editor then shows position 9, which is
    // 1000000.
    return position ? canBitRateOf(*position) : FallbackCanBitRate;
}

std::optional<std::int32_t> compiledCanPollByte(XmlElement root)
{
    constexpr const CommunicationSettingRow& pollByte = settingRowOf(&CommunicationSettings::pollByte);
    // A missing flag element also compares unequal to "1" and so means off. Once both elements are
    // there, a poll text that is no number still yields byte 0, the row's default.
    if (valueText(root, settingRowOf(&CommunicationSettings::pollEnabled).element) != "1" ||
        !valueText(root, pollByte.element))
        return std::nullopt;
    return compiledNumber(root, pollByte);
}

bool compiledGatewayEnabled(XmlElement root)
{
    const auto text = valueText(root, settingRowOf(&CommunicationSettings::gatewayEnabled).element);
    return text && *text != "0";
}

std::vector<std::string> valuesShownOtherwise(XmlElement root)
{
    // What the dialog saves at OK, compiled as the document is.
    const std::string saved = renderCommunicationSettings(readCommunicationSettings(root));
    auto document = parseDocument(saved, CommunicationFileName);
    if (!document)
        return {};
    const XmlElement shown = documentRoot(**document);

    std::vector<std::string> lines;
    auto differ = [&lines](std::string_view element, const std::string& device, const std::string& dialog) {
        if (device != dialog)
            lines.push_back(std::string(element) + ": the device gets " + device + ", but Set Communication shows " +
                            dialog + " and saves that at its next OK");
    };
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        if (setting.kind == SettingKind::Text)
            differ(setting.element, std::to_string(compiledNumber(root, setting)),
                   std::to_string(compiledNumber(shown, setting)));
    }
    auto onOff = [](bool on) { return std::string(on ? "the gateway" : "no gateway"); };
    differ(settingRowOf(&CommunicationSettings::gatewayEnabled).element, onOff(compiledGatewayEnabled(root)),
           onOff(compiledGatewayEnabled(shown)));
    auto polls = [](std::optional<std::int32_t> byte) {
        return byte ? "CAN polls from output byte " + std::to_string(*byte) : std::string("no CAN polls");
    };
    differ(settingRowOf(&CommunicationSettings::pollEnabled).element, polls(compiledCanPollByte(root)),
           polls(compiledCanPollByte(shown)));
    differ(settingRowOf(&CommunicationSettings::bitRateIndex).element, bitRateText(compiledCanBitRate(root)),
           bitRateText(compiledCanBitRate(shown)));
    return lines;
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

Status validateCommunicationSettings(const CommunicationSettings& settings)
{
    // Table order decides which message is returned, and it puts the output size before the poll
    // byte that depends on it.
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        if (auto message = failedCheck(settings, setting))
            return fail(*message);
    }
    return {};
}

std::string renderCommunicationSettings(const CommunicationSettings& settings)
{
    std::vector<NamedText> values;
    for (const CommunicationSettingRow& setting : CommunicationSettingRows) {
        std::string text;
        switch (setting.kind) {
        case SettingKind::Text:
            text = settings.*setting.text;
            break;
        case SettingKind::Flag:
            text = flagText(settings.*setting.flag);
            break;
        case SettingKind::BitRate:
            // NoBitRate is written as -1, which canBitRateOf() turns into the fallback rate.
            text = std::to_string(settings.*setting.position);
            break;
        }
        values.emplace_back(std::string(setting.element), std::move(text));
    }
    return renderValueDocument(CommunicationRootElement, values);
}

Status saveCommunicationSettings(const std::string& path, const CommunicationSettings& settings)
{
    // This runs before rendering and writing, so a refused text leaves the existing file as it
    // was.
    if (auto element = unstorableElement(settings)) {
        return fail({.file = fileNameOf(path),
                     .attribute = std::string(*element),
                     .text = std::string(*element) + " holds a control character, which the document cannot store"});
    }
    return saveFileLocked(path, renderCommunicationSettings(settings));
}

} // namespace velmira
