/*
 * Writes small project folders and checks how byte maps are opened, saved, typed in and checked,
 * down to the exact message of a refusal. SideProject lays out the size setting, the frame list
 * and the map of one side; a test writes the ones it needs, opens them and compares the resulting
 * lines and entries, often after saving and opening again. A document that was not written does
 * not exist, which is a case of its own. The ByteMapSides tests run once for each side and take
 * element and file names from it, while the tests of typed entries and collisions need no folder.
 */
#include "core/documents/ByteMap.h"

#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace velmira {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::TempFolder;
using test::writeFile;

// Both values are texts, so that a test can store odd notations such as " 0x181" or a length of
// "259" exactly as a file might hold them.
struct Frame
{
    std::string cobId;
    std::string dimension;
};

using MapRow = std::vector<std::string>; // B1, B2, ... as stored; fewer than eight leaves the rest out

// A project folder holding one side's three documents.
class SideProject
{
public:
    // Only works out the three paths; no document is written until bound, frames or map is called.
    // The side is kept by reference and has to outlive the project.
    explicit SideProject(const ProjectSide& side) : m_side(side)
    {
        // The order is that of ByteMapPaths: communication, frames, map. All three are plain
        // strings, so a swap would compile and only show up as wrong file contents.
        m_paths = {(m_folder.path() / "pargen.xml").string(), (m_folder.path() / side.frameFileName).string(),
                   (m_folder.path() / side.mapFileName).string()};
    }

    // Writes the setting that limits the image, under the side's own element name. For the sending
    // side, "8" gives <Eth_NumByte_OUT>8</Eth_NumByte_OUT> inside Par_Gen.
    void bound(const std::string& text) const
    {
        writeFile(m_paths.communication, "<Par_Gen><" + std::string(m_side.sizeElement()) + ">" + text + "</" +
                                             std::string(m_side.sizeElement()) + "></Par_Gen>");
    }
    // The values go into the XML without escaping, so they must not hold quotes, "<" or "&". Tests
    // call this again on the same project to stand for a later edit of the list.
    void frames(const std::vector<Frame>& list) const
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<Frames><" + std::string(m_side.frameList) + ">";
        for (const Frame& frame : list)
            xml += "<row Cob_Id=\"" + frame.cobId + "\" Type=\"2.0A (11 bits)\" Dimension=\"" + frame.dimension +
                   "\" Mnemonic=\"\"/>";
        writeFile(m_paths.frames, xml + "</" + std::string(m_side.frameList) + "></Frames>");
    }
    // Attributes are numbered from 1: the row {"3", "4"} becomes <row B1="3" B2="4"/>, with B3 to
    // B8 absent. As in frames, nothing is escaped.
    void map(const std::vector<MapRow>& rows) const
    {
        std::string xml = "<" + std::string(m_side.mapRoot) + ">";
        for (const MapRow& row : rows) {
            xml += "<row";
            for (std::size_t i = 0; i < row.size(); ++i)
                xml += " B" + std::to_string(i + 1) + "=\"" + row[i] + "\"";
            xml += "/>";
        }
        writeFile(m_paths.map, xml + "</" + std::string(m_side.mapRoot) + ">");
    }

    const ByteMapPaths& paths() const { return m_paths; }

private:
    TempFolder m_folder;
    const ProjectSide& m_side;
    ByteMapPaths m_paths;
};

using Positions = std::array<std::uint16_t, 8>;
// Stands for a byte that has no place in the image. The map stores it as 65535, which is why 65534
// is the highest usable position.
constexpr std::uint16_t N = NoImageByte;

// Takes the positions as given, even those beyond the length, so the caller has to fill the unused
// ones with N.
ByteMapEntry entry(std::uint8_t dim, Positions positions)
{
    ByteMapEntry info;
    info.dimension = dim;
    info.positions = positions;
    return info;
}

// Takes the attributes as raw text, so a case can leave one out or spoil it, which
// SideProject::frames cannot do.
std::string row(const std::string& attributes)
{
    return "<row " + attributes + "/>";
}

