// Row commands of the frame tables and their effect on both documents: the
// frame document and the byte map saved with it as a pair.
#include "CoreTestSupport.h"
#include "core/documents/FrameMapLink.h"
#include "core/documents/XmlDocument.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmira {
namespace {

using test::TempFolder;

// Pairs a label for failure messages with the descriptor holding the side's file names, element
// names and columns, so one test body can serve both directions.
struct Side
{
    const char* name;
    const ProjectSide* documents;
};

const Side Sides[] = {{"send", &SentSide}, {"receive", &ReceivedSide}};

// A project whose frames 0x101, 0x102, ... each carry a map row "2k,2k+1"
// (B1 and B2; B3 to B8 none), unless the case gives other counts.
class Project
{
public:
    // Writes both documents to a temporary folder. The two counts are independent, so a case can
    // start with a map that is shorter or longer than the frame list, or with no map file.
    Project(const Side& side, std::size_t frames, std::size_t mapRows) : m_side(side)
    {
        std::string records;
        for (std::size_t k = 0; k < frames; ++k) {
            records += "<row";
            for (const FrameColumn& column : side.documents->columns) {
                // Each column gets some text, but only the Cob-ID differs between rows, and that
                // is how the saved frames are told apart later.
                std::string text = "x";
                if (column.attribute == "Cob_Id")
                    text = cobId(k);
                records += " " + std::string(column.attribute) + "=\"" + text + "\"";
            }
            records += "/>";
        }
        m_folder.write(std::string(side.documents->frameFileName),
                       "<" + std::string(side.documents->frameRoot) + "><" + std::string(side.documents->frameList) +
                           ">" + records + "</" + std::string(side.documents->frameList) + "></" +
                           std::string(side.documents->frameRoot) + ">");
        std::string rows;
        // The pair names the frame it was written for: k = 2 gives "4,5", which belongs to 0x103.
        // The NoMap test must come first, as its value would otherwise be taken for an enormous
        // row count.
        for (std::size_t k = 0; mapRows != NoMap && k < mapRows; ++k) {
            rows += "<row B1=\"" + std::to_string(2 * k) + "\" B2=\"" + std::to_string(2 * k + 1) + "\"";
            for (int n = 3; n <= 8; ++n)
                rows += " B" + std::to_string(n) + "=\"65535\"";
            rows += "/>";
        }
        if (mapRows != NoMap)
            m_folder.write(std::string(side.documents->mapFileName), "<" + std::string(side.documents->mapRoot) + ">" +
                                                                         rows + "</" +
                                                                         std::string(side.documents->mapRoot) + ">");
    }

    // The largest size_t stands for a missing file, which differs from 0: that writes a map whose
    // root has no rows.
    static constexpr std::size_t NoMap = static_cast<std::size_t>(-1);
    // Decimal digits are put behind "0x", so k = 9 gives "0x110" and not "0x10A". The identifiers
    // stay distinct, and 500 frames end at "0x600".
    static std::string cobId(std::size_t k) { return "0x" + std::to_string(101 + k); }

    std::string framePath() const { return (m_folder.path() / std::string(m_side.documents->frameFileName)).string(); }
    std::string mapPath() const { return (m_folder.path() / std::string(m_side.documents->mapFileName)).string(); }

    // The Cob-IDs of the saved frame document.
    std::vector<std::string> savedFrames() const
    {
        std::vector<std::string> ids;
        auto loaded = loadFrameTable(framePath(), *m_side.documents);
        EXPECT_TRUE(loaded);
        // The loop stops at recordCount because the table also has blank rows after the records.
        // The check on loaded is needed since a failed EXPECT does not leave the function.
        for (std::size_t row = 0; loaded && row < loaded->recordCount; ++row)
            ids.push_back(loaded->table.cell(row, CobIdColumn));
        return ids;
    }

    // The saved map rows as "B1,B2", or "none" when all eight are 65535.
    std::vector<std::string> savedMap() const
    {
        std::vector<std::string> rows;
        // The XML is read directly and not through loadLinkedByteMap, so the result shows the rows
        // really in the file, without any padding added on loading.
        auto document = loadDocument(mapPath());
        EXPECT_TRUE(document);
        if (!document)
            return rows;
        for (XmlElement row : childElements(documentRoot(**document))) {
            bool none = true;
            // An absent attribute gives an empty text, which is not "65535", so a row lacking one
            // of the eight does not pass for "none".
            for (int n = 1; n <= 8; ++n)
                none = none && attributeText(row, "B" + std::to_string(n)).value_or("") == "65535";
            rows.push_back(none ? "none"
                                : attributeText(row, "B1").value_or("") + "," + attributeText(row, "B2").value_or(""));
        }
        return rows;
    }

