/*
 * Checks how CAN frames are read from candump logs, DBC files and the tables' own CSV, and how
 * they are added to a project's sent or received table. The reader tests pass log text, mostly
 * built by logLine, to readCandump and look at periods, lengths, bus load and refusals. The import
 * tests work in a folder of copied example documents: importFrames leaves out duplicates and
 * appends the rest, and the tests then load the frame document and its byte map to see that both
 * grew together or, after a refusal, kept their bytes.
 */
#include "core/exchange/FrameImport.h"

#include "CoreTestSupport.h"
#include "core/base/InputFile.h"
#include "core/documents/BusLoad.h"
#include "core/documents/ByteMapDocument.h"
#include "core/exchange/CandumpReader.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const std::string DbcCases = VELMIRA_TEST_DATA "/dbc";

std::string logLine(std::int64_t timeUs, std::string_view interface, std::string_view frame)
{
    char text[128];
    // The microseconds are padded to six digits: 1050000 gives (1.050000), where an unpadded 50000
    // would read as half a second. The precision arguments are needed because a string_view need
    // not end in a zero byte.
    std::snprintf(text, sizeof text, "(%lld.%06lld) %.*s %.*s\n", static_cast<long long>(timeUs / 1000000),
                  static_cast<long long>(timeUs % 1000000), static_cast<int>(interface.size()), interface.data(),
                  static_cast<int>(frame.size()), frame.data());
    return text;
}

// A log of three frames: 0x100 every 10 ms with up to ±1.5 ms of jitter,
// 0x18FEF100 (extended) every 100 ms with its length growing from 4 to 8
// bytes, 0x7FF seen once, and a remote frame of 0x200 that gives no frame.
std::string generatedLog()
{
    std::string log;
    std::uint32_t noise = 12345;
    const std::int64_t start = 1436509052000000;
    for (int i = 0; i < 200; ++i) {
        noise = noise * 1103515245u + 12345u;
        // The remainder lies in 0 to 3000, so the jitter lies in -1500 to 1500 µs. Neighbouring
        // frames are then 7 to 13 ms apart and cannot change places.
        const auto jitter = static_cast<std::int64_t>((noise >> 16) % 3001) - 1500;
        log += logLine(start + i * 10000 + jitter, "can0", "100#0102030405060708");
    }
    // These lines follow the whole can0 series although their times start near its beginning, so
    // the log as a whole runs back in time. The 20 frames have 19 gaps of 100 ms between them, the
    // 1.900 s expected in the load text.
    for (int i = 0; i < 20; ++i)
        log += logLine(start + i * 100000 + 333, "can1", i < 10 ? "18FEF100#01020304" : "18FEF100#0102030405060708");
    log += logLine(start + 5000, "can0", "7FF#01");
    log += logLine(start + 6000, "can0", "200#R");
    return log;
}

// Frames come back in the order of their first line and not by identifier. The length is the
// largest one seen: 0x18FEF100 starts with 4 bytes and ends with 8.
TEST(CandumpReader, measuresPeriodsLengthsAndLoad)
{
    auto log = readCandump(generatedLog(), "bus.log");
    ASSERT_TRUE(log) << log.error().message();
    ASSERT_EQ(log->frames.size(), 3u);
    EXPECT_EQ(log->frames[0].id, 0x100u);
    EXPECT_FALSE(log->frames[0].extended);
    EXPECT_EQ(log->frames[0].periodMs, 10u);
    EXPECT_EQ(log->frames[0].count, 200u);
    EXPECT_EQ(log->frames[1].id, 0x18FEF100u);
    EXPECT_TRUE(log->frames[1].extended);
    EXPECT_EQ(log->frames[1].dlc, 8);
    EXPECT_EQ(log->frames[1].periodMs, 100u);
    EXPECT_EQ(log->frames[2].id, 0x7FFu);
    EXPECT_EQ(log->frames[2].periodMs, 0u);
    EXPECT_EQ(log->remoteFrames, 1u);

    ASSERT_EQ(log->interfaces.size(), 2u);
    const InterfaceTraffic& can0 = log->interfaces[0];
    // The remote frame takes up the bus although it defines no frame, so it counts here: 200 + 1 +
    // 1 = 202. Its bits are those of a frame without data.
    EXPECT_EQ(can0.frames, 202u);
    EXPECT_EQ(can0.bits, 200u * canFrameBits(8, false) + canFrameBits(1, false) + canFrameBits(0, false));
    EXPECT_NE(busLoadText(log->interfaces[1], 250000).find("can1: 20 frames in 1.900 s, bus load "), std::string::npos)
        << busLoadText(log->interfaces[1], 250000);
}

