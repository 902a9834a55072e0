// The communication settings read from raw bytes, checked and written back.
// Reading never fails on a parsed document; the check returns nothing or a
// message in the dialog's wording; written back, the settings read the same;
// and settings that pass the check compile into the block exactly as typed.
#include "FuzzSupport.h"
#include "core/base/TextToInt.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/CommunicationSettings.h"

namespace {

using velmira::fuzz::require;
using velmira::fuzz::violated;

// Parses text the program itself has rendered, so a parse error is a violation here, while for the
// raw fuzz input it merely ends the run.
velmira::CommunicationSettings readBack(const std::string& bytes)
{
    auto document = velmira::parseDocument(bytes, "pargen.xml");
    if (!document)
        violated("written settings parse", document.error().message());
    return velmira::readCommunicationSettings(velmira::documentRoot(**document));
}

// The cast keeps the low eight bits, so "192" gives 192 but 256 would give 0. The result is
// meaningful only for texts that have passed the settings check, which is why checkCompiled runs
// after it.
std::uint8_t octet(const std::string& text)
{
    return static_cast<std::uint8_t>(velmira::textToInt(text, -1));
}

// Compiles the rendered settings through files, as a project would be, and compares the block with
// values worked out here from the typed texts. The settings must have passed validation, since a
// compile error counts as a violation.
void checkCompiled(const velmira::CommunicationSettings& settings, const std::string& rendered)
{
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    // The frame documents are placed without content from the input, so the settings are the one
    // thing that varies between runs.
    for (std::string_view name : {"Receive_Frame.xml", "Send_Frame.xml"})
        scratch.place(name, {});
    scratch.place("pargen.xml", {true, rendered});
    // Kept from run to run, while the folder is set again and the compiler is built anew each
    // time.
    static velmira::Workspace workspace;
    workspace.projectDir = scratch.path().string();
    velmira::ImageCompiler compiler(workspace);
    auto status = compiler.compile();
    if (!status)
        violated("valid settings compile", status.error().message());

    const velmira::ParameterBlock& block = compiler.parameterBlock();
    const velmira::IpBytes ip{octet(settings.address1), octet(settings.address2), octet(settings.address3),
                              octet(settings.address4)};
    const velmira::IpBytes mask{octet(settings.mask1), octet(settings.mask2), octet(settings.mask3),
                                octet(settings.mask4)};
    // With the gateway disabled the four typed texts are ignored, whatever they hold, and 255 is
    // expected in each byte.
    const velmira::IpBytes gateway = settings.gatewayEnabled
                                         ? velmira::IpBytes{octet(settings.gateway1), octet(settings.gateway2),
                                                            octet(settings.gateway3), octet(settings.gateway4)}
                                         : velmira::IpBytes{255, 255, 255, 255};
    require(block.IpAddress == ip, "the address compiles as typed");
    require(block.SubnetMask == mask, "the mask compiles as typed");
    require(block.Gateway == gateway, "the gateway compiles as typed, or all 255 when disabled");
    require(block.NumByteIn == static_cast<std::uint32_t>(velmira::textToInt(settings.inputSize, -1)) &&
                block.NumByteOut == static_cast<std::uint32_t>(velmira::textToInt(settings.outputSize, -1)),
            "the image sizes compile as typed");
    // Zero is taken by "polling off", so positions are shifted up by one: poll byte 0 compiles as
    // 1, poll byte 5 as 6, and disabled polling as 0.
    const std::uint32_t polls =
        settings.pollEnabled ? 1u + static_cast<std::uint32_t>(velmira::textToInt(settings.pollByte, 0)) : 0u;
    require(block.CanPolls == polls, "the poll byte compiles as its position plus one");
    require(block.CanBitRate == velmira::canBitRateOf(settings.bitRateIndex),
            "the bit rate compiles from its position");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto document = velmira::parseDocument(velmira::fuzz::asText(data, size), "pargen.xml");
    if (!document)
        return 0;
    const velmira::CommunicationSettings settings =
        velmira::readCommunicationSettings(velmira::documentRoot(**document));
    // The value for no bit rate is the lower end of the range, so an unusable text in the document
    // must end up there or on a position up to 9.
    require(settings.bitRateIndex >= velmira::NoBitRate && settings.bitRateIndex <= 9,
            "the bit rate is a list position", std::to_string(settings.bitRateIndex));

    const std::string rendered = velmira::renderCommunicationSettings(settings);
    // Comes before validation on purpose of order: settings the dialog would refuse must also
    // survive being written and read.
    require(readBack(rendered) == settings, "written settings read back the same");

    auto message = velmira::failureMessage(velmira::validateCommunicationSettings(settings));
    // A message means the settings were refused, which is a normal end of the run once the wording
    // is checked.
    if (message) {
        require(message->starts_with("Error!! "), "a check message begins as the dialog's do", *message);
        return 0;
    }
    // The rendered text is compiled, not the raw input. Comparing the block with settings is valid
    // because the two were shown to read the same above.
    checkCompiled(settings, rendered);
    return 0;
}