// ---------------------------------------------------------------------------
// Opening and saving: the two sides read and write alike, each with its own names.

struct SideCase
{
    const char* name;
    // Points at SentSide or ReceivedSide itself, so a test can tell the sides apart by address.
    const ProjectSide* side;
};

// GoogleTest prints the parameter of a failed or listed case by this, not as raw bytes.
void PrintTo(const SideCase& c, std::ostream* out)
{
    *out << c.name;
}

// Gives each TEST_P below the side it runs for. Expected names should be taken from side(), as a
// literal would be right for one side only.
class ByteMapSides : public ::testing::TestWithParam<SideCase>
{
protected:
    const ProjectSide& side() const { return *GetParam().side; }
};

// The last argument makes "Send" and "Receive" the suffix of the test names, so a failure tells
// which side it belongs to.
INSTANTIATE_TEST_SUITE_P(BothSides, ByteMapSides,
                         ::testing::Values(SideCase{"Send", &SentSide}, SideCase{"Receive", &ReceivedSide}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_P(ByteMapSides, NoDocumentsGiveNoFramesAndAnEmptyMapOnSave)
{
    SideProject project(side());
    auto state = openByteMap(project.paths(), side());
    ASSERT_TRUE(state) << state.error().message();
    // Without a communication document the image size falls back to 500.
    EXPECT_EQ(state->imageSize, 500);
    EXPECT_TRUE(state->lines.empty());
    EXPECT_TRUE(state->entries.empty());

    // Saving no entries still writes a document: its root element is there and it counts 0 rows.
    ASSERT_TRUE(saveByteMap(project.paths().map, side(), state->entries));
    auto rows = countByteMapRows(project.paths().map);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, 0u);
    EXPECT_NE(readFile(project.paths().map).find(side().mapRoot), std::string::npos);
}

TEST_P(ByteMapSides, TheBoundComesFromItsOwnSettingOr500)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> communication; // whole document; nothing for no file
        std::int32_t expected;
    };
    const std::string element(side().sizeElement());
    // The size element of the opposite side, for the case that shows that one side's setting does
    // not leak into the other.
    const std::string other(&side() == &SentSide ? "Eth_NumByte_IN" : "Eth_NumByte_OUT");
    // The fallback to 500 is for a setting that is absent or cannot be read as a number. A stored
    // 0 is a number and is kept, giving an image without any byte.
    const std::vector<Case> cases{
        {"no file", std::nullopt, 500},
        {"decimal", "<Par_Gen><" + element + ">64</" + element + "></Par_Gen>", 64},
        {"hexadecimal", "<Par_Gen><" + element + ">0x10</" + element + "></Par_Gen>", 16},
        {"zero", "<Par_Gen><" + element + ">0</" + element + "></Par_Gen>", 0},
        {"not a number", "<Par_Gen><" + element + ">many</" + element + "></Par_Gen>", 500},
        {"empty", "<Par_Gen><" + element + "/></Par_Gen>", 500},
        {"only the other side's setting", "<Par_Gen><" + other + ">7</" + other + "></Par_Gen>", 500},
        {"element with children", "<Par_Gen><" + element + "><x/></" + element + "></Par_Gen>", 500},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the "no file" case cannot find a document written for
        // another one.
        SideProject project(side());
        if (c.communication)
            writeFile(project.paths().communication, *c.communication);
        auto state = openByteMap(project.paths(), side());
        ASSERT_TRUE(state) << c.name << ": " << state.error().message();
        EXPECT_EQ(state->imageSize, c.expected) << c.name;
    }
}

