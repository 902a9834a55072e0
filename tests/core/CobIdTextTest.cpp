/*
 * Checks how a typed identifier turns into its hexadecimal and decimal reading, and when a refused
 * text earns a hint to write 0x in front.
 */
#include "core/documents/CobIdText.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(CobIdText, ReadsAsTheNumberRuleDoes)
{
    struct Case
    {
        const char* text;
        const char* reading;
    };
    // A leading blank is accepted but a trailing one is not, so "  0" reads as 0 while "181 " is
    // refused; " b5 " gets its hint with both blanks removed.
    const Case cases[] = {
        {"181", "= 0x0B5, 181 decimal"},
        {"0xB5", "= 0x0B5, 181 decimal"},
        {"$7ff", "= 0x7FF, 2047 decimal"},
        {"  0", "= 0x000, 0 decimal"},
        {"0x18FEF100", "= 0x18FEF100, 419361024 decimal"},
        {"-1", "= 0xFFFFFFFF, -1 decimal"},
        {"1F0", "not a number: write 0x1F0 for a hexadecimal identifier"},
        {" b5 ", "not a number: write 0xb5 for a hexadecimal identifier"},
        {"0x", "not a number"},
        {"12G", "not a number"},
        {"181 ", "not a number"},
        {"", ""},
        {"  ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cobIdReading(c.text), c.reading) << '"' << c.text << '"';
}

TEST(CobIdText, HintsOnlyAtHexadecimalDigitsWithoutPrefix)
{
    EXPECT_EQ(cobIdHexHint("1F0"), "write 0x1F0 for a hexadecimal identifier");
    EXPECT_EQ(cobIdHexHint("0B5"), "write 0x0B5 for a hexadecimal identifier");
    // Plain digits get no hint because they already read as decimal.
    for (const char* text : {"181", "0x1F0", "x1F0", "$1F0", "-1F0", "1F0h", "", "G"})
        EXPECT_EQ(cobIdHexHint(text), std::nullopt) << '"' << text << '"';
}

} // namespace
} // namespace velmira
