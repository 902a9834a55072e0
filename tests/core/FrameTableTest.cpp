/*
 * Exercises the frame table from cell edits through checking, saving, loading, copy and paste, and
 * load warnings, once per project side. The fixture owns a temporary folder and builds valid rows
 * and XML text from the side's descriptor, so expected names follow the side under test. Many
 * tests fill a FrameTable with setCell, hand it to checkFrameTable or saveFrameTable, then read
 * the file back with loadFrameTable or compare its raw bytes. Loading does not apply the check's
 * rules, so placeholder values such as r0c0 load without error. Messages count rows from 1, cell
 * indexes from 0.
 */
#include "core/documents/FrameTable.h"

#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::TempFolder;
using test::writeFile;

// Both tables share the machinery; every test runs on each side.
struct SideCase
{
    const char* name;
    const ProjectSide* side;
    // The expected index, written out by hand apart from side->timeColumn, so that the first test
    // compares two independent values.
    std::size_t timeColumn;
};

// Names the side in test listings instead of dumping its bytes.
void PrintTo(const SideCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest builds a new fixture object for each test and side, so no test sees the table or
// folder object of another.
class FrameTableSides : public ::testing::TestWithParam<SideCase>
{
protected:
    const ProjectSide& side() const { return *GetParam().side; }

    // A valid frame in row `row`: Cob-ID, Type, Dimension and time filled.
    void fillValid(FrameTable& table, std::size_t row, std::string cobId = "0x100") const
    {
        table.setCell(row, CobIdColumn, std::move(cobId));
        table.setCell(row, TypeColumn, std::string(FrameType11Bits));
        table.setCell(row, DimensionColumn, "8");
        // The time goes through the side's own index because it is column 4 when sending and 3
        // when receiving. Columns not set here stay empty, which the check accepts.
        table.setCell(row, side().timeColumn, "100");
    }

    // A record with every attribute of the side set to `prefix` + its column number.
    std::string recordXml(std::size_t k, const std::string& extra = {}) const
    {
        std::string xml = "<row";
        // Each value tells where it came from: record 1, column 0 becomes Cob_Id="r1c0", so a
        // loaded cell shows at once whether a row or column has shifted.
        for (std::size_t c = 0; c < side().columns.size(); ++c)
            xml += " " + std::string(side().columns[c].attribute) + "=\"r" + std::to_string(k) + "c" +
                   std::to_string(c) + "\"";
        // The extra text lands inside the tag after the side's own attributes, so it must bring
        // its own leading blank, as in " Extra=\"x\"".
        return xml + extra + "/>";
    }

    // The records go in as they are, without escaping, which lets a test pass records that lack an
    // attribute.
    std::string documentXml(const std::string& records) const
    {
        return "<" + std::string(side().frameRoot) + "><" + std::string(side().frameList) + ">" + records + "</" +
               std::string(side().frameList) + "></" + std::string(side().frameRoot) + ">";
    }

    TempFolder m_folder;
    // Builds the path only; there is no file behind it until a test writes or saves one.
    fs::path path() const { return m_folder.path() / std::string(side().frameFileName); }
};

TEST_P(FrameTableSides, TimeColumnIsWhereTheSideSaysAndTitlesMatchAttributes)
{
    EXPECT_EQ(side().timeColumn, GetParam().timeColumn);
    EXPECT_EQ(side().columns[CobIdColumn].attribute, "Cob_Id");
    EXPECT_EQ(side().columns[TypeColumn].attribute, "Type");
    EXPECT_EQ(side().columns[DimensionColumn].attribute, "Dimension");
    // Later tests rely on Mnemonic being last: they reach it as columns.size() - 1 and use it as a
    // free text cell.
    EXPECT_EQ(side().columns.back().attribute, "Mnemonic");
}

TEST_P(FrameTableSides, EmptyTableIsValidAndWritesAnEmptyListElement)
{
    FrameTable table(side());
    // A passed check gives nullopt, not an empty string.
    EXPECT_EQ(failureMessage(checkFrameTable(table)), std::nullopt);
    ASSERT_TRUE(saveFrameTable(table, path().string()));

    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->recordCount, 0u);
    const std::string bytes = readFile(path());
    // The closing bracket is left out of the search, so the match holds whether or not attributes
    // follow the root's name.
    EXPECT_NE(bytes.find("<" + std::string(side().frameRoot)), std::string::npos) << bytes;
    // The list element must be written even with no records, because a load refuses a document
    // without it.
    EXPECT_NE(bytes.find("<" + std::string(side().frameList) + " />"), std::string::npos) << bytes;
}

