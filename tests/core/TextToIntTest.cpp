/*
 * Checks the conversion of text to a 32-bit integer with one table, running each text through both
 * the form that returns an optional and the form that takes a fallback.
 */
#include "core/base/TextToInt.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

struct NumberCase
{
    const char* text;
    std::optional<std::int32_t> expected;
};

TEST(TextToInt, ReadsNumbersAndRefusesEverythingElse)
{
    // Leading blanks pass, but a tab or a trailing blank does not. Hexadecimal digits may fill all
    // 32 bits, so 0xFFFFFFFF gives -1, while a decimal must fit the signed range. Leading zeros do
    // not count towards overflow. The lowest value is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const NumberCase cases[] = {
        {"20", 20},
        {"0x7FF", 2047},
        {"   0x7FF", 2047},
        {"$1F", 31},
        {"-5", -5},
        {"+7", 7},
        {"0x10", 16},
        {"$10", 16},
        {"16", 16},
        {"x10", 16},
        {"X10", 16},
        {"0X10", 16},
        {"0xabcdef", 0xABCDEF},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0xFFFFFFFF", -1},
        {"0x0000000010", 16},
        {"-0x10", -16},
        {"-$1", -1},
        {"+x1F", 31},
        {"-0x80000000", -2147483647 - 1},
        {"7FF", std::nullopt},
        {"1.5", std::nullopt},
        {"20 ", std::nullopt},
        {"16 ", std::nullopt},
        {"\t16", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x100000000", std::nullopt},
        {"0xG", std::nullopt},
        {"--5", std::nullopt},
        {"- 5", std::nullopt},
        {"0x-5", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"00000000000000000000000000002147483647", 2147483647},
        {"-00000000000000000000000000002147483648", -2147483647 - 1},
        {"00000000000000000000000000002147483648", std::nullopt},
        {"0000000000000000000099999999999", std::nullopt},
        {"99999999999999999999999x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textToInt(c.text), c.expected) << "text \"" << c.text << '"';
        // No row expects -12345, so a returned fallback cannot pass for a parsed number.
        EXPECT_EQ(textToInt(c.text, -12345), c.expected.value_or(-12345)) << "text \"" << c.text << '"';
    }
}

} // namespace
} // namespace velmira
