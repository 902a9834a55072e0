/*
 * Checks how ImageCompiler turns the settings in pargen.xml into the 2048-byte bank1 image. Most
 * tests write a settings document, or none, into a temporary project, compile it, and compare the
 * image or the parameter block with fixed values. They keep three sources of a value apart: the
 * default when there is no document, the fallback when a document lacks a usable element, and the
 * element's own text. Numbers are stored low byte first, and the last four bytes, from 0x7FC, hold
 * the sum of all bytes before them. The last two tests work on the block without compiling,
 * sealing it into a larger buffer and converting it to bytes and back.
 */
#include "CompilerTestSupport.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/ProjectCheck.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

using namespace velmira::testing;

// The complete settings of the Line1 example project.
std::vector<NamedText> fullSettings()
{
    // The address differs from the fallback only in its third and fourth octets (1 and 100 against
    // 0 and 5), so a case that drops another octet cannot tell the two apart.
    return {{"Eth_IP1", "192"},
            {"Eth_IP2", "168"},
            {"Eth_IP3", "1"},
            {"Eth_IP4", "100"},
            {"Eth_SM1", "255"},
            {"Eth_SM2", "255"},
            {"Eth_SM3", "255"},
            {"Eth_SM4", "0"},
            {"Eth_GAT1", "192"},
            {"Eth_GAT2", "168"},
            {"Eth_GAT3", "1"},
            {"Eth_GAT4", "1"},
            {"Eth_EN_GAT", "1"},
            {"Eth_PORT", "44818"},
            {"Eth_NumByte_IN", "16"},
            {"Eth_NumByte_OUT", "8"},
            {"EtherNetIP_En_CAN_Polls", "1"},
            {"EtherNetIP_CAN_Polls", "3"},
            {"Can_Baud", "7"}};
}

// Works on its own copy, so the caller's list stays complete for the next case. A name that is not
// in the list leaves the copy unchanged.
std::vector<NamedText> without(std::vector<NamedText> values, std::string_view name)
{
    std::erase_if(values, [name](const NamedText& value) { return value.first == name; });
    return values;
}

// Replaces the first match in place, so the element order stays as it was; a name not found is
// appended at the end. Calls can be nested with without() to build a case that changes two
// settings.
std::vector<NamedText> with(std::vector<NamedText> values, const std::string& name, const std::string& text)
{
    for (auto& value : values) {
        if (value.first == name) {
            value.second = text;
            return values;
        }
    }
    values.emplace_back(name, text);
    return values;
}

std::string block(const ImageCompiler& compiler)
{
    return asString(compiler.bank1Image());
}

// Reads from the highest byte down, since the sum is stored low byte first: 16 0E 00 00 gives
// 0x0E16, which is 3606. The string must hold the full 2048 bytes.
std::uint32_t storedChecksum(const std::string& bytes)
{
    std::uint32_t sum = 0;
    for (int i = 3; i >= 0; --i)
        sum = (sum << 8) | static_cast<unsigned char>(bytes[0x7FC + static_cast<std::size_t>(i)]);
    return sum;
}

// Leaves out the four checksum bytes themselves. The cast matters where char is signed: 0xFF would
// otherwise count as -1 instead of 255.
std::uint32_t byteSum(const std::string& bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 0x7FC; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return sum;
}

TEST(parameterBlock, WithoutSettingsEveryNonZeroByteIsADefault)
{
    TempProject project;
    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());

    std::string expected(2048, '\0');
    // Replaces as many bytes as the hex text yields, so the block keeps its 2048 bytes and later
    // offsets do not shift.
    auto put = [&expected](std::size_t offset, std::string_view hex) {
        expected.replace(offset, fromHex(hex).size(), fromHex(hex));
    };
    put(0x000, "90 D0 03 00");
    put(0x00C, "80 25 00 00");
    put(0x028, "C0 A8 02 CD FF FF FF 00 FF FF FF FF 10 27 12 AF 12 AF");
    put(0x03C, "80 25 00 00");
    put(0x060, "80");
    // The bytes put above add up to 3606, or 0x0E16, so changing any default above usually means
    // changing this line too.
    put(0x7FC, "16 0E 00 00");
    EXPECT_EQ(firstDifference(block(compiler), expected), "");
    EXPECT_EQ(compiler.parameterBlock().FrameCount, 0u);
    EXPECT_EQ(compiler.bank2Length(), 0u);
}

TEST(parameterBlock, WithoutSettingsTheCheckNamesWhatTheDeviceReceives)
{
    TempProject project;
    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());
    const ParameterBlock& compiled = compiler.parameterBlock();
    // The expected text names one image size and a whole number of kbit/s, so it is only right
    // when both sizes are equal and the rate divides by 1000.
    ASSERT_EQ(compiled.NumByteIn, compiled.NumByteOut);
    ASSERT_EQ(compiled.CanBitRate % 1000, 0u);
    const IpBytes& a = compiled.IpAddress;
    const std::string settings = "(address " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
                                 std::to_string(a[2]) + "." + std::to_string(a[3]) + ", image sizes " +
                                 std::to_string(compiled.NumByteIn) + ", " +
                                 std::to_string(compiled.CanBitRate / 1000) + " kbit/s)";

    const auto lines = checkCommunicationSettings(project.path().string());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].warning);
    EXPECT_NE(lines[0].text.find(settings), std::string::npos) << lines[0].text << "\nshould name " << settings;
}