TEST_P(FrameTableSides, MissingFileGivesAnEmptyTableWithoutError)
{
    // Only an absent file counts as an empty table; one that exists but cannot be parsed is an
    // error, as LoadErrorsNameFileRowAndAttribute shows.
    auto loaded = loadFrameTable((m_folder.path() / "absent.xml").string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->table.frameRowCount(), 0u);
}

TEST_P(FrameTableSides, RowsBelowTheFirstEmptyCobIdAreNeitherCheckedNorSaved)
{
    FrameTable table(side());
    fillValid(table, 0);
    fillValid(table, 1);
    table.setCell(2, TypeColumn, "junk"); // row 3: no Cob-ID, so the scan ends here
    // This row would fail the check if the scan got past the gap at index 2.
    fillValid(table, 3, "not a number");
    // This row is valid in itself, so its absence after the reload shows that rows are cut by
    // their position below the gap, not by their content.
    fillValid(table, 4);
    EXPECT_EQ(table.frameRowCount(), 2u);
    EXPECT_EQ(failureMessage(checkFrameTable(table)), std::nullopt) << "row 4 is invalid but lies below the gap";

    ASSERT_TRUE(saveFrameTable(table, path().string()));
    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->recordCount, 2u);
    EXPECT_EQ(loaded->table.cell(3, CobIdColumn), "");
    EXPECT_EQ(loaded->table.cell(4, CobIdColumn), "");
}

TEST_P(FrameTableSides, CobIdOfOnlyBlanksCountsAsFilled)
{
    FrameTable table(side());
    // A single blank is not an empty text, so the row belongs to the table; the check then refuses
    // it because a blank is no number.
    fillValid(table, 0, " ");
    EXPECT_EQ(table.frameRowCount(), 1u);
    EXPECT_EQ(failureMessage(checkFrameTable(table)), "Error row 1!! CAN Cob-Id must be between 0x000 and 0x7FF. ");
}

TEST_P(FrameTableSides, FullTableReportsTheLastRowAndWritesNothing)
{
    writeFile(path(), "old content");
    FrameTable table(side());
    // The identifiers are the decimals 0 to 499, all within the 11-bit limit of 2047, so the one
    // broken cell set below is the only reason to refuse the table.
    for (std::size_t row = 0; row < FrameTableRows; ++row)
        fillValid(table, row, std::to_string(row));
    table.setCell(499, DimensionColumn, "9");
    // No empty Cob-ID ends the scan here, so the count has to stop at the end of the table by
    // itself.
    EXPECT_EQ(table.frameRowCount(), 500u);
    EXPECT_EQ(failureMessage(checkFrameTable(table)), "Error row 500!! CAN Dimension must be between 1 and 8. ");
    // The test calls the check but not the save, so the file must still hold what was written at
    // the start.
    EXPECT_EQ(readFile(path()), "old content");
}

// One frame row, every check; the expected text is the whole message or empty for a pass.
struct CheckCase
{
    const char* name;
    const char* cobId;
    const char* type;
    const char* dimension;
    const char* time;
    // Leaves out the "Error row 2" in front, which the test adds.
    const char* message;
};

// These texts start with "!! " because the row number comes directly before them, and end in a
// blank because a hint in brackets may follow directly.
constexpr const char* Type11 = "!! Cob-Id Type must be 2.0A (11 bits) or 2.0B (29 bits). ";
constexpr const char* Cob11 = "!! CAN Cob-Id must be between 0x000 and 0x7FF. ";
constexpr const char* Cob29 = "!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF. ";
constexpr const char* dimension = "!! CAN Dimension must be between 1 and 8. ";
constexpr const char* Time = "!! TimeOut must be between 0 and 10000000 ms. ";