TEST_P(ByteMapSides, FramesTakeTheirCobIdAsStoredAndTheLowEightBitsOfDimension)
{
    SideProject project(side());
    // 259 is 0x103, and its low eight bits are 3. The Cob_Id is not interpreted at all: the blank
    // in " 0x181" and the "$" in "$7FF" come back as stored.
    project.frames({{" 0x181", "8"}, {"$7FF", "3"}, {"12", "259"}, {"13", "0"}});
    auto state = openByteMap(project.paths(), side());
    ASSERT_TRUE(state) << state.error().message();
    EXPECT_EQ(state->lines, (std::vector<std::string>{" 0x181", "$7FF", "12", "13"}));
    ASSERT_EQ(state->entries.size(), 4u);
    EXPECT_EQ(state->entries[0].dimension, 8);
    EXPECT_EQ(state->entries[1].dimension, 3);
    EXPECT_EQ(state->entries[2].dimension, 3) << "259 keeps its low 8 bits";
    EXPECT_EQ(state->entries[3].dimension, 0);
    for (const ByteMapEntry& info : state->entries)
        EXPECT_EQ(info.positions, (Positions{N, N, N, N, N, N, N, N})) << "without a map every byte is none";
}

TEST_P(ByteMapSides, MapRowsFollowFramesByPositionAndOnlyBytesInUseAreRead)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        std::vector<MapRow> rows;
        // One set of eight positions per frame, not per map row; a row without a frame has no
        // counterpart here.
        std::vector<Positions> expected;
    };
    const MapRow full{"10", "11", "12", "13", "14", "15", "16", "17"};
    // A frame's length decides how many attributes of its row are read. With length 2, "junk" in
    // B3 is never looked at, while "0x1F" and "$20" give 31 and 32. Of a larger number the low 16
    // bits count: 70000 - 65536 = 4464, and -1 becomes 65535, which is none. Since rows belong to
    // frames by position, deleting the second of four frames hands its row 20 to 27 to the third
    // one, which uses two bytes of it, and the last row is left over.
    const std::vector<Case> cases{
        {"bytes beyond the length are none whatever is stored", {{"1", "3"}}, {full}, {{10, 11, 12, N, N, N, N, N}}},
        {"bytes beyond the length may be absent or not numbers",
         {{"1", "2"}},
         {{"0x1F", "$20", "junk"}},
         {{31, 32, N, N, N, N, N, N}}},
        {"65535 and -1 read as none, larger numbers keep their low 16 bits",
         {{"1", "3"}},
         {{"65535", "-1", "70000"}},
         {{N, N, 4464, N, N, N, N, N}}},
        // The second of four frames was deleted after the map was saved.
        {"a deleted middle frame shifts the maps",
         {{"A", "8"}, {"C", "2"}, {"D", "8"}},
         {full,
          {"20", "21", "22", "23", "24", "25", "26", "27"},
          {"30", "31", "32", "33", "34", "35", "36", "37"},
          {"40", "41", "42", "43", "44", "45", "46", "47"}},
         {{10, 11, 12, 13, 14, 15, 16, 17}, {20, 21, N, N, N, N, N, N}, {30, 31, 32, 33, 34, 35, 36, 37}}},
        {"an appended frame starts all none",
         {{"A", "2"}, {"B", "8"}},
         {{"5", "6", "65535", "65535", "65535", "65535", "65535", "65535"}},
         {{5, 6, N, N, N, N, N, N}, {N, N, N, N, N, N, N, N}}},
    };
    for (const Case& c : cases) {
        SideProject project(side());
        project.frames(c.frames);
        project.map(c.rows);
        auto state = openByteMap(project.paths(), side());
        ASSERT_TRUE(state) << c.name << ": " << state.error().message();
        // Has to be an ASSERT: the loop below indexes the entries up to the expected count and
        // would run past a shorter list.
        ASSERT_EQ(state->entries.size(), c.expected.size()) << c.name;
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(state->entries[k].positions, c.expected[k]) << c.name << ", frame " << k;
    }
}