struct SettingCase
{
    const char* name;
    std::vector<NamedText> settings;
    // Start of the compared bytes in the block; their number comes from the length of the hex
    // text.
    std::size_t offset;
    const char* bytes; // expected at offset
};

TEST(parameterBlock, SettingsFallbacksAndRules)
{
    const auto full = fullSettings();
    const std::vector<SettingCase> cases = {
        {"missing octet takes the fallback, not the default", without(full, "Eth_IP3"), 0x02A, "00"},
        {"octet keeps its low 8 bits", with(full, "Eth_IP4", "300"), 0x02B, "2C"},
        {"octet in hexadecimal", with(full, "Eth_IP4", "$FE"), 0x02B, "FE"},
        {"octet not a number", with(full, "Eth_IP1", "1.2"), 0x028, "C0"},
        {"empty octet element", with(full, "Eth_IP2", ""), 0x029, "A8"},
        {"mask fallback", without(full, "Eth_SM4"), 0x02F, "00"},
        {"mask given", with(full, "Eth_SM3", "0"), 0x02C, "FF FF 00 00"},
        {"gateway in use", full, 0x030, "C0 A8 01 01"},
        {"gateway fallback when in use", without(full, "Eth_GAT4"), 0x030, "C0 A8 01 01"},
        {"gateway missing octet when in use", with(without(full, "Eth_GAT1"), "Eth_GAT2", "7"), 0x030, "C0 07 01 01"},
        {"gateway off", with(full, "Eth_EN_GAT", "0"), 0x030, "FF FF FF FF"},
        {"gateway switch missing", without(full, "Eth_EN_GAT"), 0x030, "FF FF FF FF"},
        {"gateway switch other text keeps octets", with(full, "Eth_EN_GAT", "yes"), 0x030, "C0 A8 01 01"},
        {"gateway switch unusable element counts as missing", with(full, "Eth_EN_GAT", "<x/>"), 0x030, "FF FF FF FF"},
        {"octet element holding an element is unusable", with(full, "Eth_IP3", "<x/>"), 0x02A, "00"},
        {"input size fallback", with(full, "Eth_NumByte_IN", "abc"), 0x074, "14 00 00 00"},
        {"input size hexadecimal", with(full, "Eth_NumByte_IN", "0x10"), 0x074, "10 00 00 00"},
        {"output size missing", without(full, "Eth_NumByte_OUT"), 0x078, "14 00 00 00"},
        {"output size negative kept as 32 bits", with(full, "Eth_NumByte_OUT", "-1"), 0x078, "FF FF FF FF"},
        {"polls at byte 0", with(full, "EtherNetIP_CAN_Polls", "0"), 0x1B4, "01 00 00 00"},
        {"polls off", with(full, "EtherNetIP_En_CAN_Polls", "0"), 0x1B4, "00 00 00 00"},
        {"polls switch with trailing blank", with(full, "EtherNetIP_En_CAN_Polls", "1 "), 0x1B4, "00 00 00 00"},
        {"polls switch missing", without(full, "EtherNetIP_En_CAN_Polls"), 0x1B4, "00 00 00 00"},
        {"polls position missing", without(full, "EtherNetIP_CAN_Polls"), 0x1B4, "00 00 00 00"},
        {"polls position not a number", with(full, "EtherNetIP_CAN_Polls", "abc"), 0x1B4, "01 00 00 00"},
        {"polls position at the top of the range wraps", with(full, "EtherNetIP_CAN_Polls", "2147483647"), 0x1B4,
         "00 00 00 80"},
        {"bit rate no entry chosen", with(full, "Can_Baud", "-1"), 0x000, "90 D0 03 00"},
        {"bit rate beyond the list", with(full, "Can_Baud", "10"), 0x000, "90 D0 03 00"},
        {"bit rate not a number", with(full, "Can_Baud", "abc"), 0x000, "90 D0 03 00"},
        {"bit rate missing", without(full, "Can_Baud"), 0x000, "90 D0 03 00"},
        {"bit rate first entry", with(full, "Can_Baud", "0"), 0x000, "10 27 00 00"},
        {"bit rate 62.5k", with(full, "Can_Baud", "3"), 0x000, "24 F4 00 00"},
        {"bit rate 1000k", with(full, "Can_Baud", "9"), 0x000, "40 42 0F 00"},
        {"port setting is not read", with(full, "Eth_PORT", "1234"), 0x034, "10 27 12 AF 12 AF"},
    };

    for (const auto& c : cases) {
        TempProject project;
        // Rendering escapes the text <x/> into ten characters, so the loop below turns it back
        // into a real child element. It ends because the replacement no longer contains the
        // searched text.
        std::string document = settingsDocument(c.settings);
        // An element holding a child element is unusable for its setting.
        for (std::string::size_type at; (at = document.find("&lt;x/&gt;")) != std::string::npos;)
            document.replace(at, 10, "<x/>");
        project.write("pargen.xml", document);
        ImageCompiler compiler(project.workspace);
        ASSERT_TRUE(compiler.compile()) << c.name;
        const std::string bytes = block(compiler);
        const std::string expected = fromHex(c.bytes);
        EXPECT_EQ(firstDifference(bytes.substr(c.offset, expected.size()), expected), "") << c.name;
        // Checked for every case, since each changed setting must also be reflected in the sum.
        EXPECT_EQ(storedChecksum(bytes), byteSum(bytes)) << c.name;
    }
}