    // Only a reference is held, so the Side must outlive the project. The tests pass elements of
    // the global Sides array.
    const Side& m_side;
    TempFolder m_folder;
};

struct RowCase
{
    const char* name;
    std::size_t frames;
    std::size_t mapRows;
    std::function<bool(FrameTable&)> edit; // false: the command was refused
    // When false, the table must be left exactly as it was. Nothing is saved then, so the two
    // lists below are not compared.
    bool accepted;
    std::vector<std::string> frameIds; // Cob-IDs saved, by frame number (1 = 0x101), 0 for the inserted frame
    std::vector<std::string> map;
};

// Fills all columns, so the row counts as a frame with a Cob-ID and not as a blank row.
void fillFrame(FrameTable& table, std::size_t row, const std::string& cobId)
{
    for (std::size_t column = 0; column < table.columnCount(); ++column)
        table.setCell(row, column, column == CobIdColumn ? cobId : "x");
}

bool insertAt(FrameTable& table, std::size_t row)
{
    // The cells are filled only after the insertion is accepted. Filling them after a refusal
    // would overwrite the frame already at that row, and the check for an unchanged table would
    // fail.
    if (!table.insertRows({row}, {FrameRowContent{}}))
        return false;
    // Lies below the project's first identifier, 0x101, so it cannot clash with a frame already
    // there. Left blank, a row inserted above others would form a gap and fail the check before
    // saving.
    fillFrame(table, row, "0x100");
    return true;
}

bool remove(FrameTable& table, std::vector<std::size_t> rows)
{
    table.removeRows(std::move(rows));
    return true;
}

// Finds the gap and removes its rows in a single command. False means that there was nothing to
// close.
bool closeGap(FrameTable& table)
{
    auto gap = findRowGap(table);
    if (!gap)
        return false;
    table.removeRows(rowGapRows(table, *gap));
    return true;
}

const std::vector<std::string> ThreeFrames{"0x101", "0x102", "0x103"};

// The expected map shows whether a row followed its frame: 0x101 owns "0,1", 0x102 owns "2,3", and
// so on. A command that moved frames but left the map in place would save the right identifiers
// beside the wrong pairs.
const RowCase Cases[] = {
    {"nothing done", 3, 3, [](FrameTable&) { return true; }, true, ThreeFrames, {"0,1", "2,3", "4,5"}},
    {"insert at top",
     3,
     3,
     [](FrameTable& t) { return insertAt(t, 0); },
     true,
     {"0x100", "0x101", "0x102", "0x103"},
     {"none", "0,1", "2,3", "4,5"}},
    {"insert in the middle",
     3,
     3,
     [](FrameTable& t) { return insertAt(t, 1); },
     true,
     {"0x101", "0x100", "0x102", "0x103"},
     {"0,1", "none", "2,3", "4,5"}},
    {"insert at the end",
     3,
     3,
     [](FrameTable& t) { return insertAt(t, 3); },
     true,
     {"0x101", "0x102", "0x103", "0x100"},
     {"0,1", "2,3", "4,5", "none"}},
    {"insert into a full table", 500, 500, [](FrameTable& t) { return insertAt(t, 0); }, false, {}, {}},
    {"delete one", 3, 3, [](FrameTable& t) { return remove(t, {1}); }, true, {"0x101", "0x103"}, {"0,1", "4,5"}},
    {"delete several",
     4,
     4,
     [](FrameTable& t) {
         // The rows are given out of order, and they are positions in the table before the
         // removal. Of rows 0 to 3 only row 1 remains, which is 0x102 with "2,3". Removing them
         // one by one without sorting would hit other rows.
         return remove(t, {3, 0, 2});
     },
     true,
     {"0x102"},
     {"2,3"}},
    {"delete all",
     3,
     3,
     [](FrameTable& t) {
         return remove(t, {0, 1, 2});
     },
     true,
     {},
     {}},
    {"move the last up",
     3,
     3,
     [](FrameTable& t) { return t.moveRows({2}, -1); },
     true,
     {"0x101", "0x103", "0x102"},
     {"0,1", "4,5", "2,3"}},
    {"move two down",
     3,
     3,
     [](FrameTable& t) {
         // The two rows move as a block: 0x103 passes above both, and 0x101 and 0x102 keep their
         // order.
         return t.moveRows({0, 1}, 1);
     },
     true,
     {"0x103", "0x101", "0x102"},
     {"4,5", "0,1", "2,3"}},
    {"move the top row up",
     3,
     3,
     [](FrameTable& t) {
         // Row 0 has nowhere to go, so the whole command is refused and row 1 stays where it is
         // too.
         return t.moveRows({0, 1}, -1);
     },
     false,
     {},
     {}},
    {"move the bottom row down",
     3,
     3,
     [](FrameTable& t) {
         // Row 499 is the last of the table's 500. Row 2 could move by itself, but one row at the
         // edge refuses them all.
         return t.moveRows({2, 499}, 1);
     },
     false,
     {},
     {}},
    {"short map is padded", 3, 1, [](FrameTable&) { return true; }, true, ThreeFrames, {"0,1", "none", "none"}},
    {"missing map is padded",
     2,
     Project::NoMap,
     [](FrameTable&) { return true; },
     true,
     {"0x101", "0x102"},
     {"none", "none"}},
    {"padding moves with its frame",
     3,
     1,
     [](FrameTable& t) { return t.moveRows({0}, 1); },
     true,
     {"0x102", "0x101", "0x103"},
     {"none", "0,1", "none"}},
    {"extra rows kept when untouched",
     2,
     4,
     [](FrameTable&) { return true; },
     true,
     {"0x101", "0x102"},
     {"0,1", "2,3", "4,5", "6,7"}},
    {"extra rows kept by a cell edit",
     2,
     4,
     [](FrameTable& t) {
         // A cell edit leaves the order of rows alone, so the two map rows without a frame survive
         // the save. Compare the row command below, which drops them.
         t.setCell(0, TypeColumn, "y");
         return true;
     },
     true,
     {"0x101", "0x102"},
     {"0,1", "2,3", "4,5", "6,7"}},
    {"extra rows dropped by a row command",
     2,
     4,
     [](FrameTable& t) { return t.moveRows({1}, -1); },
     true,
     {"0x102", "0x101"},
     {"2,3", "0,1"}},
    {"extra rows kept after a command undone",
     2,
     4,
     [](FrameTable& t) {
         // The removed content goes back in at the same index with its map link. The order is
         // again that of the file, and all four map rows are kept.
         auto removed = t.removeRows({0});
         return t.insertRows({0}, std::move(removed));
     },
     true,
     {"0x101", "0x102"},
     {"0,1", "2,3", "4,5", "6,7"}},
    {"gap closed",
     3,
     3,
     [](FrameTable& t) {
         // An empty Cob-ID alone makes the row a gap, although its other cells still hold "x".
         // Closing it drops 0x101 together with its pair "0,1".
         t.setCell(0, CobIdColumn, "");
         return closeGap(t);
     },
     true,
     {"0x102", "0x103"},
     {"2,3", "4,5"}},
    {"two gaps closed at once",
     5,
     5,
     [](FrameTable& t) {
         // With rows 1 and 3 emptied, a single call must remove both. Rows 0, 2 and 4 remain, with
         // the pairs "0,1", "4,5" and "8,9".
         t.setCell(1, CobIdColumn, "");
         t.setCell(3, CobIdColumn, "");
         return closeGap(t);
     },
     true,
     {"0x101", "0x103", "0x105"},
     {"0,1", "4,5", "8,9"}},
    {"no gap to close", 3, 3, [](FrameTable& t) { return closeGap(t); }, false, {}, {}},
};

TEST(FrameRows, CommandsKeepEveryFrameWithItsMapRow)
{
    for (const Side& side : Sides) {
        for (const RowCase& c : Cases) {
            SCOPED_TRACE(std::string(side.name) + ": " + c.name);
            Project project(side, c.frames, c.mapRows);
            auto loaded = loadFrameTable(project.framePath(), *side.documents);
            ASSERT_TRUE(loaded) << loaded.error().message();
            auto map = loadLinkedByteMap(project.mapPath(), *loaded);
            ASSERT_TRUE(map) << map.error().message();

            // Copied after the map has been loaded for this table, so the copy also holds the map
            // links that a refused command must leave alone.
            const FrameTable before = loaded->table;
            const bool accepted = c.edit(loaded->table);
            ASSERT_EQ(accepted, c.accepted);
            if (!accepted) {
                // Goes over the blank rows as well, so content that slipped into the unused part
                // of the table would be noticed.
                for (std::size_t row = 0; row < before.rowCount(); ++row) {
                    ASSERT_EQ(loaded->table.mapRow(row), before.mapRow(row)) << "row " << row;
                    for (std::size_t column = 0; column < before.columnCount(); ++column)
                        ASSERT_EQ(loaded->table.cell(row, column), before.cell(row, column)) << "row " << row;
                }
                continue;
            }
            // Rows below a gap would not be saved, so each accepted case has to leave the frames
            // without one before the save.
            ASSERT_EQ(findRowGap(loaded->table), std::nullopt);
            auto saved = saveFramesWithMap(loaded->table, project.framePath(), *map, project.mapPath());
            ASSERT_TRUE(saved) << saved.error().message();
            EXPECT_EQ(project.savedFrames(), c.frameIds);
            EXPECT_EQ(project.savedMap(), c.map);
        }
    }
}

TEST(FrameRows, GapQuestionNamesTheRows)
{
    FrameTable table(SentSide);
    EXPECT_EQ(findRowGap(table), std::nullopt);
    // Rows 0, 1, 3, 6 and 9 become frames, which leaves holes at 2, 4, 5, 7 and 8. Row 9 is the
    // last frame, so the blank rows after it are no gap.
    for (std::size_t row : {0, 1, 3, 6, 9})
        fillFrame(table, row, "1");
    // A row with a type but no Cob-ID still counts as empty.
    table.setCell(2, TypeColumn, "only a type");
    auto gap = findRowGap(table);
    ASSERT_TRUE(gap);
    // The question counts rows from 1: index 2 is row 3, and indexes 3 to 9 are rows 4 to 10. It
    // names just the first empty row, while rowGapRows lists all five to remove.
    EXPECT_EQ(rowGapQuestion(*gap), "Rows 4 to 10 lie below the empty row 3 and would not be saved. Close the gap?");
    EXPECT_EQ(rowGapRows(table, *gap), (std::vector<std::size_t>{2, 4, 5, 7, 8}));
}

TEST(FrameRows, RemovedRowsGoBackWhereTheyWere)
{
    FrameTable table(ReceivedSide);
    for (std::size_t row = 0; row < 6; ++row)
        fillFrame(table, row, std::to_string(row));
    // Gives the six frames map links, so the comparison at the end can also show that the links
    // return with their rows.
    table.linkMapRows(6);
    const FrameTable before = table;
    const std::vector<std::size_t> rows{0, 2, 3, 5};
    auto removed = table.removeRows(rows);
    ASSERT_EQ(removed.size(), 4u);
    // Rows 1 and 4 are what is left and close up to the top. The table keeps its size, so the
    // freed rows show up blank behind them.
    EXPECT_EQ(table.cell(0, CobIdColumn), "1");
    EXPECT_EQ(table.cell(1, CobIdColumn), "4");
    EXPECT_TRUE(table.isBlankRow(2));
    EXPECT_TRUE(table.isBlankRow(499));
    // The indexes are the places the rows have once all are back, in ascending order, so the list
    // used for removing serves unchanged. The content is moved out here, which is why its size is
    // checked earlier.
    ASSERT_TRUE(table.insertRows(rows, std::move(removed)));
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        EXPECT_EQ(table.mapRow(row), before.mapRow(row)) << row;
        EXPECT_EQ(table.cell(row, CobIdColumn), before.cell(row, CobIdColumn)) << row;
    }
}