// The checks run in the order Type, Cob-ID, Dimension, time; the cases with "beats" in their name
// break two at once to pin that order. The bound comes from the type: text equal to "2.0A (11
// bits)", apart from case and outer blanks, allows up to 0x7FF (2047), and other non-blank text
// allows up to 0x1FFFFFFF. So 0x800 passes with "whatever", and "2.0A(11 bits)", lacking its inner
// blank, gets the 29-bit limit. Hexadecimal needs 0x or $; a bare 7FF is refused.
const CheckCase CheckCases[] = {
    {"2.0A upper bound", "0x7FF", "2.0A (11 bits)", "8", "0", ""},
    {"2.0A above bound", "0x800", "2.0A (11 bits)", "8", "0", Cob11},
    {"2.0B upper bound", "0x1FFFFFFF", "2.0B (29 bits)", "8", "0", ""},
    {"2.0B above bound", "0x20000000", "2.0B (29 bits)", "8", "0", Cob29},
    {"hex without prefix", "7FF", "2.0A (11 bits)", "8", "0", Cob11},
    {"decimal 2047", "2047", "2.0A (11 bits)", "8", "0", ""},
    {"dollar prefix", "$7FF", "2.0A (11 bits)", "8", "0", ""},
    {"leading blanks", "  0x10", "2.0A (11 bits)", "8", "0", ""},
    {"trailing blank", "16 ", "2.0A (11 bits)", "8", "0", Cob11},
    {"minus one 2.0A", "-1", "2.0A (11 bits)", "8", "0", Cob11},
    {"minus one 2.0B", "-1", "2.0B (29 bits)", "8", "0", Cob29},
    {"all ones pattern", "0xFFFFFFFF", "2.0B (29 bits)", "8", "0", Cob29},
    {"type in small letters", "0x7FF", "2.0a (11 BITS)", "8", "0", ""},
    {"type with blanks around", "0x7FF", "  2.0A (11 bits)\t", "8", "0", ""},
    {"2.0A with blanks is still 2.0A", "0x800", " 2.0a (11 bits) ", "8", "0", Cob11},
    {"other type text is 2.0B", "0x800", "whatever", "8", "0", ""},
    {"other type text bound", "0x20000000", "2.0A(11 bits)", "8", "0", Cob29},
    {"empty type", "0x10", "", "8", "0", Type11},
    {"type of only blanks", "0x10", " \t\r\n", "8", "0", Type11},
    {"empty type beats bad id", "0x20000000", "", "8", "0", Type11},
    {"id beats dimension", "0x800", "2.0A (11 bits)", "9", "0", Cob11},
    {"dimension 0", "1", "2.0A (11 bits)", "0", "0", dimension},
    {"dimension 1", "1", "2.0A (11 bits)", "1", "0", ""},
    {"dimension 8", "1", "2.0A (11 bits)", "8", "0", ""},
    {"dimension 9", "1", "2.0A (11 bits)", "9", "0", dimension},
    {"dimension empty", "1", "2.0A (11 bits)", "", "0", dimension},
    {"dimension hex", "1", "2.0A (11 bits)", "0x8", "0", ""},
    {"dimension beats time", "1", "2.0A (11 bits)", "9", "", dimension},
    {"time empty", "1", "2.0A (11 bits)", "1", "", Time},
    {"time 10000000", "1", "2.0A (11 bits)", "1", "10000000", ""},
    {"time 10000001", "1", "2.0A (11 bits)", "1", "10000001", Time},
    {"time negative", "1", "2.0A (11 bits)", "1", "-1", Time},
};

TEST_P(FrameTableSides, ChecksEachFrameRowInOrder)
{
    for (const CheckCase& c : CheckCases) {
        FrameTable table(side());
        // A valid first row puts the tested row second, so the check must go on past a good row
        // and report number 2.
        fillValid(table, 0);
        table.setCell(1, CobIdColumn, c.cobId);
        table.setCell(1, TypeColumn, c.type);
        table.setCell(1, DimensionColumn, c.dimension);
        table.setCell(1, side().timeColumn, c.time);
        auto message = failureMessage(checkFrameTable(table));
        // The expected text is a plain char pointer, so its first character is tested: an empty
        // text stands for a passed check.
        if (*c.message == '\0')
            EXPECT_EQ(message, std::nullopt) << c.name;
        else
            EXPECT_EQ(message, "Error row 2" + std::string(c.message)) << c.name;
    }
}