TEST(CandumpReader, refusesWhatIsNotALogLine)
{
    // The second line has one decimal in its time and two digits in its identifier. One bad line
    // refuses the whole log, and lines are counted from 1.
    auto log = readCandump(logLine(1000000, "can0", "123#11") + "(1.0) can0 12#11\n", "bus.log");
    ASSERT_FALSE(log);
    EXPECT_EQ(log.error().message(), "bus.log: line 2: not a candump -l frame line");
    auto odd = readCandump(logLine(1000000, "can0", "123#112"), "bus.log");
    ASSERT_FALSE(odd);
    EXPECT_NE(odd.error().message().find("line 1: the data \"112\""), std::string::npos) << odd.error().message();
}

TEST(CandumpReader, refusesOverlongLinesAndStandardIdentifiersAbove7FF)
{
    // Three digits mean a standard identifier of 11 bits, and FFF is 4095 against a limit of 2047.
    // In the second case the error names the length of the line and not its 5000 digits of data,
    // so the limit comes before any judgement of the frame.
    const std::pair<std::string, std::string> cases[] = {
        {logLine(1000000, "can0", "FFF#01"),
         "bus.log: line 1: the standard identifier FFF is above 7FF: not a candump -l frame line"},
        {logLine(1000000, "can0", "123#11") + "(1.000000) can0 123#" + std::string(5000, '1') + "\n",
         "bus.log: line 2: the line is longer than 4096 bytes"},
    };
    for (const auto& [text, message] : cases) {
        auto log = readCandump(text, "bus.log");
        ASSERT_FALSE(log) << message;
        EXPECT_EQ(log.error().message(), message);
    }
}

// A log read from its file, a piece at a time, gives what the same text in
// memory gives; periods are taken in 64 bits, and a long log's median comes
// from a sample spread over all of it.
TEST(CandumpReader, readsAFileLineByLineWithPeriodsOfAnyLength)
{
    std::string text;
    const std::int64_t start = 1436509052000000;
    // The whole-number division adds 20 ms after each group of five. The mean gap is about 14 ms,
    // so the expected 10 is the median and not the mean.
    for (int i = 0; i < 5000; ++i) // every 10 ms, every fifth gap 30 ms
        text += logLine(start + i * 10000 + (i / 5) * 20000, "can0", "100#0102");
    // About 49.7 days apart: 2^32 ms and 100 ms more.
    text += logLine(1000000, "can1", "18FEF100#01") + logLine(1000000 + 4294967396000, "can1", "18FEF100#01");

    TempFolder folder;
    folder.write("bus.log", text);
    auto file = InputFile::open(folder.path() / "bus.log");
    ASSERT_TRUE(file);
    auto fromFile = readCandumpFile(*file, "bus.log");
    auto inMemory = readCandump(text, "bus.log");
    ASSERT_TRUE(fromFile) << fromFile.error().message();
    ASSERT_TRUE(inMemory) << inMemory.error().message();
    for (const CandumpLog* log : {&*fromFile, &*inMemory}) {
        ASSERT_EQ(log->frames.size(), 2u);
        EXPECT_EQ(log->frames[0].count, 5000u);
        EXPECT_EQ(log->frames[0].periodMs, 10u);
        // 4294967396 is 2^32 + 100, so a period kept in 32 bits would come out as 100 ms.
        EXPECT_EQ(log->frames[1].periodMs, 4294967396u);
        ASSERT_EQ(log->interfaces.size(), 2u);
        EXPECT_EQ(log->interfaces[0].bits, 5000u * canFrameBits(2, false));
    }

    // Such a period is cut as any period too long for the table, on both sides.
    for (const ProjectSide* side : {&SentSide, &ReceivedSide}) {
        auto source = readImportText(text, "bus.log", *side, {});
        ASSERT_TRUE(source) << source.error().message();
        const auto& cells = source->frames[1].cells;
        // The time cell is column 4 on the sent side and column 3 on the received side. 10000000
        // is the longest time the table's check accepts.
        EXPECT_EQ(cells[side == &SentSide ? 4 : 3], "10000000");
        // A received frame gets a TimeOut of three periods, 3 × 4294967396 = 12884902188, and the
        // note names this value from before the cut.
        EXPECT_EQ(source->notes.back(), side == &SentSide ? "0x18FEF100: period 4294967396 ms cut to 10000000"
                                                          : "0x18FEF100: TimeOut 12884902188 ms cut to 10000000");
    }
}