TEST(FrameRows, MapThatCannotBeReadIsAnError)
{
    Project project(Sides[0], 2, 0);
    // Replaces the valid, empty map with one that breaks off inside a tag. The frame document
    // stays intact, so its load succeeds and the error can come only from the map.
    project.m_folder.write("Send_Info.xml", "<Send_Frames_Info><row");
    auto loaded = loadFrameTable(project.framePath(), SentSide);
    ASSERT_TRUE(loaded);
    auto map = loadLinkedByteMap(project.mapPath(), *loaded);
    ASSERT_FALSE(map);
    EXPECT_NE(map.error().message().find("Send_Info.xml"), std::string::npos) << map.error().message();
}

// Another program (an auto-map, a byte-map editor) saves the map while the frame table is open: the frames'
// edits are laid over the map as it is now, and a map the edits leave alone is not written at all.
TEST(FrameRows, AMapSavedMeanwhileIsKept)
{
    struct Case
    {
        const char* name;
        std::size_t mapRows; // as the editor read it; the other program writes 3
        std::function<void(FrameTable&)> edit;
        std::vector<std::string> map;
    };
    // The editor read pairs starting at "0,1" while the other program writes pairs starting at
    // "40,41", so the saved numbers tell whose map was used. Deleting row 1 must drop "42,43" from
    // the newer map and keep its neighbours.
    const Case cases[] = {
        {"a mnemonic edited",
         3,
         [](FrameTable& t) { t.setCell(0, t.columnCount() - 1, "renamed"); },
         {"40,41", "42,43", "44,45"}},
        {"a frame deleted", 3, [](FrameTable& t) { t.removeRows({1}); }, {"40,41", "44,45"}},
        {"a row beyond the frames dropped meanwhile", 4, [](FrameTable& t) { t.removeRows({1}); }, {"40,41", "44,45"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project(Sides[0], 3, c.mapRows);
        auto loaded = loadFrameTable(project.framePath(), SentSide);
        ASSERT_TRUE(loaded);
        auto map = loadLinkedByteMap(project.mapPath(), *loaded);
        ASSERT_TRUE(map);

        std::string rows;
        for (int k = 0; k < 3; ++k)
            rows += "<row B1=\"" + std::to_string(40 + 2 * k) + "\" B2=\"" + std::to_string(41 + 2 * k) +
                    "\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/>";
        const std::string other = "<Send_Frames_Info>" + rows + "</Send_Frames_Info>";
        // This write has to fall between the load and the save, since it plays the part of the
        // other program.
        project.m_folder.write("Send_Info.xml", other);

        c.edit(loaded->table);
        auto saved = saveFramesWithMap(loaded->table, project.framePath(), *map, project.mapPath());
        ASSERT_TRUE(saved) << saved.error().message();
        EXPECT_EQ(project.savedMap(), c.map);
        // Three rows are expected only where the edit leaves the map alone. The file is then
        // compared byte for byte, because a rewrite could give the same rows in a different
        // layout.
        if (c.map.size() == 3) {
            EXPECT_EQ(project.m_folder.read("Send_Info.xml"), other);
        }
    }
}

// Frames another program saved meanwhile (an import appended some) would be dropped by the table's save: it is
// refused, naming the file, and neither document is touched.
TEST(FrameRows, FramesSavedMeanwhileAreNotOverwritten)
{
    Project project(Sides[1], 2, 2);
    auto loaded = loadFrameTable(project.framePath(), ReceivedSide);
    ASSERT_TRUE(loaded);
    auto map = loadLinkedByteMap(project.mapPath(), *loaded);
    ASSERT_TRUE(map);

    // A second project in its own folder supplies a valid pair with one more frame, which is
    // copied over the first project's files after they were loaded.
    Project other(Sides[1], 3, 3);
    project.m_folder.write("Receive_Frame.xml", other.m_folder.read("Receive_Frame.xml"));
    project.m_folder.write("Receive_Info.xml", other.m_folder.read("Receive_Info.xml"));
    // Gives the table a change of its own to save, one that would also alter the map.
    loaded->table.removeRows({0});
    auto saved = saveFramesWithMap(loaded->table, project.framePath(), *map, project.mapPath());
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message().find("Receive_Frame.xml was saved by another program"), std::string::npos)
        << saved.error().message();
    // Both files are compared with the other project's, as a save that wrote one of them before
    // refusing would leave frames and map out of step.
    EXPECT_EQ(project.savedFrames(), other.savedFrames());
    EXPECT_EQ(project.savedMap(), other.savedMap());
}

} // namespace
} // namespace velmira