// A refusal keeps its standard text, names the cell for the editor, and adds
// the hexadecimal hint only to an identifier meant as hexadecimal.
TEST_P(FrameTableSides, RefusalNamesItsCellAndHintsAtHexadecimal)
{
    struct Case
    {
        const char* name;
        const char* cobId;
        const char* type;
        const char* dimension;
        std::size_t column; // SIZE_MAX: the side's time column
        // An empty text means that no hint may be given.
        const char* hint;
    };
    // The hint needs an identifier without prefix that consists of hexadecimal digits and holds at
    // least one letter. 2048 has no letter and 12G is not hexadecimal, so neither gets one. With
    // an empty type the refusal falls on the Type cell, and the unprefixed 1F0 beside it brings no
    // hint.
    const Case cases[] = {
        {"hex letters without prefix", "1F0", "2.0A (11 bits)", "8", CobIdColumn,
         "write 0x1F0 for a hexadecimal identifier"},
        {"small letters, 29 bits", "18fef100", "2.0B (29 bits)", "8", CobIdColumn,
         "write 0x18fef100 for a hexadecimal identifier"},
        {"decimal out of range", "2048", "2.0A (11 bits)", "8", CobIdColumn, ""},
        {"prefixed out of range", "0x800", "2.0A (11 bits)", "8", CobIdColumn, ""},
        {"letters that are not hex", "12G", "2.0A (11 bits)", "8", CobIdColumn, ""},
        {"empty type", "1F0", "", "8", TypeColumn, ""},
        {"dimension", "0x10", "2.0A (11 bits)", "9", DimensionColumn, ""},
        {"time", "0x10", "2.0A (11 bits)", "8", SIZE_MAX, ""},
    };
    for (const Case& c : cases) {
        FrameTable table(side());
        fillValid(table, 0);
        fillValid(table, 1, c.cobId);
        table.setCell(1, TypeColumn, c.type);
        table.setCell(1, DimensionColumn, c.dimension);
        // fillValid has already set a good time of 100; only the time case spoils it, so the other
        // cases are refused for their own cell.
        if (c.column == SIZE_MAX)
            table.setCell(1, side().timeColumn, "-1");
        const auto checked = checkFrameTable(table);
        ASSERT_FALSE(checked) << c.name;
        const Error& error = checked.error();
        const std::size_t column = c.column == SIZE_MAX ? side().timeColumn : c.column;
        // The row in the error counts from 1, so table index 1 is reported as 2.
        EXPECT_EQ(error.row, 2u) << c.name;
        EXPECT_EQ(error.attribute, side().columns[column].attribute) << c.name;
        EXPECT_TRUE(error.message().starts_with("Error row 2!! ")) << c.name << ": " << error.message();
        EXPECT_EQ(error.hint, c.hint) << c.name;
        // The bracket follows without a separator because the message already ends in a blank.
        // Without a hint both texts are the same.
        EXPECT_EQ(error.messageWithHint(), *c.hint ? error.message() + "(" + c.hint + ")" : error.message()) << c.name;
    }
}

TEST_P(FrameTableSides, SavesEveryTextAsTypedAndReadsItBack)
{
    FrameTable table(side());
    // The dollar form must come back as typed and not rewritten as 0x7FF.
    fillValid(table, 0, "$7FF");
    fillValid(table, 1, "2047");
    // Outer blanks, angle brackets, the ampersand and quotes would be lost or break the XML if the
    // writer did not escape them or trimmed the text.
    table.setCell(1, side().columns.size() - 1, " <Speed> & \"quoted\" ");
    // The check accepts this spelling because it ignores case and outer blanks, yet the save must
    // not replace it with the standard entry.
    table.setCell(1, TypeColumn, " 2.0a (11 bits)");
    ASSERT_EQ(failureMessage(checkFrameTable(table)), std::nullopt);
    ASSERT_TRUE(saveFrameTable(table, path().string()));

    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    // Row 2 was never filled; comparing it as well shows that the load adds nothing after the
    // saved records.
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < side().columns.size(); ++column)
            EXPECT_EQ(loaded->table.cell(row, column), table.cell(row, column)) << row << "," << column;
}