TEST(BusLoad, countsWorstCaseFrameBits)
{
    // Each data byte costs 10 bits at worst, 8 of its own and 2 for stuffing: 55 + 8 × 10 = 135.
    // An extended identifier adds 25.
    EXPECT_EQ(canFrameBits(0, false), 55u);
    EXPECT_EQ(canFrameBits(8, false), 135u);
    EXPECT_EQ(canFrameBits(0, true), 80u);
    EXPECT_EQ(canFrameBits(8, true), 160u);
    // A length code above 8 still means 8 data bytes in classic CAN.
    EXPECT_EQ(canFrameBits(12, true), 160u);
}

// A project folder holding copies of the example's documents.
class ImportProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test has its own fixture object and so a fresh copy, which lets it overwrite or
        // delete documents without touching the examples.
        for (const auto& entry : fs::directory_iterator(VELMIRA_EXAMPLES "/Line1")) {
            if (entry.is_regular_file())
                fs::copy(entry.path(), m_folder.path() / entry.path().filename());
        }
    }
    std::string dir() const { return m_folder.path().string(); }
    std::string read(const std::string& name) const { return m_folder.read(name); }
    void write(const std::string& name, std::string_view text) const { m_folder.write(name, text); }

    TempFolder m_folder;
};

// The example's received table holds one frame, so two new ones make three, and the first of them
// lands in row 2, counted from 1.
TEST_F(ImportProject, appendsReceivedFramesWithMapRowsOfNone)
{
    // The stale second map row must not reach the first imported frame.
    write("Receive_Info.xml",
          "<Receive_Frames_Info><row B1=\"0\" B2=\"1\" B3=\"9\" B4=\"65535\" B5=\"65535\" "
          "B6=\"65535\" B7=\"65535\" B8=\"65535\"/><row B1=\"7\" B2=\"8\" B3=\"65535\" "
          "B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/></Receive_Frames_Info>");
    auto report = importFrames(dir(), DbcCases + "/inherited-cycle.dbc", ReceivedSide, {});
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->added, 2u);
    EXPECT_EQ(report->firstRow, 2u);

    auto table = loadFrameTable(dir() + "/Receive_Frame.xml", ReceivedSide);
    ASSERT_TRUE(table);
    const auto records = table->table.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1], (RowAttributes{{"Cob_Id", "0x10"},
                                         {"Type", "2.0A (11 bits)"},
                                         {"Dimension", "8"},
                                         {"TimeOut", "60"},
                                         {"Mnemonic", "Fast"}}));
    EXPECT_EQ(records[2][3].second, "750");

    const std::string map = read("Receive_Info.xml");
    EXPECT_NE(map.find("B1=\"0\" B2=\"1\" B3=\"9\""), std::string::npos) << map; // kept as stored
    EXPECT_EQ(map.find("B1=\"7\""), std::string::npos) << map;
    std::vector<ByteMapEntry> entries(3);
    for (auto& entry : entries)
        entry.dimension = 8;
    ASSERT_TRUE(readByteMap(dir() + "/Receive_Info.xml", entries));
    EXPECT_EQ(entries[1].positions[0], NoImageByte);
    EXPECT_EQ(entries[2].positions[7], NoImageByte);
}