TEST(parameterBlock, ElementsAreFoundByNameInAnyOrderFirstOneWins)
{
    TempProject project;
    // Neither the root's name nor the unknown element matters. Eth_IP1 occurs twice and the 10 is
    // kept; the three absent octets come from the fallback, giving 10.168.0.5.
    project.write("pargen.xml", "<?xml version=\"1.0\"?>\n<Anything><Can_Baud>9</Can_Baud><Other>1</Other>"
                                "<Eth_IP1>10</Eth_IP1><Eth_IP1>11</Eth_IP1></Anything>");
    ImageCompiler compiler(project.workspace);
    ASSERT_TRUE(compiler.compile());
    EXPECT_EQ(compiler.parameterBlock().CanBitRate, 1000000u);
    EXPECT_EQ(compiler.parameterBlock().IpAddress, (IpBytes{10, 168, 0, 5}));
    EXPECT_EQ(compiler.parameterBlock().Gateway, (IpBytes{255, 255, 255, 255}));
    EXPECT_EQ(compiler.parameterBlock().NumByteIn, 20u);
}

TEST(parameterBlock, SealWritesAtThePositionAndNothingElse)
{
    TempProject project;
    ImageCompiler compiler(project.workspace);
    // Fills the block with its defaults without a compile, which is why the checksum below is 3606
    // again.
    compiler.resetParameterBlock();

    // Leaves 60 bytes before and 40 after the block, filled with 0xAA so that a stray write shows
    // up.
    std::vector<std::uint8_t> buffer(2048 + 100, 0xAA);
    auto end = compiler.sealParameterBlock(60, buffer);
    ASSERT_TRUE(end) << end.error().message();
    EXPECT_EQ(*end, 60 + 2048);
    for (std::size_t i = 0; i < 60; ++i)
        ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " before the block";
    for (std::size_t i = 60 + 2048; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " after the block";
    EXPECT_EQ(buffer[60 + 0x7FC], 0x16);
    EXPECT_EQ(buffer[60 + 0x7FD], 0x0E);
    EXPECT_EQ(compiler.parameterBlock().Checksum, 3606u);

    // 101 is one byte too far, as 101 + 2048 exceeds the 2148 bytes; -1 lies before the buffer;
    // and the largest 32-bit value would overflow if the block size were added to it in 32 bits. A
    // refusal must leave the buffer untouched.
    for (std::int32_t position : {61 + 40, -1, 2147483647}) {
        std::vector<std::uint8_t> small(2048 + 100, 0xAA);
        auto refused = compiler.sealParameterBlock(position, small);
        EXPECT_FALSE(refused) << "position " << position;
        EXPECT_EQ(small, std::vector<std::uint8_t>(2048 + 100, 0xAA)) << "position " << position;
    }
}

TEST(parameterBlock, LayoutRoundTripsThroughBytes)
{
    ParameterBlock original;
    // Four different bytes make a swapped order visible: 04 must come first and 01 last.
    original.CanBitRate = 0x01020304;
    original.IpAddress = {1, 2, 3, 4};
    original.Port2 = 0xBEEF;
    original.CanPolls = 0xA1B2C3D4;
    original.Reserved1B8[5] = 9;
    // Not the real sum of the block: toBytes() writes the field as it stands, and 0xCA at 0x7FF
    // shows that it was not recalculated.
    original.Checksum = 0xCAFEF00D;
    const auto bytes = original.toBytes();
    EXPECT_EQ(bytes[0x000], 0x04);
    EXPECT_EQ(bytes[0x003], 0x01);
    EXPECT_EQ(bytes[0x02B], 4);
    EXPECT_EQ(bytes[0x038], 0xEF);
    EXPECT_EQ(bytes[0x039], 0xBE);
    EXPECT_EQ(bytes[0x1B4], 0xD4);
    EXPECT_EQ(bytes[0x1B8 + 5], 9);
    EXPECT_EQ(bytes[0x7FF], 0xCA);
    EXPECT_EQ(ParameterBlock::fromBytes(bytes), original);
}

} // namespace
} // namespace velmira