TEST_P(FrameTableSides, WritesAttributesInStoredOrderOnly)
{
    // An attribute the side does not know is no load error, but the table has no place for it, so
    // the next save drops it.
    writeFile(path(), documentXml(recordXml(0, " Extra=\"x\"")));
    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->table.cell(0, CobIdColumn), "r0c0");

    const std::string bytes = renderFrameTable(loaded->table);
    EXPECT_EQ(bytes.find("Extra"), std::string::npos) << bytes;
    // Each search starts at the previous hit, so an attribute written too early is not found and
    // the test fails.
    std::size_t at = 0;
    for (const FrameColumn& column : side().columns) {
        std::size_t next = bytes.find(std::string(column.attribute) + "=", at);
        ASSERT_NE(next, std::string::npos) << column.attribute << " missing or out of order in " << bytes;
        at = next;
    }
}

TEST_P(FrameTableSides, KeepsTheFirst500RecordsOf501)
{
    std::string records;
    // Records are numbered 0 to 500, so r499 is the last one kept and r500 the one dropped.
    for (std::size_t k = 0; k < 501; ++k)
        records += recordXml(k);
    writeFile(path(), documentXml(records));

    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    // recordCount tells how many records the file held, not how many were kept; frameTableWarnings
    // can report the surplus from it.
    EXPECT_EQ(loaded->recordCount, 501u);
    EXPECT_EQ(loaded->table.cell(499, 0), "r499c0");
    EXPECT_EQ(loaded->table.records().size(), 500u);
    EXPECT_EQ(renderFrameTable(loaded->table).find("r500c0"), std::string::npos);
}

TEST_P(FrameTableSides, LoadErrorsNameFileRowAndAttribute)
{
    const std::string file(side().frameFileName);
    const std::string root(side().frameRoot);
    const std::string list(side().frameList);
    const std::string missing(side().columns[side().timeColumn].attribute);
    std::string withoutTime = recordXml(1);
    // Cuts the whole attribute out of the record. Besides the name it removes eight characters:
    // the blank in front, the equals sign, two quotes and a four-character value such as r1c4.
    // That holds as long as record and column numbers have one digit each.
    withoutTime.replace(withoutTime.find(" " + missing + "="), missing.size() + 8, "");

    const struct
    {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"not well-formed", "<" + root + "><" + list + ">", file + ": not a well-formed XML document"},
        {"no list element", "<" + root + "><Other/></" + root + ">", file + ": the element " + list + " is missing"},
        {"record without attribute", documentXml(recordXml(0) + withoutTime),
         file + ": row 2: the attribute " + missing + " is missing"},
    };
    for (const auto& c : cases) {
        writeFile(path(), c.bytes);
        auto loaded = loadFrameTable(path().string(), side());
        ASSERT_FALSE(loaded) << c.name;
        // rfind with start position 0 tests for a prefix, which leaves the message free to add
        // details after the expected text.
        EXPECT_EQ(loaded.error().message().rfind(c.message, 0), 0u) << c.name << ": " << loaded.error().message();
        EXPECT_EQ(readFile(path()), c.bytes) << c.name << ": the file must stay as it was";
    }
}

TEST_P(FrameTableSides, RecordsAreChildrenOfTheListWhateverTheirName)
{
    std::string other = recordXml(1);
    // Turns "<row" into "<frame". The record closes itself, so there is no end tag to rename with
    // it.
    other.replace(1, 3, "frame");
    // The root is renamed too: the load finds the list element under any root name.
    writeFile(path(), "<?xml version=\"1.0\"?><AnyRoot><" + std::string(side().frameList) + ">" + recordXml(0) + other +
                          "</" + std::string(side().frameList) + "></AnyRoot>");
    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->table.cell(1, CobIdColumn), "r1c0");
}

