// The communication settings read from raw bytes, checked and written back.
// Reading never fails on a parsed document; the check returns nothing or a
// message in the dialog's wording; written back, the settings read the same;
// and settings that pass the check compile into the block exactly as typed.
#include "FuzzSupport.h"
#include "core/base/TextToInt.h"
#include "core/compiler/Usavebincc.h"
#include "core/documents/ParGen.h"

namespace {

using velmira::fuzz::require;
using velmira::fuzz::violated;

// Expects bytes made by the renderer: a parse failure here is a broken property, unlike one on the
// raw input, which merely ends the run.
velmira::ParGen readBack(const std::string& bytes)
{
    auto document = velmira::parseDocument(bytes, "pargen.xml");
    if (!document)
        violated("written settings parse", document.error().message());
    return velmira::readParGen(velmira::documentRoot(**document));
}

// The cast keeps only the low eight bits, so -1 would become 255 and 256 would become 0. Use it
// only for settings that have passed the check.
std::uint8_t octet(const std::string& text)
{
    return static_cast<std::uint8_t>(velmira::Text_To_Int(text, -1));
}

// Needs settings that passed the check, and the text rendered from those same settings. The
// compiler reads that text from disk, and its block is compared with the settings in memory.
void checkCompiled(const velmira::ParGen& settings, const std::string& rendered)
{
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    // An empty part removes the file, so the project is compiled without frame documents and has
    // to succeed on the settings alone.
    for (std::string_view name : {"Receive_Frame.xml", "Send_Frame.xml"})
        scratch.place(name, {});
    scratch.place("pargen.xml", {true, rendered});
    static velmira::Workspace workspace;
    workspace.ProjectDir = scratch.path().string();
    velmira::Usavebincc compiler(workspace);
    auto status = compiler.Compile_Project();
    if (!status)
        violated("valid settings compile", status.error().message());

    const velmira::TParamBlock& block = compiler.ParamBlock();
    const velmira::IpBytes ip{octet(settings.Eth_IP1), octet(settings.Eth_IP2), octet(settings.Eth_IP3),
                              octet(settings.Eth_IP4)};
    const velmira::IpBytes mask{octet(settings.Eth_SM1), octet(settings.Eth_SM2), octet(settings.Eth_SM3),
                                octet(settings.Eth_SM4)};
    const velmira::IpBytes gateway = settings.Eth_EN_GAT
                                         ? velmira::IpBytes{octet(settings.Eth_GAT1), octet(settings.Eth_GAT2),
                                                            octet(settings.Eth_GAT3), octet(settings.Eth_GAT4)}
                                         : velmira::IpBytes{255, 255, 255, 255};
    require(block.IpAddress == ip, "the address compiles as typed");
    require(block.SubnetMask == mask, "the mask compiles as typed");
    require(block.Gateway == gateway, "the gateway compiles as typed, or all 255 when disabled");
    require(block.NumByteIn == static_cast<std::uint32_t>(velmira::Text_To_Int(settings.Eth_NumByte_IN, -1)) &&
                block.NumByteOut == static_cast<std::uint32_t>(velmira::Text_To_Int(settings.Eth_NumByte_OUT, -1)),
            "the image sizes compile as typed");
    // Adding one keeps 0 free to mean disabled: position 0 compiles to 1 and position 4 to 5.
    const std::uint32_t polls =
        settings.EtherNetIP_En_CAN_Polls
            ? 1u + static_cast<std::uint32_t>(velmira::Text_To_Int(settings.EtherNetIP_CAN_Polls, 0))
            : 0u;
    require(block.CanPolls == polls, "the poll byte compiles as its position plus one");
    // The expected rate comes from the library's own lookup, so this tests that the position
    // survives writing and compiling, not the rates in the list.
    require(block.CanBitRate == velmira::canBitRateOf(settings.Can_Baud), "the bit rate compiles from its position");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto document = velmira::parseDocument(velmira::fuzz::asText(data, size), "pargen.xml");
    // Bytes that do not parse hold no settings to test, so they end the run without a complaint.
    if (!document)
        return 0;
    const velmira::ParGen settings = velmira::readParGen(velmira::documentRoot(**document));
    require(settings.Can_Baud >= velmira::NoCanBaud && settings.Can_Baud <= 9, "the bit rate is a list position",
            std::to_string(settings.Can_Baud));

    // The round trip comes before the check on purpose of coverage: settings the check refuses
    // must also read back unchanged.
    const std::string rendered = velmira::renderParGen(settings);
    require(readBack(rendered) == settings, "written settings read back the same");

    auto message = velmira::failureMessage(velmira::validateParGen(settings));
    if (message) {
        require(message->starts_with("Error!! "), "a check message begins as the dialog's do", *message);
        return 0;
    }
    checkCompiled(settings, rendered);
    return 0;
}