TEST_P(ByteMapSides, UnreadableDocumentsStopTheOpeningWithAMessageNamingThePlace)
{
    struct Case
    {
        const char* name;
        std::string frameXml;
        // An empty text means that no map file is written, so the error has to come from the frame
        // list.
        std::string mapXml;
        std::string message;
    };
    const std::string list(side().frameList);
    const std::string frameFile(side().frameFileName);
    const std::string mapFile(side().mapFileName);
    // Both frames have length 2, so B1 and B2 are in use and must be present and readable in each
    // map row.
    const std::string twoFrames = "<F><" + list + ">" + row("Cob_Id=\"1\" Dimension=\"2\"") +
                                  row("Cob_Id=\"2\" Dimension=\"2\"") + "</" + list + "></F>";
    // Rows are counted from 1 in messages. In the case of the missing map attribute the first row
    // is complete, so the message has to name row 2. Stored numbers are stricter than typed ones:
    // "2 " with its trailing blank is refused here, whereas commitByteEntry accepts blanks around
    // a number.
    const std::vector<Case> cases{
        {"no list element", "<F><Other/></F>", "", frameFile + ": the element " + list + " is missing"},
        {"no Cob_Id", "<F><" + list + ">" + row("Dimension=\"2\"") + "</" + list + "></F>", "",
         frameFile + ": row 1: the attribute Cob_Id is missing"},
        {"no Dimension",
         "<F><" + list + ">" + row("Cob_Id=\"1\" Dimension=\"2\"") + row("Cob_Id=\"2\"") + "</" + list + "></F>", "",
         frameFile + ": row 2: the attribute Dimension is missing"},
        {"Dimension not a number", "<F><" + list + ">" + row("Cob_Id=\"1\" Dimension=\"two\"") + "</" + list + "></F>",
         "", frameFile + ": row 1: Dimension \"two\" is not a number"},
        {"map attribute missing for a byte in use", twoFrames,
         "<M>" + row("B1=\"1\" B2=\"2\"") + row("B1=\"3\"") + "</M>", mapFile + ": row 2: the attribute B2 is missing"},
        {"map attribute not a number", twoFrames, "<M>" + row("B1=\"1\" B2=\"2 \"") + "</M>",
         mapFile + ": row 1: B2 \"2 \" is not a number"},
    };
    for (const Case& c : cases) {
        SideProject project(side());
        writeFile(project.paths().frames, c.frameXml);
        if (!c.mapXml.empty())
            writeFile(project.paths().map, c.mapXml);
        auto state = openByteMap(project.paths(), side());
        ASSERT_FALSE(state) << c.name;
        EXPECT_EQ(state.error().message(), c.message) << c.name;
    }

    // For XML that breaks off, only the file name in the message is checked, since the rest
    // depends on where the parser gave up.
    SideProject malformed(side());
    writeFile(malformed.paths().frames, "<F><" + list + ">");
    auto state = openByteMap(malformed.paths(), side());
    ASSERT_FALSE(state);
    EXPECT_NE(state.error().message().find(frameFile), std::string::npos) << state.error().message();
}