TEST_P(FrameTableSides, FailedSaveKeepsTheOldFile)
{
    writeFile(path(), "old content");
    FrameTable table(side());
    fillValid(table, 0);
    // Makes the write fail after ten bytes, in the middle of the document rather than before it
    // starts.
    setWriteFaultAfterBytes(10);
    auto saved = saveFrameTable(table, path().string());
    // Switched off before the first assertion, because a failed ASSERT leaves the test at once and
    // the setting would still be on for the tests after it.
    setWriteFaultAfterBytes(std::nullopt);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message().find(path().string()), std::string::npos) << saved.error().message();
    EXPECT_EQ(readFile(path()), "old content");

    // The save does not create missing folders; it reports an error.
    auto missingFolder = saveFrameTable(table, (m_folder.path() / "gone" / "x.xml").string());
    EXPECT_FALSE(missingFolder);
}

TEST_P(FrameTableSides, ACellTheDocumentCannotHoldIsRefusedNotCutShort)
{
    writeFile(path(), "old content");
    FrameTable table(side());
    fillValid(table, 0);
    fillValid(table, 1);
    const std::size_t mnemonic = side().columns.size() - 1;
    // The length is given because a plain literal would end at the zero byte and the cell would
    // hold just "ab".
    table.setCell(1, mnemonic, std::string("ab\0cd", 5));
    auto saved = saveFrameTable(table, path().string());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(),
              std::string(side().frameFileName) +
                  ": row 2: Mnemonic holds a control character, which the document cannot store");
    EXPECT_EQ(readFile(path()), "old content");

    // Tab and line break are control characters that XML can carry. A raw one inside an attribute
    // is normally read back as a blank, so getting the same text back also covers the way they are
    // escaped.
    table.setCell(1, mnemonic, "tab\tand\nline");
    ASSERT_TRUE(saveFrameTable(table, path().string()));
    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->table.cell(1, mnemonic), "tab\tand\nline");
}

TEST_P(FrameTableSides, CopyAndPasteRoundTripAsTabSeparatedLines)
{
    FrameTable source(side());
    fillValid(source, 0, "0x181");
    fillValid(source, 1, "$7FF");
    source.setCell(1, side().columns.size() - 1, "label with blanks");
    // The fields are top, left, bottom and right, with both ends included, so this covers two full
    // rows.
    const CellRange all{0, 0, 1, side().columns.size() - 1};
    const std::string text = source.copyText(all);
    std::string firstLine = source.cell(0, 0);
    for (std::size_t column = 1; column < side().columns.size(); ++column)
        firstLine += "\t" + source.cell(0, column);
    // Each copied line ends in a line break, the last one too, so two rows give two breaks.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), firstLine + "\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

    FrameTable target(side());
    std::optional<CellRange> changed;
    // pasteText returns the cells it refused; an empty result means that all went in.
    EXPECT_TRUE(target.pasteText(5, 0, text, &changed).empty());
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->top, 5u);
    EXPECT_EQ(changed->bottom, 6u);
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t column = 0; column < side().columns.size(); ++column)
            EXPECT_EQ(target.cell(row + 5, column), source.cell(row, column)) << row << "," << column;

    // Spreadsheets end lines with CRLF; a paste at the right edge drops what does not fit.
    FrameTable clipped(side());
    // The paste starts in the last cell of the table, so b has no column left and the second line
    // has no row.
    clipped.pasteText(499, side().columns.size() - 1, "a\tb\r\nc\td\r\n");
    EXPECT_EQ(clipped.cell(499, side().columns.size() - 1), "a");
}

