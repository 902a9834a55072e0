/*
 * Checks how typed IPv4 text is split, judged and turned into other forms. splitAddress hands back
 * the trimmed parts along with its verdict, dottedAddress gives the plain text and validIpNumbers
 * the four byte values. Blanks around parts, signs and leading zeros are accepted alike in these
 * forms, and text that is no address gives false or an empty optional.
 */
#include "core/update/ValidIp.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velmira {
namespace {

// "?" marks a part that was never reached and so was left as it was.
struct AddressCase
{
    const char* name;
    const char* text;
    bool valid;
    std::array<const char*, 4> parts;
};

TEST(ValidIp, AcceptsFourNumbersUpTo255AndHandsBackTheParts)
{
    // Each of the first three parts is stored once the dot after it is found: 10.0.0 has two dots,
    // so its third part stays untouched. The fourth takes everything after the third dot, hence
    // 1.5. A value out of range does not hold the parts back, so 256 is still returned.
    const AddressCase cases[] = {
        {"plain", "192.168.2.205", true, {"192", "168", "2", "205"}},
        {"zeros kept", "192.168.002.010", true, {"192", "168", "002", "010"}},
        {"blanks around parts", " 10 . 0 . 0 . 1 ", true, {"10", "0", "0", "1"}},
        {"tab and newline at the ends", "\t10.0.0.1\n", true, {"10", "0", "0", "1"}},
        {"lowest", "0.0.0.0", true, {"0", "0", "0", "0"}},
        {"highest", "255.255.255.255", true, {"255", "255", "255", "255"}},
        {"plus sign", "+10.0.0.1", true, {"+10", "0", "0", "1"}},
        {"minus zero", "-0.0.0.1", true, {"-0", "0", "0", "1"}},
        {"three parts", "10.0.0", false, {"10", "0", "?", "?"}},
        {"five parts", "10.0.0.1.5", false, {"10", "0", "0", "1.5"}},
        {"256", "256.0.0.1", false, {"256", "0", "0", "1"}},
        {"256 last", "1.2.3.256", false, {"1", "2", "3", "256"}},
        {"minus one", "-1.0.0.1", false, {"-1", "0", "0", "1"}},
        {"empty part", "10..0.1", false, {"10", "", "0", "1"}},
        {"empty last part", "10.0.0.", false, {"10", "0", "0", ""}},
        {"no dot", "10", false, {"?", "?", "?", "?"}},
        {"empty", "", false, {"?", "?", "?", "?"}},
        {"only blanks", "   ", false, {"?", "?", "?", "?"}},
        {"letters", "10.0.a.1", false, {"10", "0", "a", "1"}},
        {"hexadecimal", "0x10.0.0.1", false, {"0x10", "0", "0", "1"}},
        {"blank inside a part", "1 0.0.0.1", false, {"1 0", "0", "0", "1"}},
        {"two signs", "--5.0.0.1", false, {"--5", "0", "0", "1"}},
        {"sign alone", "+.0.0.1", false, {"+", "0", "0", "1"}},
        {"too large to hold", "99999999999999999999.0.0.1", false, {"99999999999999999999", "0", "0", "1"}},
    };
    for (const AddressCase& c : cases) {
        // Set up afresh for each case, so a part left from an earlier row cannot look like a
        // result.
        std::array<std::string, 4> parts{"?", "?", "?", "?"};
        EXPECT_EQ(splitAddress(c.text, parts[0], parts[1], parts[2], parts[3]), c.valid) << c.name;
        // The form without parts must reach the same verdict.
        EXPECT_EQ(splitAddress(c.text), c.valid) << c.name;
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i], c.parts[i]) << c.name << ": part " << i + 1;
    }
}

TEST(ValidIp, TheUpdaterReceivesThePlainDottedNumbers)
{
    // The numbers are written anew rather than copied from the text: 002 becomes 2, 0001 becomes 1
    // and -0 becomes 0.
    const struct
    {
        const char* text;
        std::optional<std::string> address;
    } cases[] = {
        {"192.168.2.205", "192.168.2.205"},
        {"-0.0.0.1", "0.0.0.1"},
        {"+1.2.3.4", "1.2.3.4"},
        {"0001.2.3.4", "1.2.3.4"},
        {"192.168.002.010", "192.168.2.10"},
        {" 10 . 0 . 0 . 1 ", "10.0.0.1"},
        {"-1.0.0.1", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dottedAddress(c.text), c.address) << c.text;
}

TEST(ValidIp, NumbersAreTheDecimalValuesOfTheParts)
{
    using Numbers = std::array<std::uint8_t, 4>;
    // A leading zero does not mean octal: 0177 is 177, not 127. Names are not looked up, so
    // localhost has no numbers.
    const std::pair<const char*, std::optional<Numbers>> cases[] = {
        {"192.168.002.010", Numbers{192, 168, 2, 10}},
        {"127.000.000.001", Numbers{127, 0, 0, 1}},
        {"0177.0.0.1", Numbers{177, 0, 0, 1}},
        {" 10 . 0 . 0 . 255 ", Numbers{10, 0, 0, 255}},
        {"+1.2.3.4", Numbers{1, 2, 3, 4}},
        {"-0.0.0.1", Numbers{0, 0, 0, 1}},
        {"0x7f.0.0.1", std::nullopt},
        {"localhost", std::nullopt},
    };
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(validIpNumbers(text), numbers) << text;
}

} // namespace
} // namespace velmira