TEST_F(ImportProject, writesSentFramesByPeriodAndSkipsDuplicates)
{
    // 0x18FF0001 is in the example's sent table already. 0x123 comes at 1.000, 1.020 and 1.040 s,
    // a period of 20 ms, and its longest data is 2 bytes. 0x321 comes once, so it has no period
    // and becomes a frame sent on change with a timer of 0.
    const std::string log = logLine(1000000, "can0", "18FF0001#010203") + logLine(1000000, "can0", "123#01") +
                            logLine(1020000, "can0", "123#0102") + logLine(1040000, "can0", "123#01") +
                            logLine(1050000, "can0", "321#01");
    write("bus.log", log);
    auto report = importFrames(dir(), dir() + "/bus.log", SentSide, {});
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->duplicates, std::vector<std::string>{"0x18FF0001 2.0B (29 bits)"});
    ASSERT_EQ(report->added, 2u);
    ASSERT_FALSE(report->notes.empty());
    // The load counts the duplicate too: 110 bits for the extended frame of 3 bytes, then 65, 75,
    // 65 and 65, make 380 bits in 0.050 s. That is 7600 bit/s, or 1.52% of 500000.
    EXPECT_EQ(report->notes.back(), "can0: 5 frames in 0.050 s, bus load 1.5% of 500 kbit/s (worst case)");

    auto table = loadFrameTable(dir() + "/Send_Frame.xml", SentSide);
    ASSERT_TRUE(table);
    const auto records = table->table.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1], (RowAttributes{{"Cob_Id", "0x123"},
                                         {"Type", "2.0A (11 bits)"},
                                         {"Dimension", "2"},
                                         {"Send_Type", "On Timer"},
                                         {"Timer_Send", "20"},
                                         {"Mnemonic", ""}}));
    EXPECT_EQ(records[2][3].second, "On Data Change");
    EXPECT_EQ(records[2][4].second, "0");
}

// Side and node choose the frames together: Engine gives 0x100 and 0x103 on the sent side but
// 0x102 on the received side. 0x103 is listed for Engine and for Brake, so one frame can belong to
// two nodes.
TEST_F(ImportProject, filtersByNode)
{
    struct NodeCase
    {
        const ProjectSide* side;
        std::string node;
        std::vector<std::string> ids;
    };
    const std::vector<NodeCase> cases = {
        {&SentSide, "Engine", {"0x100", "0x103"}},
        {&SentSide, "Brake", {"0x101", "0x103"}},
        {&ReceivedSide, "Dash", {"0x100", "0x101"}},
        {&ReceivedSide, "Engine", {"0x102"}},
    };
    for (const NodeCase& c : cases) {
        ImportOptions options;
        options.node = c.node;
        auto source = readImportFile(DbcCases + "/nodes.dbc", *c.side, options);
        ASSERT_TRUE(source) << c.node;
        std::vector<std::string> ids;
        for (const auto& frame : source->frames)
            ids.push_back(frame.cells[CobIdColumn]);
        EXPECT_EQ(ids, c.ids) << c.node;
    }
    // An unknown node is an error that lists the known ones, as an empty result would look like a
    // node without frames.
    ImportOptions unknown;
    unknown.node = "Gearbox";
    auto refused = readImportFile(DbcCases + "/nodes.dbc", SentSide, unknown);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "nodes.dbc: no node Gearbox; its nodes are Engine, Brake, Dash");
}

TEST_F(ImportProject, readsTheTablesOwnCsv)
{
    // The comma inside quotes must not split the cell, and the blank last line must give no frame.
    // $181 with 11 bits is in the example's table already.
    write("frames.csv", "Cob-ID,Type,Dimension,TimeOut,Mnemonic\r\n"
                        "0x300,2.0B (29 bits),4,500,\"Pump, left\"\r\n"
                        "$181,2.0A (11 bits),2,100,Again\r\n"
                        "\r\n");
    auto report = importFrames(dir(), dir() + "/frames.csv", ReceivedSide, {});
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->added, 1u);
    EXPECT_EQ(report->duplicates, std::vector<std::string>{"$181 2.0A (11 bits) Again"});
    auto table = loadFrameTable(dir() + "/Receive_Frame.xml", ReceivedSide);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->table.cell(1, 4), "Pump, left");
    EXPECT_EQ(table->table.cell(1, 0), "0x300");

    // Copied from the grid: tab-separated, as the table's copy writes it.
    FrameTable grid(ReceivedSide);
    grid.setCell(0, 0, "0x401");
    grid.setCell(0, 1, std::string(FrameType11Bits));
    grid.setCell(0, 2, "1");
    grid.setCell(0, 3, "0");
    grid.setCell(0, 4, "two\nlines");
    // The range is top, left, bottom, right, so this copies the first row. copyText puts the cell
    // with the line break in quotes; without them the reader would see two lines.
    const std::string copied = "Cob-ID\tType\tDimension\tTimeOut\tMnemonic\n" + grid.copyText({0, 0, 0, 4});
    auto pasted = readImportText(copied, "grid.csv", ReceivedSide, {});
    ASSERT_TRUE(pasted) << pasted.error().message();
    ASSERT_EQ(pasted->frames.size(), 1u);
    EXPECT_EQ(pasted->frames[0].cells[4], "two\nlines");
}