TEST_P(FrameTableSides, CopyQuotesCellsThatTabSeparatedLinesCannotHold)
{
    // A cell is quoted when it holds a tab, CR or LF, or starts with a quote; inside such a cell
    // each quote is doubled. A quote further in does not matter by itself, so say "hi" is copied
    // unchanged.
    const struct
    {
        const char* name;
        std::string cell;
        std::string copied;
    } cases[] = {
        {"plain", "Speed rpm", "Speed rpm"},          {"empty", "", ""},
        {"tab", "Speed\trpm", "\"Speed\trpm\""},      {"line break", "Speed\nrpm", "\"Speed\nrpm\""},
        {"CRLF", "Speed\r\nrpm", "\"Speed\r\nrpm\""}, {"lone CR", "Speed\rrpm", "\"Speed\rrpm\""},
        {"quote inside", "say \"hi\"", "say \"hi\""}, {"leading quote", "\"hi\" there", "\"\"\"hi\"\" there\""},
        {"tab and quotes", "a\"\tb", "\"a\"\"\tb\""},
    };
    // The last two columns are text cells on both sides.
    const std::size_t left = side().columns.size() - 2;
    const std::size_t right = left + 1;
    for (const auto& c : cases) {
        FrameTable source(side());
        source.setCell(0, left, "x");
        source.setCell(0, right, c.cell);
        source.setCell(1, left, "y");
        // The right cell of the second row was never set; its tab is still written, so the line
        // keeps both fields.
        EXPECT_EQ(source.copyText({0, left, 1, right}), "x\t" + c.copied + "\ny\t\n") << c.name;

        FrameTable target(side());
        // The old text shows that an empty field in the paste clears its cell instead of skipping
        // it.
        target.setCell(6, right, "old");
        std::optional<CellRange> changed;
        EXPECT_TRUE(target.pasteText(5, left, source.copyText({0, left, 1, right}), &changed).empty()) << c.name;
        ASSERT_TRUE(changed) << c.name;
        EXPECT_EQ(changed->bottom, 6u) << c.name << ": a quoted line break starts no new row";
        EXPECT_EQ(target.cell(5, left), "x") << c.name;
        EXPECT_EQ(target.cell(5, right), c.cell) << c.name;
        EXPECT_EQ(target.cell(6, left), "y") << c.name;
        EXPECT_EQ(target.cell(6, right), "") << c.name;
        EXPECT_EQ(target.cell(7, left), "") << c.name;
    }
}

TEST_P(FrameTableSides, PasteReadsSpreadsheetQuotingLeniently)
{
    using Rows = std::vector<std::vector<std::string>>;
    // A quote opens a quoted field only at the start of that field. Without a closing quote it is
    // ordinary text, so "abc stays as typed, and text after the closing quote is added to the
    // field: "ab"c gives abc. A final line end does not start another row.
    const struct
    {
        const char* name;
        std::string pasted;
        Rows cells; // from the paste position on
    } cases[] = {
        {"quoted plain text", "\"abc\"\tdef\n", {{"abc", "def"}}},
        {"doubled quotes", "\"a\"\"b\"\"\"\n", {{"a\"b\""}}},
        {"unclosed quote is plain text", "\"abc\tdef\n", {{"\"abc", "def"}}},
        {"text after the closing quote is kept", "\"ab\"c\td", {{"abc", "d"}}},
        {"quote inside a plain field", "a\"b\"\tc", {{"a\"b\"", "c"}}},
        {"quoted field then CRLF", "\"a\tb\"\r\nc\r\n", {{"a\tb"}, {"c"}}},
        {"quoted empty field", "\"\"\tz\n", {{"", "z"}}},
        {"empty line clears the cell", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"trailing tab gives an empty field", "a\t", {{"a", ""}}},
        {"no final line end", "a\tb", {{"a", "b"}}},
    };
    const std::size_t left = side().columns.size() - 2;
    for (const auto& c : cases) {
        FrameTable table(side());
        // The longest case pastes three rows, so four prefilled rows leave at least one below each
        // paste for the last check.
        for (std::size_t row = 0; row < 4; ++row)
            for (std::size_t column = left; column < side().columns.size(); ++column)
                table.setCell(row, column, "old");
        std::optional<CellRange> changed;
        EXPECT_TRUE(table.pasteText(0, left, c.pasted, &changed).empty()) << c.name;
        ASSERT_TRUE(changed) << c.name;
        EXPECT_EQ(changed->bottom, c.cells.size() - 1) << c.name;
        for (std::size_t row = 0; row < c.cells.size(); ++row)
            for (std::size_t j = 0; j < c.cells[row].size(); ++j)
                EXPECT_EQ(table.cell(row, left + j), c.cells[row][j]) << c.name << ": row " << row << " field " << j;
        EXPECT_EQ(table.cell(c.cells.size(), left), "old") << c.name << ": the row after the paste is untouched";
    }
}

