/*
 * Checks how an Error turns its separate parts into one message, and that the XML and candump
 * readers fill in those parts. Callers that print errors under a file heading use messageUnder,
 * which leaves out the file name when it equals the heading.
 */
#include "core/base/Error.h"

#include "core/documents/XmlDocument.h"
#include "core/exchange/CandumpReader.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

TEST(Error, MessageWritesTheSetPartsInOneOrder)
{
    struct Case
    {
        Error error;
        const char* message;
        const char* underOwnFile;
    };
    // The attribute is not written on its own: in the row case B2 appears in the message only
    // because the text mentions it. The first case sets no file, so all three forms are equal.
    const Case cases[] = {
        {{.text = "Cannot save /p/bank1.bin: No space left on device"},
         "Cannot save /p/bank1.bin: No space left on device",
         "Cannot save /p/bank1.bin: No space left on device"},
        {{.file = "Send_Info.xml", .row = 3, .attribute = "B2", .text = "the attribute B2 is missing"},
         "Send_Info.xml: row 3: the attribute B2 is missing",
         "row 3: the attribute B2 is missing"},
        {{.file = "pargen.xml", .heading = "not a well-formed XML document", .line = 2, .column = 7, .text = "x"},
         "pargen.xml: not a well-formed XML document: line 2, column 7: x",
         "not a well-formed XML document: line 2, column 7: x"},
        {{.file = "bus.log", .line = 4, .text = "not a frame"}, "bus.log: line 4: not a frame", "line 4: not a frame"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.messageUnder(c.error.file), c.underOwnFile);
        // A report headed by another file keeps the error's own file in front.
        EXPECT_EQ(c.error.messageUnder("Receive_Info.xml"), c.message);
    }
}

TEST(Error, ReadersKeepThePlaceInParts)
{
    // The closing tag that does not match stands on the second line. Only a non-zero column is
    // required, so the test does not depend on where in the tag the parser stops.
    auto document = parseDocument("<Par_Gen>\n<A>1</B></Par_Gen>", "pargen.xml");
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().file, "pargen.xml");
    EXPECT_EQ(document.error().line, 2u);
    EXPECT_GT(document.error().column, 0u);

    auto log = readCandump("(1.000000) can0 123#11\n\n(1.0) can0 12#11\n", "bus.log");
    ASSERT_FALSE(log);
    EXPECT_EQ(log.error().file, "bus.log");
    EXPECT_EQ(log.error().line, 3u);
    EXPECT_EQ(log.error().text, "not a candump -l frame line");

    // Wrapping names the file only where the error has none of its own.
    EXPECT_EQ(inFile(Error{.text = "cannot read /p/x.xml: Permission denied"}, "x.xml").message(),
              "x.xml: cannot read /p/x.xml: Permission denied");
    EXPECT_EQ(inFile(log.error(), "other.log").file, "bus.log");
}

} // namespace
} // namespace velmira