TEST_P(ByteMapSides, SavingWritesEveryByteAndReadsBackTheSame)
{
    SideProject project(side());
    // Dimension lowered from 8 to 4 after bytes 5 to 8 were mapped; 20 lies above a lowered bound.
    project.bound("8");
    project.frames({{"0x181", "4"}, {"0x182", "8"}});
    // The first frame now has length 4, so its stored 4 to 7 are dropped on opening. The 20 in the
    // second row lies above the image size of 8 and is kept all the same: opening and saving do
    // not apply the bound.
    project.map({{"0", "1", "2", "3", "4", "5", "6", "7"}, {"20", "65535", "0x1F", "9", "10", "11", "12", "13"}});
    auto state = openByteMap(project.paths(), side());
    ASSERT_TRUE(state) << state.error().message();
    ASSERT_TRUE(saveByteMap(project.paths().map, side(), state->entries));

    const std::string root(side().mapRoot);
    const std::string saved = readFile(project.paths().map);
    EXPECT_NE(saved.find("<" + root + ">"), std::string::npos) << saved;
    // All eight attributes are written whatever the length, the dropped ones as 65535. In the
    // second row the hexadecimal 0x1F comes back as decimal 31.
    EXPECT_NE(saved.find(R"(<row B1="0" B2="1" B3="2" B4="3" B5="65535" B6="65535" B7="65535" B8="65535" />)"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find(R"(<row B1="20" B2="65535" B3="31" B4="9" B5="10" B6="11" B7="12" B8="13" />)"),
              std::string::npos)
        << saved;

    // Raising the length to 8 again makes all eight stored bytes count. The old 4 to 7 do not
    // return, because the save replaced them by none.
    project.frames({{"0x181", "8"}, {"0x182", "8"}});
    auto reread = openByteMap(project.paths(), side());
    ASSERT_TRUE(reread) << reread.error().message();
    EXPECT_EQ(reread->entries[0].positions, (Positions{0, 1, 2, 3, N, N, N, N})) << "dropped bytes stay none";
    EXPECT_EQ(reread->entries[1].positions, state->entries[1].positions);
}

TEST_P(ByteMapSides, AFailedSaveKeepsTheOldMap)
{
    SideProject project(side());
    project.map({{"1", "2", "3", "4", "5", "6", "7", "8"}});
    const std::string before = readFile(project.paths().map);

    // Makes the save fail after 10 bytes, in the middle of its output, which is where writing
    // straight over the old map would have damaged it.
    setWriteFaultAfterBytes(10);
    auto saved = saveByteMap(project.paths().map, side(), {entry(8, {9, 9, 9, 9, 9, 9, 9, 9})});
    // Switched off before the first ASSERT, because a failing ASSERT leaves the test at once and
    // the fault would stay on for whatever writes next.
    setWriteFaultAfterBytes(std::nullopt);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message().find(side().mapFileName), std::string::npos) << saved.error().message();
    EXPECT_EQ(readFile(project.paths().map), before);

    // A missing folder is an error as well; saving does not create it.
    auto missingFolder =
        saveByteMap((fs::path(project.paths().map).parent_path() / "gone" / "x.xml").string(), side(), {});
    EXPECT_FALSE(missingFolder);
}

// An editor's entries go over the map only while neither its frames nor its map were saved by another program
// since it read them: a frame removed or a byte mapped elsewhere would be undone. Its own saves do not count.
TEST_P(ByteMapSides, AnEditorsSaveIsRefusedOnceAnotherProgramSavedItsDocuments)
{
    // Either document is enough to refuse the save, so each is changed alone in a project of its
    // own.
    for (const bool framesChanged : {false, true}) {
        SCOPED_TRACE(framesChanged ? "frames saved meanwhile" : "map saved meanwhile");
        SideProject project(side());
        project.frames({{"0x181", "2"}, {"0x182", "2"}});
        project.map({{"0", "1"}, {"2", "3"}});
        auto state = openByteMap(project.paths(), side());
        ASSERT_TRUE(state) << state.error().message();
        state->entries[0].positions[0] = 7;
        ASSERT_TRUE(saveByteMapAsRead(project.paths(), side(), *state));
        state->entries[0].positions[0] = 8;
        // The save just before changed the map on disk, yet this one must pass: the state counts
        // the editor's own save as read, otherwise an editor could save only once.
        ASSERT_TRUE(saveByteMapAsRead(project.paths(), side(), *state)) << "its own save counts as read";

        if (framesChanged)
            project.frames({{"0x182", "2"}});
        else
            project.map({{"40", "41"}, {"42", "43"}});
        // Read after the change and before the refused save. When only the frames changed, this is
        // the map from the editor's own last save, and that one must stay untouched too.
        const std::string other = readFile(project.paths().map);
        state->entries[0].positions[0] = 9;
        auto refused = saveByteMapAsRead(project.paths(), side(), *state);
        ASSERT_FALSE(refused);
        const std::string changed(framesChanged ? side().frameFileName : side().mapFileName);
        // The message has to name the document that changed, not simply the map that was about to
        // be written.
        EXPECT_NE(refused.error().message().find(changed + " was saved by another program"), std::string::npos)
            << refused.error().message();
        EXPECT_EQ(readFile(project.paths().map), other);
    }
}

// ---------------------------------------------------------------------------
// One typed entry.