TEST_F(ImportProject, refusesWithoutWritingAnything)
{
    // Identifiers 1000 to 1499 fit in 11 bits and a length of 8 is valid, so nothing but the count
    // stands in the way: one stored frame and 500 new ones.
    std::string big = "VERSION \"\"\nBU_: A\n";
    for (int i = 0; i < 500; ++i)
        big += "BO_ " + std::to_string(1000 + i) + " M" + std::to_string(i) + ": 8 A\n";
    write("big.dbc", big);
    write("bad.csv", "Cob-ID,Type,Dimension,TimeOut,Mnemonic\n0x900,2.0A (11 bits),4,0,\n");
    const std::string frames = read("Receive_Frame.xml");
    const std::string map = read("Receive_Info.xml");

    struct Refusal
    {
        std::string file;
        std::string message;
    };
    const std::vector<Refusal> cases = {
        {"big.dbc", "Receive_Frame.xml: 1 frames and 500 new ones make 501, more than the 500 rows the table holds; "
                    "nothing imported"},
        {"bad.csv", "bad.csv: the frames read do not pass the table's check (rows counted from the first new frame): "
                    "Error row 1!! CAN Cob-Id must be between 0x000 and 0x7FF. "},
        {DbcCases + "/std-id-too-large.dbc", "std-id-too-large.dbc: line 5: message TooLarge: standard identifier "
                                             "2048 is above 0x7FF; an extended identifier has bit 31 set"},
    };
    for (const Refusal& c : cases) {
        const std::string path = c.file.starts_with('/') ? c.file : dir() + "/" + c.file;
        auto report = importFrames(dir(), path, ReceivedSide, {});
        ASSERT_FALSE(report) << c.file;
        EXPECT_EQ(report.error().message(), c.message) << c.file;
        // Both documents are compared, because saving one without the other would put frames
        // beside the wrong map rows.
        EXPECT_EQ(read("Receive_Frame.xml"), frames) << c.file;
        EXPECT_EQ(read("Receive_Info.xml"), map) << c.file;
    }
}

// Loading keeps 500 records, so an import that went on to save would lose the 501st without a
// word. The message gives the table's own size and leaves the new frames out.
TEST_F(ImportProject, aTableOfMoreRecordsThanRowsIsRefusedForItsSize)
{
    std::string frames = "<EtherNetIP_to_Receive_CAN><Receive_Frames>";
    for (int row = 0; row < 501; ++row)
        frames += "<row Cob_Id=\"" + std::to_string(row + 1) +
                  "\" Type=\"2.0A (11 bits)\" Dimension=\"1\" TimeOut=\"0\" Mnemonic=\"\"/>";
    write("Receive_Frame.xml", frames + "</Receive_Frames></EtherNetIP_to_Receive_CAN>");
    auto report = importFrames(dir(), DbcCases + "/twins.dbc", ReceivedSide, {});
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().message(),
              "Receive_Frame.xml: 501 frames, more than the 500 rows the table holds; nothing imported");
}

// A new map gets a row for each frame, including the one stored before the import: 1 + 2 = 3, none
// of them with an image byte yet.
TEST_F(ImportProject, createsTheMapWhenMissing)
{
    fs::remove(m_folder.path() / "Send_Info.xml");
    auto report = importFrames(dir(), DbcCases + "/twins.dbc", SentSide, {});
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->added, 2u);
    std::vector<ByteMapEntry> entries(3);
    for (auto& entry : entries)
        entry.dimension = 8;
    ASSERT_TRUE(readByteMap(dir() + "/Send_Info.xml", entries));
    ASSERT_EQ(*countByteMapRows(dir() + "/Send_Info.xml"), 3u);
    for (const auto& entry : entries)
        EXPECT_EQ(entry.positions[0], NoImageByte);
}

} // namespace
} // namespace velmira