TEST_P(FrameTableSides, PasteIntoDropDownTakesOnlyItsEntries)
{
    FrameTable table(side());
    table.setCell(0, TypeColumn, std::string(FrameType29Bits));
    table.setCell(1, TypeColumn, std::string(FrameType29Bits));
    // Pasting compares with the drop-down entries exactly, so the small a on the first line is
    // refused although checkFrameTable would accept it.
    auto refused = table.pasteText(0, CobIdColumn, "0x10\t2.0a (11 bits)\n0x11\t2.0A (11 bits)\n0x12\t\n");
    ASSERT_EQ(refused.size(), 1u);
    // Refused cells are reported by table index from 0, unlike the row in an Error.
    EXPECT_EQ(refused[0].row, 0u);
    EXPECT_EQ(refused[0].column, TypeColumn);
    EXPECT_EQ(refused[0].text, "2.0a (11 bits)");
    EXPECT_EQ(table.cell(0, TypeColumn), FrameType29Bits) << "a refused cell keeps its text";
    EXPECT_EQ(table.cell(0, CobIdColumn), "0x10") << "the rest of the paste goes in";
    EXPECT_EQ(table.cell(1, TypeColumn), FrameType11Bits);
    EXPECT_EQ(table.cell(2, TypeColumn), "") << "an empty text clears a drop-down cell";
}

TEST_P(FrameTableSides, WarningsForWhatTheEditorAndCompilerReadDifferently)
{
    std::string records;
    // Swaps the placeholders for Cob-ID and Type in a complete record; the other attributes keep
    // theirs, since loading does not check them.
    auto typed = [&](const std::string& cobId, const std::string& type) {
        std::string r = recordXml(0);
        r.replace(r.find("r0c0"), 4, cobId);
        r.replace(r.find("r0c1"), 4, type);
        return r;
    };
    records += typed("1", "2.0B (29 bits)");
    // Rows 2 and 3 carry types that are no exact drop-down entry, one by its case and one by its
    // blanks, and each brings a warning; rows 1 and 4 match exactly and bring none.
    records += typed("2", "2.0b (29 BITS)");
    records += typed("3", " 2.0B(29 bits) ");
    records += typed("4", "2.0A (11 bits)");
    // The fifth of six records has no Cob-ID, so exactly one row lies below it, the number the
    // warning gives.
    records += typed("", "2.0A (11 bits)");
    records += typed("6", "2.0A (11 bits)");
    writeFile(path(), documentXml(records));
    auto loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();

    auto warnings = frameTableWarnings(*loaded);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].rfind("row 2: Type \"2.0b (29 BITS)\"", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("row 3: Type", 0), 0u) << warnings[1];
    EXPECT_EQ(warnings[2], "row 5 has an empty Cob_Id: it and the 1 row(s) below it are dropped by the "
                           "next OK in the editor");

    std::string many;
    // Identifiers start at 1 and none is empty, so the surplus over 500 is the single thing to
    // warn about.
    for (std::size_t k = 0; k < 502; ++k)
        many += typed(std::to_string(k + 1), "2.0A (11 bits)");
    writeFile(path(), documentXml(many));
    loaded = loadFrameTable(path().string(), side());
    ASSERT_TRUE(loaded) << loaded.error().message();
    warnings = frameTableWarnings(*loaded);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "502 records, of which the editor keeps the first 500");
}

// The time columns 4 and 3 are written out here as the expected values. The last argument names
// each instance after its side; GoogleTest allows only letters, digits and underscores in such
// names.
INSTANTIATE_TEST_SUITE_P(Frames, FrameTableSides,
                         ::testing::Values(SideCase{"Send", &SentSide, 4}, SideCase{"Receive", &ReceivedSide, 3}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace velmira
