/*
 * Runs tables of hostile and ordinary strings through the two functions that make text fit for
 * messages. quotedValue is for a single value: it adds quotes, cuts after 80 characters and
 * escapes line breaks too. printableMessage is for a whole message: it cuts nothing and keeps line
 * feeds and tabs.
 */
#include "core/base/MessageText.h"

#include <gtest/gtest.h>
#include <string>

namespace velmira {
namespace {

TEST(MessageText, QuotedValuesAreCutAndEscaped)
{
    // Length counts characters, not bytes: 79 letters and two é are 81 characters in 83 bytes, and
    // the cut keeps the first é whole. The DEL literal is split because the 2 of "2J" would
    // otherwise count as another hex digit of \x9B.
    const struct
    {
        const char* name;
        std::string value;
        std::string quoted;
    } cases[] = {
        {"short", "two", "\"two\""},
        {"empty", "", "\"\""},
        {"exactly 80", std::string(80, '7'), "\"" + std::string(80, '7') + "\""},
        {"81", std::string(81, '7'), "\"" + std::string(80, '7') + "\u2026\" (81 characters)"},
        {"60 MB", std::string(60'000'000, '9'), "\"" + std::string(80, '9') + "\u2026\" (60000000 characters)"},
        {"cut between characters, not bytes", std::string(79, 'a') + "\u00E9\u00E9",
         "\"" + std::string(79, 'a') + "\u00E9\u2026\" (81 characters)"},
        {"terminal title and clear", "\x1B]0;PWNED\x07\x1B[2J", "\"\\x1B]0;PWNED\\x07\\x1B[2J\""},
        {"line break and tab", "a\nb\tc\r", "\"a\\x0Ab\\x09c\\x0D\""},
        {"DEL and C1 controls",
         "\x7F\xC2\x9B"
         "2J\xC2\x85",
         "\"\\x7F\\u009B2J\\u0085\""},
        {"not UTF-8", "\xFF\xC3(\xE2\x82", "\"\\xFF\\xC3(\\xE2\\x82\""},
        {"ordinary UTF-8 stays", "Gr\u00FC\u00DFe \u2192 \U0001F600", "\"Gr\u00FC\u00DFe \u2192 \U0001F600\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotedValue(c.value), c.quoted) << c.name;
}

TEST(MessageText, PrintableMessagesKeepLinesAndShowControls)
{
    // The NUL is appended as a string of length one, since a literal would end there.
    const struct
    {
        std::string message;
        std::string shown;
    } cases[] = {
        {"Send_Frame.xml: row 3: ok", "Send_Frame.xml: row 3: ok"},
        {"two\nlines\tand a tab\n", "two\nlines\tand a tab\n"},
        {"/tmp/x\x1B[2J is not a folder", "/tmp/x\\x1B[2J is not a folder"},
        {"bell\x07 and NUL" + std::string(1, '\0'), "bell\\x07 and NUL\\x00"},
        {"CSI \xC2\x9B and stray \x9B", "CSI \\u009B and stray \\x9B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableMessage(c.message), c.shown) << c.shown;
}

} // namespace
} // namespace velmira
