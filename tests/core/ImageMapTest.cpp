/*
 * Follows a project from its XML documents to the image map, the automatic mapping and the CSV and
 * SVG exports. writeSide puts up to three documents into a temporary folder, readImageMap turns
 * them into an ImageMap, and small helpers flatten maps, totals and positions into short strings
 * to compare. One table of cases takes each project through reading, mapping in memory and mapping
 * on disk. The export tests render maps read from disk or built from a ByteMapState by hand.
 */
#include "core/imagemap/ImageMap.h"

#include "CoreTestSupport.h"
#include "core/base/DelimitedText.h"
#include "core/imagemap/ImageMapExport.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

namespace velmira {
namespace {

using test::TempFolder;

// The texts go into the XML unescaped, so special characters must be given as entities, for
// example "A &amp; &lt;B&gt;".
struct Frame
{
    std::string cobId;
    int dimension;
    std::string mnemonic;
};

using MapRow = std::vector<std::string>; // B1 to B8 as stored; missing ones are written as 65535

// One side of a project on disk, written by hand as a user's documents may be.
// `pollByte` switches the CAN polls on at that byte.
void writeSide(const TempFolder& folder, const ProjectSide& side, const std::optional<std::string>& bound,
               const std::optional<std::vector<Frame>>& frames, const std::optional<std::vector<MapRow>>& map,
               const std::optional<std::string>& pollByte = std::nullopt)
{
    // The poll elements are part of pargen.xml, which is written only when a bound is given, so a
    // poll byte without a bound has no effect.
    const std::string polls = pollByte ? "<EtherNetIP_En_CAN_Polls>1</EtherNetIP_En_CAN_Polls><EtherNetIP_CAN_Polls>" +
                                             *pollByte + "</EtherNetIP_CAN_Polls>"
                                       : "";
    if (bound)
        folder.write("pargen.xml", "<Par_Gen><" + std::string(side.sizeElement()) + ">" + *bound + "</" +
                                       std::string(side.sizeElement()) + ">" + polls + "</Par_Gen>");
    // No value means that the document does not exist at all; an empty vector would write a
    // document with an empty list.
    if (frames) {
        std::string xml = "<Frames><" + std::string(side.frameList) + ">";
        for (const Frame& frame : *frames)
            xml += "<row Cob_Id=\"" + frame.cobId + "\" Type=\"2.0A (11 bits)\" Dimension=\"" +
                   std::to_string(frame.dimension) + "\" Mnemonic=\"" + frame.mnemonic + "\"/>";
        folder.write(std::string(side.frameFileName), xml + "</" + std::string(side.frameList) + "></Frames>");
    }
    if (map) {
        std::string xml = "<" + std::string(side.mapRoot) + ">";
        for (const MapRow& row : *map) {
            xml += "<row";
            for (std::size_t i = 0; i < 8; ++i)
                xml += " B" + std::to_string(i + 1) + "=\"" + (i < row.size() ? row[i] : "65535") + "\"";
            xml += "/>";
        }
        folder.write(std::string(side.mapFileName), xml + "</" + std::string(side.mapRoot) + ">");
    }
}

// The map in one line: a letter per image byte (. free, u used, s shared, c collision; the
// CAN poll byte P when free, else in capitals), then "|" and each beyond byte's number.
std::string picture(const ImageMap& map)
{
    std::string text;
    for (const ImageByte& byte : map.bytes) {
        // Beyond bytes stand after the image bytes and are not contiguous, so their index says
        // nothing: with four image bytes, index 4 may be position 9. Hence the number is printed.
        if (byte.state == ImageByteState::Beyond) {
            text += "|" + std::to_string(byte.position);
            continue;
        }
        const char letter = byte.state == ImageByteState::Free     ? '.'
                            : byte.state == ImageByteState::Used   ? 'u'
                            : byte.state == ImageByteState::Shared ? 's'
                                                                   : 'c';
        // On the poll byte a free dot becomes P, and another letter moves to its capital, so a
        // used poll byte shows as U.
        text += !byte.poll ? letter : letter == '.' ? 'P' : static_cast<char>(letter - 'a' + 'A');
    }
    return text;
}

// The in-use positions of every frame: "0 2 1/3 4", "n" for none.
std::string positions(const std::vector<ByteMapEntry>& entries)
{
    std::string text;
    for (const ByteMapEntry& entry : entries) {
        // The separator depends on the text so far. A last frame without bytes therefore leaves a
        // trailing slash, as in "0 2 1/3 4/", while one at the very start would leave none.
        if (!text.empty())
            text += "/";
        // Goes by the dimension, so positions stored for bytes the frame does not use are left
        // out; the second limit keeps the index within the eight stored positions.
        for (int n = 1; n <= entry.dimension && n <= 8; ++n) {
            const std::uint16_t v = entry.positions[static_cast<std::size_t>(n - 1)];
            text += (n > 1 ? " " : "") + (v == NoImageByte ? std::string("n") : std::to_string(v));
        }
    }
    return text;
}

struct Case
{
    const char* name;
    const ProjectSide* side;
    // The text of the size element as a user may type it, such as "0x10" or "-5"; without a value
    // there is no pargen.xml.
    std::optional<std::string> bound;
    std::optional<std::vector<Frame>> frames;
    std::optional<std::vector<MapRow>> map;
    std::string expectedMap;
    // In the order size, used, free, shared, collisions, beyond.
    ImageTotals expectedTotals;
    std::string expectedAuto; // positions after auto-map, or the refusal
    std::optional<std::string> pollByte = std::nullopt;
};

// Without a size the image has 500 bytes, and a negative size gives none. Two frame bytes on one
// position collide in the input image but share it in the output image. A position at or past the
// size is kept and listed as beyond: with size 4, position 9 adds "|9" and leaves the free count
// alone. Map rows without a frame, and entries past a frame's dimension, do not count. The poll
// byte belongs to the output image; when no frame byte is on it, the totals still count it as
// free.
const std::vector<Case> Cases{
    {"empty project",
     &ReceivedSide,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::string(500, '.'),
     {500, 0, 500, 0, 0, 0},
     ""},
    {"full image",
     &ReceivedSide,
     "4",
     std::vector<Frame>{{"0x181", 4, "Speed"}},
     std::vector<MapRow>{{"3", "2", "1", "0"}},
     "uuuu",
     {4, 4, 0, 0, 0, 0},
     "3 2 1 0"},
    {"collision",
     &ReceivedSide,
     "4",
     std::vector<Frame>{{"0x181", 2, "A"}, {"0x182", 1, "B"}},
     std::vector<MapRow>{{"1", "2"}, {"2"}},
     ".uc.",
     {4, 1, 2, 0, 1, 0},
     "1 2/2"},
    {"shared output byte",
     &SentSide,
     "4",
     std::vector<Frame>{{"0x201", 2, "A"}, {"0x202", 1, "B"}},
     std::vector<MapRow>{{"0", "0"}, {"0"}},
     "s...",
     {4, 0, 3, 1, 0, 0},
     "0 0/0"},
    {"beyond",
     &ReceivedSide,
     "4",
     std::vector<Frame>{{"0x181", 3, ""}},
     std::vector<MapRow>{{"1", "9", "300"}},
     ".u..|9|300",
     {4, 1, 3, 0, 0, 2},
     "1 9 300"},
    {"shrunk image",
     &SentSide,
     "2",
     std::vector<Frame>{{"0x201", 3, ""}},
     std::vector<MapRow>{{"0", "65535", "3"}},
     "u.|3",
     {2, 1, 1, 0, 0, 1},
     "0 1 3"},
    {"none entries",
     &ReceivedSide,
     "6",
     std::vector<Frame>{{"0x181", 3, ""}, {"0x182", 2, ""}, {"0x183", 0, ""}},
     std::vector<MapRow>{{"65535", "2", "65535"}, {}, {"5"}},
     "..u...",
     {6, 1, 5, 0, 0, 0},
     "0 2 1/3 4/"},
    {"none entries without a map",
     &SentSide,
     "0x10",
     std::vector<Frame>{{"0x201", 2, ""}, {"0x202", 8, ""}},
     std::nullopt,
     std::string(16, '.'),
     {16, 0, 16, 0, 0, 0},
     "0 1/2 3 4 5 6 7 8 9"},
    {"more map rows than frames",
     &ReceivedSide,
     "4",
     std::vector<Frame>{{"0x181", 1, ""}},
     std::vector<MapRow>{{"1"}, {"2"}, {"3"}},
     ".u..",
     {4, 1, 3, 0, 0, 0},
     "1"},
    {"bytes not in use are ignored",
     &ReceivedSide,
     "3",
     std::vector<Frame>{{"0x181", 1, ""}},
     std::vector<MapRow>{{"65535", "0", "0"}},
     "...",
     {3, 0, 3, 0, 0, 0},
     "0"},
    {"too few free input bytes",
     &ReceivedSide,
     "3",
     std::vector<Frame>{{"0x181", 2, ""}, {"0x182", 3, ""}},
     std::vector<MapRow>{{"0"}, {}},
     "u..",
     {3, 1, 2, 0, 0, 0},
     "Receive_Info.xml: 4 bytes to map, but only 2 free bytes in the input image of 3 bytes (Eth_NumByte_IN)"},
    {"a beyond position frees nothing",
     &SentSide,
     "1",
     std::vector<Frame>{{"0x201", 2, ""}},
     std::vector<MapRow>{{"7"}},
     ".|7",
     {1, 0, 1, 0, 0, 1},
     "7 0"},
    {"the poll byte is never auto-mapped",
     &SentSide,
     "4",
     std::vector<Frame>{{"0x201", 3, ""}},
     std::nullopt,
     ".P..",
     {4, 0, 4, 0, 0, 0},
     "0 2 3",
     "1"},
    {"a frame byte set on the poll byte stays",
     &SentSide,
     "4",
     std::vector<Frame>{{"0x201", 2, ""}},
     std::vector<MapRow>{{"0"}},
     "U...",
     {4, 1, 3, 0, 0, 0},
     "0 1",
     "0"},
    {"the poll byte is not free to auto-map",
     &SentSide,
     "3",
     std::vector<Frame>{{"0x201", 3, ""}},
     std::nullopt,
     "..P",
     {3, 0, 3, 0, 0, 0},
     "Send_Info.xml: 3 bytes to map, but only 2 free bytes in the output image of 3 bytes (Eth_NumByte_OUT)",
     "2"},
    {"the input image has no poll byte",
     &ReceivedSide,
     "2",
     std::vector<Frame>{{"0x181", 2, ""}},
     std::nullopt,
     "..",
     {2, 0, 2, 0, 0, 0},
     "0 1",
     "0"},
    {"no image at all",
     &SentSide,
     "-5",
     std::vector<Frame>{{"0x201", 1, ""}},
     std::nullopt,
     "",
     {0, 0, 0, 0, 0, 0},
     "Send_Info.xml: 1 bytes to map, but only 0 free bytes in the output image of 0 bytes (Eth_NumByte_OUT)"},
};

// Comparing named text instead of numbers lets a failed case show which total is off.
std::string totalsText(const ImageTotals& t)
{
    std::ostringstream out;
    out << t.size << " size, " << t.used << " used, " << t.free << " free, " << t.shared << " shared, " << t.collisions
        << " collisions, " << t.beyond << " beyond";
    return out.str();
}

TEST(ImageMap, ProjectsMapAndAutoMap)
{
    for (const Case& c : Cases) {
        // Adds the case name to each failure inside the loop body.
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeSide(folder, *c.side, c.bound, c.frames, c.map, c.pollByte);
        const std::string dir = folder.path().string();

        auto map = readImageMap(dir, *c.side);
        ASSERT_TRUE(map) << map.error().message();
        EXPECT_EQ(picture(*map), c.expectedMap);
        EXPECT_EQ(totalsText(map->totals), totalsText(c.expectedTotals));
        // Collisions and beyond positions are errors; a shared output byte is not.
        EXPECT_EQ(map->hasErrors(), c.expectedTotals.collisions + c.expectedTotals.beyond != 0);

        auto state = openByteMap(byteMapPaths(dir, *c.side), *c.side);
        ASSERT_TRUE(state);
        // Gives each unset byte in use the lowest free position, in frame order. In a six-byte
        // image with position 2 taken, a frame of three bytes becomes 0 2 1 and the next one of
        // two bytes gets 3 4. The poll byte is passed in so that it is skipped. If the free
        // positions do not suffice, nothing is mapped: one plus three bytes to place with two free
        // positions is a refusal.
        auto mapped = autoMap(*c.side, state->imageSize, state->entries, state->pollByte);
        if (!mapped) {
            // For a refused case expectedAuto holds the message instead of positions.
            EXPECT_EQ(mapped.error().message(), c.expectedAuto);
            // The project-wide auto-map refuses the same way and writes nothing.
            const std::string before = folder.read(std::string(c.side->mapFileName));
            auto project = autoMapProject(dir);
            ASSERT_FALSE(project);
            EXPECT_EQ(project.error().message(), c.expectedAuto);
            EXPECT_EQ(folder.read(std::string(c.side->mapFileName)), before);
            continue;
        }
        EXPECT_EQ(positions(mapped->entries), c.expectedAuto);

        // Set positions never move, and a second run changes nothing.
        for (std::size_t k = 0; k < state->entries.size(); ++k) {
            for (std::size_t b = 0; b < 8; ++b) {
                if (state->entries[k].positions[b] != NoImageByte) {
                    EXPECT_EQ(mapped->entries[k].positions[b], state->entries[k].positions[b])
                        << "frame " << k << " byte " << b;
                }
            }
        }
        auto again = autoMap(*c.side, state->imageSize, mapped->entries, state->pollByte);
        ASSERT_TRUE(again);
        // assigned counts the bytes placed by this run, so a complete map gives 0.
        EXPECT_EQ(again->assigned, 0u);
        EXPECT_EQ(positions(again->entries), c.expectedAuto);

        // Written to disk: one row per frame, read back to the same positions.
        auto project = autoMapProject(dir);
        ASSERT_TRUE(project) << project.error().message();
        // The project-wide run handles both images, but only one side has frames here; its count
        // must equal that of the run in memory.
        EXPECT_EQ(c.side == &ReceivedSide ? project->input : project->output, mapped->assigned);
        auto rows = countByteMapRows((folder.path() / c.side->mapFileName).string());
        ASSERT_TRUE(rows);
        // The rewrite fits the map to the frames: three rows for one frame shrink to one, and two
        // frames without a map get two rows.
        EXPECT_EQ(*rows, state->entries.size());
        auto reread = openByteMap(byteMapPaths(dir, *c.side), *c.side);
        ASSERT_TRUE(reread);
        EXPECT_EQ(positions(reread->entries), c.expectedAuto);
    }
}

TEST(ImageMap, OwnersNameTheFrameRowByteAndMnemonic)
{
    TempFolder folder;
    // The second identifier keeps its leading blank, and its frame reaches byte 5 with its second
    // byte, since B1 is unset.
    writeSide(folder, ReceivedSide, "8",
              std::vector<Frame>{{"0x181", 1, "Speed"}, {" 0x182", 8, "Temp, &quot;raw&quot;"}},
              std::vector<MapRow>{{"5"}, {"65535", "5"}});
    auto map = readImageMap(folder.path().string(), ReceivedSide);
    ASSERT_TRUE(map);
    // Within the image size the index in bytes equals the position.
    const ImageByte& byte = map->bytes[5];
    EXPECT_EQ(byte.state, ImageByteState::Collision);
    ASSERT_EQ(byte.owners.size(), 2u);
    // frame counts from 0 while frameByte counts from 1; the description and the CSV print the
    // frame as a row from 1.
    EXPECT_EQ(byte.owners[0].frame, 0u);
    EXPECT_EQ(byte.owners[0].frameByte, 1);
    EXPECT_EQ(byte.owners[0].cobId, "0x181");
    EXPECT_EQ(byte.owners[0].mnemonic, "Speed");
    EXPECT_EQ(byte.owners[1].frame, 1u);
    EXPECT_EQ(byte.owners[1].frameByte, 2);
    EXPECT_EQ(byte.owners[1].cobId, " 0x182");
    // The two blanks before 0x182 are the separator and the blank that belongs to the identifier.
    // Unlike the CSV, the description adds no quoting.
    EXPECT_EQ(byteDescription(byte),
              "Byte 5: collision\nCOB ID 0x181, Speed, byte 1 (row 1)\nCOB ID  0x182, Temp, \"raw\", byte 2 (row 2)");

    // Owner fields are quoted as spreadsheets quote them.
    const ImageMap* maps[] = {&*map};
    std::istringstream csv(renderCsv(maps));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(csv, line))
        lines.push_back(line);
    // One header and eight bytes, plus one more because a byte with two owners takes a line for
    // each.
    ASSERT_EQ(lines.size(), 1u + 8u + 1u);
    // The header and bytes 0 to 4 fill the first six lines, so byte 5 starts at index 6.
    EXPECT_EQ(lines[6], "input,5,collision,0x181,1,1,Speed");
    EXPECT_EQ(lines[7], "input,5,collision, 0x182,2,2,\"Temp, \"\"raw\"\"\"");
}

TEST(ImageMap, UnreadableDocumentIsAnError)
{
    TempFolder folder;
    // The record has a Cob_Id but lacks the other attributes, which makes the load of the frames
    // fail at row 1.
    folder.write("Send_Frame.xml", "<Frames><Send_Frames><row Cob_Id=\"1\"/></Send_Frames></Frames>");
    auto map = readImageMap(folder.path().string(), SentSide);
    ASSERT_FALSE(map);
    EXPECT_NE(map.error().message().find("Send_Frame.xml: row 1"), std::string::npos) << map.error().message();
    EXPECT_FALSE(autoMapProject(folder.path().string()));
}

// Appends the input map first and the output map second; the tests below index them in that order.
void exampleMaps(std::vector<ImageMap>& maps)
{
    for (const ProjectSide* side : {&ReceivedSide, &SentSide}) {
        auto map = readImageMap(VELMIRA_EXAMPLES "/Line1", *side);
        EXPECT_TRUE(map);
        // An empty map takes the place of one that could not be read, so indexes 0 and 1 stay
        // valid and the failure shows in the expectation above.
        maps.push_back(map ? std::move(*map) : ImageMap{});
    }
}

// A spreadsheet runs a cell that starts with =, +, - or @; every CSV cell the
// program writes keeps such a text as text.
TEST(ImageMapExport, CsvCellsNeverStartAFormula)
{
    // Only the first character decides: =1+2 gets an apostrophe in front, a=b does not. The
    // apostrophe counts as part of the text, so it stands inside the quotes when the cell also
    // needs quoting.
    const std::pair<std::string, std::string> cells[] = {
        {"=1+2", "'=1+2"},
        {"+Start", "'+Start"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},
        {"Pump, left", "\"Pump, left\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", ""},
    };
    for (const auto& [text, cell] : cells) {
        std::string out;
        appendCsvCell(out, text);
        EXPECT_EQ(out, cell) << text;
        // appendCsvCell adds to the end of the string, so the earlier result has to go first.
        out.clear();
        appendCsvCell(out, text, CsvQuoting::Always);
        // A cell that is quoted anyway must look the same with CsvQuoting::Always; the others just
        // gain a pair of quotes, since none of them contains one.
        EXPECT_EQ(out, cell.starts_with('"') ? cell : "\"" + cell + "\"") << text;
    }

    TempFolder folder;
    // The identifier column needs the apostrophe as well: -1 comes out as '-1. The mnemonic @x,y
    // needs both the apostrophe and, for its comma, the quotes.
    writeSide(folder, ReceivedSide, "2", std::vector<Frame>{{"0x181", 1, "=cmd|' /C calc'!A0"}, {"-1", 1, "@x,y"}},
              std::vector<MapRow>{{"0"}, {"1"}});
    auto map = readImageMap(folder.path().string(), ReceivedSide);
    ASSERT_TRUE(map);
    const ImageMap* maps[] = {&*map};
    EXPECT_EQ(renderCsv(maps), "image,byte,state,cob_id,frame,frame_byte,mnemonic\n"
                               "input,0,used,0x181,1,1,'=cmd|' /C calc'!A0\n"
                               "input,1,used,'-1,2,1,\"'@x,y\"\n");
}

TEST(ImageMapExport, CsvOfTheExampleProject)
{
    std::vector<ImageMap> maps;
    exampleMaps(maps);
    const ImageMap* both[] = {&maps[0], &maps[1]};
    std::istringstream csv(renderCsv(both));
    // The header appears once although two maps are rendered.
    std::vector<std::string> expected{"image,byte,state,cob_id,frame,frame_byte,mnemonic",
                                      "input,0,used,0x181,1,1,Speed", "input,1,used,0x181,1,2,Speed"};
    for (int b = 2; b < 16; ++b)
        expected.push_back("input," + std::to_string(b) + ",free,,,,");
    for (int b = 0; b < 4; ++b)
        expected.push_back("output," + std::to_string(b) + ",free,,,,");
    for (int b = 4; b < 7; ++b)
        expected.push_back("output," + std::to_string(b) + ",used,0x18FF0001,1," + std::to_string(b - 3) + ",Cmd");
    expected.push_back("output,7,free,,,,");

    std::string line;
    std::size_t i = 0;
    while (std::getline(csv, line)) {
        // Stops before an extra line could read past the end of the expected list; the count after
        // the loop catches missing lines.
        ASSERT_LT(i, expected.size()) << "extra line " << line;
        EXPECT_EQ(line, expected[i]) << "line " << i + 1;
        ++i;
    }
    EXPECT_EQ(i, expected.size());
}

TEST(ImageMapExport, SvgHoldsOneCellPerImageByte)
{
    TempFolder folder;
    // The first frame puts two bytes on 0, which makes it shared, and its third on 40, past the 20
    // bytes of the image.
    writeSide(folder, SentSide, "20", std::vector<Frame>{{"0x201", 3, "A &amp; &lt;B&gt;"}, {"0x202", 2, ""}},
              std::vector<MapRow>{{"0", "0", "40"}, {"1", "65535"}});
    auto map = readImageMap(folder.path().string(), SentSide);
    ASSERT_TRUE(map);
    std::vector<ImageMap> example;
    exampleMaps(example);
    const ImageMap* maps[] = {&*map, &example[0]};

    pugi::xml_document svg;
    const std::string text = renderSvg(maps);
    ASSERT_TRUE(svg.load_string(text.c_str())) << text;
    ASSERT_STREQ(svg.document_element().name(), "svg");
    std::map<std::string, std::vector<std::string>> states; // per image, the state of each cell in order
    // Nodes come in document order, so each list holds the cells as they were drawn.
    for (const pugi::xpath_node& node : svg.select_nodes("//g[@class='cell']"))
        states[node.node().attribute("data-image").value()].push_back(
            std::string(node.node().attribute("data-byte").value()) + ":" +
            node.node().attribute("data-state").value());
    ASSERT_EQ(states["output"].size(), 21u); // 20 bytes and the one beyond
    EXPECT_EQ(states["output"][0], "0:shared");
    EXPECT_EQ(states["output"][1], "1:used");
    EXPECT_EQ(states["output"][2], "2:free");
    // The beyond byte is cell 20 but carries its real position, 40.
    EXPECT_EQ(states["output"][20], "40:beyond");
    ASSERT_EQ(states["input"].size(), 16u);
    EXPECT_EQ(states["input"][15], "15:free");
    // The mnemonic is unescaped when read, so the renderer has to escape it again; otherwise the
    // SVG would not be well-formed.
    EXPECT_NE(text.find("A &amp; &lt;B&gt;"), std::string::npos);
}

// The poll byte is named in its tooltip and lettered in the picture, whether a frame byte is on it or not.
TEST(ImageMapExport, ThePollByteIsShownInTheTooltipAndThePicture)
{
    TempFolder folder;
    // The frame byte and the poll byte are both on position 2, so the used state and the poll mark
    // must show together.
    writeSide(folder, SentSide, "4", std::vector<Frame>{{"0x201", 1, "A"}}, std::vector<MapRow>{{"2"}}, "2");
    auto map = readImageMap(folder.path().string(), SentSide);
    ASSERT_TRUE(map);
    EXPECT_EQ(byteDescription(map->bytes[2]), "Byte 2: used\nCOB ID 0x201, A, byte 1 (row 1)\nCAN poll byte "
                                              "(EtherNetIP_CAN_Polls)");
    EXPECT_EQ(byteDescription(map->bytes[1]), "Byte 1: free");
    const ImagePicture layout = layoutPicture(*map);
    for (const PictureCell& cell : layout.cells)
        EXPECT_EQ(cell.poll, cell.index == 2) << cell.index;

    const ImageMap* maps[] = {&*map};
    pugi::xml_document svg;
    // load_string copies its input, so the temporary text may go once the statement ends.
    ASSERT_TRUE(svg.load_string(renderSvg(maps).c_str()));
    const pugi::xml_node cell = svg.select_node("//g[@class='cell'][@data-byte='2']").node();
    // The test finds the poll letter by its bold weight, so other bold text in a cell would upset
    // it.
    EXPECT_TRUE(cell.find_child_by_attribute("text", "font-weight", "bold")) << "no poll letter";
    EXPECT_EQ(std::string(cell.find_child_by_attribute("text", "font-weight", "bold").text().get()), "P");
    EXPECT_FALSE(svg.select_node("//g[@class='cell'][@data-byte='1']/text[@font-weight='bold']"));
}

TEST(ImageMapExport, PictureKeepsSixteenCellsPerLineAndBeyondBytesAfterTheLastValidOne)
{
    ByteMapState state;
    // 18 bytes fill one line of sixteen cells and put two, 16 and 17, on the second.
    state.imageSize = 18;
    state.lines = {"0x1", "0x2"};
    state.entries.resize(2);
    state.entries[0].dimension = 2;
    state.entries[0].positions[0] = 17;
    state.entries[0].positions[1] = 100;
    state.entries[1].dimension = 1;
    // Both frames use byte 17, which is a collision because this is the input side.
    state.entries[1].positions[0] = 17;
    const ImageMap map = buildImageMap(ReceivedSide, state);
    const ImagePicture picture = layoutPicture(map);
    // The 18 image bytes and one cell for position 100.
    ASSERT_EQ(picture.cells.size(), 19u);
    EXPECT_EQ(picture.cells[15].y, picture.cells[0].y);
    EXPECT_EQ(picture.cells[16].y, picture.cells[0].y + CellHeight);
    EXPECT_EQ(picture.cells[16].x, picture.cells[0].x);
    EXPECT_EQ(picture.cells[17].fill, CollisionColour);
    EXPECT_EQ(picture.cells[0].fill, FreeCellColour);
    EXPECT_TRUE(picture.cells[18].hatched);
    // The beyond cell starts a line of its own at the left edge, although the second line still
    // has room.
    EXPECT_GT(picture.cells[18].y, picture.cells[17].y);
    EXPECT_EQ(picture.cells[18].x, picture.cells[0].x);
    // Frame colours differ from each other and from the collision red.
    for (std::size_t k = 0; k < 40; ++k) {
        // Compares neighbours only, since those are the rows most easily confused.
        EXPECT_NE(frameColour(k), frameColour(k + 1));
        const Rgb c = frameColour(k);
        EXPECT_FALSE(c.r > 200 && c.g < 120 && c.b < 120) << k;
    }
}

// True when `text` holds whole UTF-8 characters only: none cut at either end.
bool wholeCharacters(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // char may be signed, in which case 0xC3 would be negative and pass as a one-byte
        // character.
        const auto lead = static_cast<unsigned char>(text[i]);
        // The first byte gives the length: 0xC3 means two bytes. A value from 0x80 to 0xBF is a
        // continuation byte and gives 0, which means the text starts inside a character.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        // The second condition finds a character cut off at the end of the text.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// A frame's legend line too long for the picture wraps after a ", " where it can, and elsewhere between whole
// characters; the lines together hold the whole text.
TEST(ImageMapExport, LegendWrapsLongSignalListsBetweenWholeCharacters)
{
    // Two-byte characters from an odd offset on: a cut by byte count would fall inside one.
    std::string accented = "x";
    // The characters begin at offsets 1, 3, 5 and so on, so a cut after 40 bytes would split the
    // one at offsets 39 and 40.
    for (int i = 0; i < 90; ++i)
        accented += "\xC3\x9C";
    const struct
    {
        const char* name;
        std::string note;
    } cases[] = {
        {"names",
         "MOTOR_SPEED_REQUESTED_WW, DRIVE_RUNNING_STATE_MM, INVERTER_FAULT_ACTIVE_WM, OPERATING_MODE_SELECT_M"},
        {"one long name", accented},
        {"accented names", accented + ", " + accented},
    };
    for (const auto& c : cases) {
        ByteMapState state;
        state.imageSize = 8;
        state.lines = {"0x1"};
        state.entries.resize(1);
        state.entries[0].dimension = 1;
        state.entries[0].positions[0] = 0;
        const ImagePicture picture = layoutPicture(buildImageMap(ReceivedSide, state), 0, {c.note});
        const std::string full = "row 1 COB ID 0x1: " + c.note;
        std::string joined;
        std::size_t lines = 0;
        for (const PictureLabel& label : picture.labels) {
            // Skips the labels before the legend, then takes each one from "row 1" on, as
            // continuation lines carry no mark of their own. This relies on no other label
            // following the legend.
            if (label.text.starts_with("row 1") || !joined.empty()) {
                EXPECT_TRUE(wholeCharacters(label.text)) << c.name << ": " << label.text;
                // A break after a comma drops the blank, so it is put back here; other breaks lose
                // nothing and the pieces are joined directly.
                joined += (joined.ends_with(",") ? " " : "") + label.text;
                ++lines;
            }
        }
        EXPECT_EQ(joined, full) << c.name;
        // Without this, a legend that did not wrap at all would pass.
        EXPECT_GT(lines, 1u) << c.name;
    }
}

} // namespace
} // namespace velmira