TEST(ByteEntry, AcceptsNoneAndByteNumbersBelowTheBound)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::int32_t bound;
        std::uint16_t expected;
    };
    // None is accepted in any case, with blanks or control characters around it, left empty, and
    // even for an image of size 0. Numbers may have a sign or a hexadecimal prefix: "0x1F" and
    // "$1F" both give 31, and "-0" gives 0, the only byte below a bound of 1.
    const std::vector<Case> cases{
        {"empty", "", 500, N},
        {"capitals", "NONE", 500, N},
        {"mixed case", "nOnE", 500, N},
        {"blanks around", " none ", 500, N},
        {"control characters around", "\tnone\r\n", 0, N},
        {"only blanks", "   ", 500, N},
        {"zero", "0", 500, 0},
        {"last byte", "499", 500, 499},
        {"hexadecimal", "0x1F", 500, 31},
        {"dollar hexadecimal", "$1F", 500, 31},
        {"blanks around a number", "  60 ", 500, 60},
        {"plus sign", "+7", 500, 7},
        {"minus zero", "-0", 1, 0},
        {"bound from a hand-edited setting", "65534", 100000, 65534},
    };
    for (const Case& c : cases) {
        auto value = commitByteEntry(c.text, 1, c.bound);
        ASSERT_TRUE(value) << c.name << ": " << value.error().message();
        EXPECT_EQ(*value, c.expected) << c.name;
    }
}

TEST(ByteEntry, RefusesEverythingElseWithTheBytesOwnMessage)
{
    struct Case
    {
        const char* name;
        std::string text;
        // The number of the byte from 1 to 8, which only goes into the message.
        int n;
        std::int32_t bound;
        std::string message;
    };
    // The upper end in the message is the bound less one: 499 for 500, 7 for 8, and -1 for an
    // empty image, where no number fits and only none is left. For a bound of 100000 it stops at
    // 65534. The messages are compared whole, including their trailing blank.
    const std::vector<Case> cases{
        {"at the bound", "500", 3, 500, "Error Byte 3!! Value have to be between 0 to 499 or none. "},
        {"a word that is almost none", "non", 1, 500, "Error Byte 1!! Value have to be between 0 to 499 or none. "},
        {"negative", "-1", 8, 500, "Error Byte 8!! Value have to be between 0 to 499 or none. "},
        {"32-bit pattern of -1", "0xFFFFFFFF", 2, 500, "Error Byte 2!! Value have to be between 0 to 499 or none. "},
        {"not a number", "1.5", 4, 500, "Error Byte 4!! Value have to be between 0 to 499 or none. "},
        {"hexadecimal without prefix", "1F", 5, 500, "Error Byte 5!! Value have to be between 0 to 499 or none. "},
        {"empty image", "0", 6, 0, "Error Byte 6!! Value have to be between 0 to -1 or none. "},
        {"lowered image", "20", 7, 8, "Error Byte 7!! Value have to be between 0 to 7 or none. "},
        // 65535 would be stored as none and anything larger would wrap: the top is the last 16-bit byte number.
        {"none as a number with a huge bound", "65535", 1, 100000,
         "Error Byte 1!! Value have to be between 0 to 65534 or none. "},
        {"beyond 16 bits with a huge bound", "70000", 1, 100000,
         "Error Byte 1!! Value have to be between 0 to 65534 or none. "},
    };
    for (const Case& c : cases) {
        auto value = commitByteEntry(c.text, c.n, c.bound);
        ASSERT_FALSE(value) << c.name << ": accepted as " << *value;
        EXPECT_EQ(value.error().message(), c.message) << c.name;
    }
}

TEST(ByteEntry, ShowsStoredPositionsAsNoneOrDecimal)
{
    // The same value that a map stores as 65535 is shown as a word; one less, 65534, is still an
    // ordinary position.
    EXPECT_EQ(positionText(N), "none");
    EXPECT_EQ(positionText(0), "0");
    EXPECT_EQ(positionText(31), "31");
    EXPECT_EQ(positionText(65534), "65534");
}

// ---------------------------------------------------------------------------
// The collision check of the receiving side.

TEST(ByteCollision, ReportsTheFirstImageByteUsedTwiceLaterUseFirst)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        std::vector<ByteMapEntry> entries;
        // Nothing when the entries do not collide.
        std::optional<std::string> message;
    };
    // Entries are searched frame by frame and byte by byte, and the first repeated position ends
    // the search. With 4 used by A, B and C, the message pairs B with A and never mentions C. None
    // may repeat freely, but 0 is a real position and collides. Positions beyond the image count
    // too, each by its full value: 501 and 1001 are different bytes although they lie exactly 500
    // apart. The Cob_Id appears as stored, so " 7" leaves two blanks in the text.
    const std::vector<Case> cases{
        {"no frames", {}, {}, std::nullopt},
        {"all none",
         {"1", "2"},
         {entry(8, {N, N, N, N, N, N, N, N}), entry(8, {N, N, N, N, N, N, N, N})},
         std::nullopt},
        {"different bytes",
         {"1", "2"},
         {entry(2, {0, 1, N, N, N, N, N, N}), entry(2, {2, 3, N, N, N, N, N, N})},
         std::nullopt},
        {"two frames",
         {"0x181", "0x182"},
         {entry(8, {N, N, N, N, N, N, 5, N}), entry(8, {N, 5, N, N, N, N, N, N})},
         "Error!! The Byte 5 is used in COB ID 0x182 in Byte 2 and in COB ID 0x181 in Byte 7 "},
        {"one frame twice",
         {"A", "B"},
         {entry(8, {N, N, N, N, N, N, N, N}), entry(8, {9, N, 9, N, N, N, N, N})},
         "Error!! The Byte 9 is used in COB ID B in Byte 3 and in COB ID B in Byte 1 "},
        {"three uses",
         {"A", "B", "C"},
         {entry(8, {4, N, N, N, N, N, N, N}), entry(8, {N, N, N, 4, N, N, N, N}), entry(8, {4, N, N, N, N, N, N, N})},
         "Error!! The Byte 4 is used in COB ID B in Byte 4 and in COB ID A in Byte 1 "},
        {"byte 0",
         {"A", "B"},
         {entry(1, {0, N, N, N, N, N, N, N}), entry(1, {0, N, N, N, N, N, N, N})},
         "Error!! The Byte 0 is used in COB ID B in Byte 1 and in COB ID A in Byte 1 "},
        {"hand-edited position beyond the image",
         {" 7", "$8"},
         {entry(8, {40000, N, N, N, N, N, N, N}), entry(8, {N, N, N, N, N, N, N, 40000})},
         "Error!! The Byte 40000 is used in COB ID $8 in Byte 8 and in COB ID  7 in Byte 1 "},
        {"highest 16-bit position",
         {"A", "B"},
         {entry(8, {65534, N, N, N, N, N, N, N}), entry(8, {65534, N, N, N, N, N, N, N})},
         "Error!! The Byte 65534 is used in COB ID B in Byte 1 and in COB ID A in Byte 1 "},
        {"positions that differ above 500 only",
         {"A", "B"},
         {entry(8, {501, N, N, N, N, N, N, N}), entry(8, {1001, N, N, N, N, N, N, N})},
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureMessage(findByteCollision(c.lines, c.entries)), c.message) << c.name;

    // The refusal points at the later use, the one its text names first.
    const auto collision = findByteCollision(
        {"0x181", "0x182", "0x183"},
        {entry(8, {N, N, N, N, N, N, 5, N}), entry(8, {N, N, N, N, N, N, N, N}), entry(8, {N, N, N, 5, N, N, N, N})});
    ASSERT_FALSE(collision);
    // Both parts count from 1: the third frame is row 3, and its fourth position is B4. The first
    // use, byte 7 of the first frame, is found only in the text.
    EXPECT_EQ(collision.error().row, 3u);
    EXPECT_EQ(collision.error().attribute, "B4");
}

// ---------------------------------------------------------------------------
// What the command line reports about a stored map.

TEST(ByteMapCheck, CollisionsFailOnlyWhereOkWouldRefuse)
{
    // The same documents go to both sides: image byte 4 is the second byte of the first frame and
    // the first byte of the second. That is an error for the receiving side only; when sending,
    // two frames may carry the same image byte.
    for (const ProjectSide* side : {&SentSide, &ReceivedSide}) {
        SideProject project(*side);
        project.frames({{"0x10", "2"}, {"0x11", "2"}});
        project.map({{"3", "4"}, {"4", "65535"}});
        auto checked = checkByteMap(project.paths(), *side);
        if (side == &ReceivedSide) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().message(),
                      "Error!! The Byte 4 is used in COB ID 0x11 in Byte 1 and in COB ID 0x10 in Byte 2 ");
        } else {
            ASSERT_TRUE(checked) << checked.error().message();
            // No warning either: no bound is written, so the image size is 500 and both positions
            // lie inside it, and there are as many rows as frames.
            EXPECT_TRUE(checked->empty());
        }
    }
}

TEST(ByteMapCheck, WarnsAboutPositionsBeyondTheImageAndRowCounts)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        // Nothing means that no map document is written, which differs from a map without rows:
        // the missing document gives no warning about the row count.
        std::optional<std::vector<MapRow>> rows;
        std::vector<std::string> warnings;
    };
    // With a size of 8 the positions 0 to 7 are inside, so 7 passes while 8 and 20 are reported,
    // each with its attribute. In the last case the 99 lies far above the image but brings no
    // warning of its own, as its row has no frame; only the differing counts are reported.
    const std::vector<Case> cases{
        {"matching map within the image", {{"1", "2"}}, std::vector<MapRow>{{"0", "7"}}, {}},
        {"no map document", {{"1", "2"}}, std::nullopt, {}},
        {"positions at and above the image",
         {{"1", "3"}},
         std::vector<MapRow>{{"8", "7", "20"}},
         {"Send_Info.xml: row 1: B1 8 is at or above the image size 8 set by Eth_NumByte_OUT",
          "Send_Info.xml: row 1: B3 20 is at or above the image size 8 set by Eth_NumByte_OUT"}},
        {"fewer rows than frames",
         {{"1", "1"}, {"2", "1"}},
         std::vector<MapRow>{{"1"}},
         {"Send_Info.xml: 1 rows for 2 frames of Send_Frame.xml; rows are matched to frames by position"}},
        {"more rows than frames",
         {{"1", "1"}},
         std::vector<MapRow>{{"1"}, {"99"}},
         {"Send_Info.xml: 2 rows for 1 frames of Send_Frame.xml; rows are matched to frames by position"}},
    };
    for (const Case& c : cases) {
        SideProject project(SentSide);
        project.bound("8");
        project.frames(c.frames);
        if (c.rows)
            project.map(*c.rows);
        auto checked = checkByteMap(project.paths(), SentSide);
        ASSERT_TRUE(checked) << c.name << ": " << checked.error().message();
        std::vector<std::string> messages;
        for (const Warning& warning : *checked)
            messages.push_back(warning.message());
        // Compares the whole list, so an additional warning or another order fails as well.
        EXPECT_EQ(messages, c.warnings) << c.name;
    }
}

TEST(ByteMapCheck, UnreadableMapIsAnError)
{
    SideProject project(ReceivedSide);
    project.frames({{"1", "2"}});
    // The frame has two bytes and the row only B1, so B2 is a byte in use without a stored value.
    // The check reports this as an error, not as a warning.
    project.map({{"1"}});
    auto checked = checkByteMap(project.paths(), ReceivedSide);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message(), "Receive_Info.xml: row 1: the attribute B2 is missing");
    // The place is also kept in parts, for callers that point at the cell.
    EXPECT_EQ(checked.error().row, 1u);
    EXPECT_EQ(checked.error().attribute, "B2");
}

} // namespace
} // namespace velmira
