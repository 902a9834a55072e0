// The signals a DBC import keeps, through the real binary: what import says
// and writes, and that the documents and images never depend on them.
#include "CliTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmira::test::hasLine;
using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::TempFolder;
using velmira::test::writeFile;

// The macro is a string literal, so "/dbc" joins it at compile time. Holding the result as a
// std::string lets the tests append file names with +.
const std::string DbcCases = VELMIRA_TEST_DATA "/dbc";

// The same import into a project with the signals and one whose DBC has none:
// the five documents and both images are the same bytes.
TEST(SignalsCli, leaveTheDocumentsAndImagesAsTheyWere)
{
    TempFolder work;
    const std::string dbc = readFile(DbcCases + "/vehicle.dbc");
    // The match starts at the newline before each SG_ line, so the line goes without leaving a
    // blank one behind. The BO_ lines stay, so both files still declare the same messages with the
    // same lengths.
    writeFile(work.path() / "bare.dbc", std::regex_replace(dbc, std::regex("\n SG_[^\n]*"), ""));
    for (const char* name : {"with", "without"}) {
        fs::copy(VELMIRA_EXAMPLES "/Line1", work.path() / name, fs::copy_options::recursive);
        const std::string settings = readFile(work.path() / name / "pargen.xml");
        // Both projects get the same larger images before anything is mapped. The pattern takes
        // the value together with the start of its closing tag, so a 16 or 8 in another element
        // stays as it is.
        writeFile(work.path() / name / "pargen.xml",
                  std::regex_replace(settings, std::regex(">(16|8)</Eth_NumByte_"), ">100</Eth_NumByte_"));
        // The name is wrapped in a std::string because comparing two const char pointers would
        // compare addresses, not text.
        const std::string file =
            std::string(name) == "with" ? DbcCases + "/vehicle.dbc" : (work.path() / "bare.dbc").string();
        const std::string project = (work.path() / name).string();
        for (const char* side : {"--received", "--sent"}) {
            // vehicle.dbc holds J1939 frames with the null address, and a sent import of those is
            // refused unless an address is given (see j1939SourceAddress). Both sides get 0x21
            // here so that both imports go through.
            auto imported = runCli({"import", project, file, side, "--source-address", "0x21"});
            ASSERT_EQ(imported.status, 0) << imported.err;
        }
        // Mapping comes before compile because the images are built from the mapping. Compiled
        // first, they would not hold the bytes assigned here.
        ASSERT_EQ(runCli({"map", project, "--auto"}).status, 0);
        ASSERT_EQ(runCli({"compile", project}).status, 0);
    }
    // Shows that the two projects really differ. If no signals had been kept, the comparison below
    // would pass without proving anything.
    EXPECT_TRUE(fs::exists(work.path() / "with" / "signals.dbc"));
    for (const char* file : {"pargen.xml", "Receive_Frame.xml", "Send_Frame.xml", "Receive_Info.xml", "Send_Info.xml",
                             "bin/bank1.bin", "bin/bank2.bin"}) {
        EXPECT_EQ(readFile(work.path() / "with" / file), readFile(work.path() / "without" / file)) << file;
        // Two empty files would also compare equal, so the content is checked as well.
        EXPECT_FALSE(readFile(work.path() / "with" / file).empty()) << file;
    }
}

TEST(SignalsCli, importSaysWhatItKeeps)
{
    TempFolder project;
    const std::string dir = project.path().string();
    // Received without a source address is accepted even though the file holds null addresses;
    // only a sent import is refused for that. The import needs no project documents written
    // beforehand.
    auto run = runCli({"import", dir, DbcCases + "/vehicle.dbc", "--received"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hasLine(run.out, "signals.dbc: the signals of 5 message(s) kept")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "vehicle.dbc: 0x500 TransStatus is multiplexed: its pages share the same data "
                                 "bytes, so the image holds whichever page came last"))
        << run.out;
}

// A J1939 file carries the null address 0xFE where the ECU's own belongs.
TEST(SignalsCli, j1939SourceAddress)
{
    // One row is one import into a fresh folder. An empty line means that no particular message is
    // expected, and an empty cobId that the import must leave nothing behind.
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string line;  // a whole line of stdout (status 0) or stderr
        std::string cobId; // the first frame's Cob_Id after the import, empty when nothing is written
    };
    // A given address replaces the last byte of the identifier: 0xCFE48FE with 0x3D becomes
    // 0xCFE483D, and decimal 33 is 0x21, giving 0xCFE4821. Status 2 is a bad argument, such as
    // 0xFE given as the address itself; status 1 is a file whose content does not allow the
    // import.
    const std::vector<Case> cases = {
        {"received without an address",
         {"--received"},
         0,
         "vehicle.dbc: source address 0xFE, the J1939 null address, in 0xCFE48FE EEC1, 0x18FEF1FE CCVS1: the ECU "
         "sends from its own address; give it as the source address",
         "0xCFE48FE"},
        {"received with an address", {"--received", "--source-address", "0x3D"}, 0, "", "0xCFE483D"},
        {"sent without an address",
         {"--sent"},
         1,
         "velmira-cli: vehicle.dbc: source address 0xFE, the J1939 null address, in 0xCFE48FE EEC1, 0x18FEF1FE "
         "CCVS1: a gateway must not transmit from it; give the converter's source address",
         ""},
        {"sent with an address", {"--sent", "--source-address", "33"}, 0, "", "0xCFE4821"},
        {"an address out of range", {"--sent", "--source-address", "0xFE"}, 2, "", ""},
        {"an address for a file without J1939",
         {"--sent", "--source-address", "0x10"},
         1,
         "velmira-cli: nodes.dbc: a source address can be set only in a DBC file that declares J1939 (ProtocolType "
         "J1939 or VFrameFormat J1939PG)",
         ""},
    };
    for (const Case& c : cases) {
        TempFolder project;
        const std::string dir = project.path().string();
        // The DBC file is chosen from the expected message: a row whose line names nodes.dbc
        // imports that file, all others vehicle.dbc. A new row for nodes.dbc must therefore name
        // it in its line.
        std::vector<std::string> args{
            "import", dir, DbcCases + (c.line.find("nodes.dbc") != std::string::npos ? "/nodes.dbc" : "/vehicle.dbc")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto run = runCli(args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        if (!c.line.empty()) {
            // Warnings of a successful import are looked for on stdout, the reason for a refusal
            // on stderr.
            EXPECT_TRUE(hasLine(c.status == 0 ? run.out : run.err, c.line)) << c.name << ": " << run.out << run.err;
        } else if (c.status == 0) {
            // With an address given, the import has no reason to mention the null address, so 0xFE
            // must not appear in what it prints. A failing row without a line is checked by its
            // status alone.
            EXPECT_EQ(run.out.find("0xFE"), std::string::npos) << c.name << ": " << run.out;
        }
        // The side must be the first option of every row, because it decides which frame table is
        // read. For a refused import the read has to give an empty string, which the next check
        // relies on.
        const std::string frames = project.read(c.options[0] == "--sent" ? "Send_Frame.xml" : "Receive_Frame.xml");
        if (c.cobId.empty()) {
            EXPECT_TRUE(frames.empty()) << c.name;
            EXPECT_FALSE(fs::exists(project.path() / "signals.dbc")) << c.name;
        } else {
            // The closing quote is part of the search, so a longer identifier that merely begins
            // with the same digits does not match.
            EXPECT_NE(frames.find("Cob_Id=\"" + c.cobId + "\""), std::string::npos) << c.name << ": " << frames;
            // The kept signals must carry the replaced address too, or they would no longer belong
            // to the frame. A DBC file writes a 29-bit identifier in decimal with bit 31 set:
            // 0xCFE483D becomes 0x8CFE483D, which is searched for as BO_ 2365474877.
            EXPECT_NE(project.read("signals.dbc")
                          .find("BO_ " + std::to_string(std::stoul(c.cobId, nullptr, 16) | 0x80000000u)),
                      std::string::npos)
                << c.name;
        }
    }
}

// A project with both sides imported from one DBC file and partly mapped by hand.
class SignalProject : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture and runs this before each test, so a test may edit or remove
    // any document without affecting the others. The mapping is written last, after both imports,
    // so that the tests see exactly these bytes.
    void SetUp() override
    {
        // In the project's notation 384 is 0x180, 512 is 0x200, and 2566844926 is 0x18FEF1FE with
        // the DBC's bit 31 for 29-bit identifiers. Level and Volts are two pages over the same
        // bits, chosen by Page, and SIG_VALTYPE_ 1 makes Level a 32-bit float. The unit of Temp
        // holds a comma and quotes on purpose, to exercise the CSV quoting.
        m_folder.write("network.dbc", R"(VERSION ""
BU_: Gw Ecu
BO_ 384 Status: 4 Ecu
 SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] "km/h" Gw
 SG_ Temp : 23|12@0- (0.0625,-50) [-50|200] "degC, \"raw\"" Gw
BO_ 2566844926 Paged: 8 Ecu
 SG_ Page M : 0|8@1+ (1,0) [0|1] "" Gw
 SG_ Level m0 : 8|32@1- (1,0) [0|0] "" Gw
 SG_ Volts m1 : 8|32@1+ (0.001,0) [0|0] "V" Gw
BO_ 512 Command: 2 Gw
 SG_ Set : 0|8@1+ (1,0) [0|255] "" Ecu
SIG_VALTYPE_ 2566844926 Level : 1;
)");
        for (const char* side : {"--received", "--sent"}) {
            // With Gw as the node, the messages of Ecu become received frames (Status and Paged)
            // and Gw's own Command becomes the sent one. The file declares no J1939, so the 0xFE
            // in Paged needs no source address.
            auto run = runCli({"import", dir(), (m_folder.path() / "network.dbc").string(), side, "--node", "Gw"});
            ASSERT_EQ(run.status, 0) << run.err;
        }
        // 65535 marks a data byte without an image byte. Row 1 leaves out byte 3, which Temp uses,
        // and row 2 leaves out byte 4, which Level and Volts share; the tests below build on these
        // two gaps.
        m_folder.write("Receive_Info.xml", "<Receive_Frames_Info>"
                                           "<row B1=\"10\" B2=\"11\" B3=\"65535\" B4=\"5\"/>"
                                           "<row B1=\"12\" B2=\"13\" B3=\"14\" B4=\"65535\" B5=\"15\" B6=\"16\" "
                                           "B7=\"17\" B8=\"18\"/></Receive_Frames_Info>");
        // Byte 2 of Command is unmapped as well, but no signal lies there, so check has nothing to
        // say about it.
        m_folder.write("Send_Info.xml", "<Send_Frames_Info><row B1=\"7\" B2=\"65535\"/></Send_Frames_Info>");
    }
    std::string dir() const { return m_folder.path().string(); }

    TempFolder m_folder;
};

TEST_F(SignalProject, csvGivesEverySignalItsImageBytes)
{
    // Image bytes follow the signal's data bytes in order, with a dash where a byte is unmapped.
    // Temp starts at bit 23 in Motorola order and fills data byte 3 and half of byte 4, hence -;5.
    // Level covers bits 8 to 39, so data bytes 2 to 5, hence 13;14;-;15, and Volts shares them.
    // The mux column holds M for the switch and the page number for its pages.
    const std::string expected =
        "image,cob_id,frame,signal,mux,start_bit,length,byte_order,type,factor,offset,unit,image_bytes\n"
        "input,0x180,1,Speed,,0,16,intel,unsigned,0.1,0,km/h,10;11\n"
        "input,0x180,1,Temp,,23,12,motorola,signed,0.0625,-50,\"degC, \"\"raw\"\"\",-;5\n"
        "input,0x18FEF1FE,2,Page,M,0,8,intel,unsigned,1,0,,12\n"
        "input,0x18FEF1FE,2,Level,0,8,32,intel,float,1,0,,13;14;-;15\n"
        "input,0x18FEF1FE,2,Volts,1,8,32,intel,unsigned,0.001,0,V,13;14;-;15\n"
        "output,0x200,1,Set,,0,8,intel,unsigned,1,0,,7\n";
    // A dash sends the table to stdout. stderr must stay empty, so a complete project gives the
    // table and no remarks.
    auto run = runCli({"signals", dir(), "--csv", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");

    const fs::path file = m_folder.path() / "signals.csv";
    // The same table written to a named file must be byte for byte what stdout gave.
    run = runCli({"signals", dir(), "--csv", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(file), expected);

    // Without --csv the listing is meant for reading: the unit is printed as it is, without the
    // doubled quotes of the CSV form.
    run = runCli({"signals", dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hasLine(run.out, "input row 1 0x180 (11 bits): message Status, 2 signal(s)")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  Temp: 23|12 motorola signed, factor 0.0625, offset -50 degC, \"raw\"; image "
                                 "bytes -;5"))
        << run.out;

    // Without a signals file the table is empty and the project works as before.
    fs::remove(m_folder.path() / "signals.dbc");
    run = runCli({"signals", dir(), "--csv", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The header still comes, so a program reading the table gets valid CSV with no rows. The
    // explanation goes to stderr to keep it out of the table.
    EXPECT_EQ(run.out, "image,cob_id,frame,signal,mux,start_bit,length,byte_order,type,factor,offset,unit,"
                       "image_bytes\n");
    EXPECT_TRUE(hasLine(run.err, dir() + ": no signals.dbc yet; import a DBC file to keep its signals")) << run.err;
    EXPECT_EQ(runCli({"check", dir()}).status, 0);
}

TEST_F(SignalProject, checkWarnsWhereSignalsAndFramesDisagree)
{
    // Warnings do not change the status: it stays 0 here and in the checks below, so each finding
    // has to be looked for in the text.
    auto run = runCli({"check", dir()});
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line : {
             "signals.dbc: warning: received row 1 Cob_Id 0x180: data byte 3 carries signal Temp but no image byte",
             "signals.dbc: warning: received row 2 Cob_Id 0x18FEF1FE: data byte 4 carries signals Level, Volts but no "
             "image byte",
         })
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;
    // Nothing may be reported that is not there. The imported Dimensions equal the message
    // lengths, and the unmapped byte of the sent frame carries no signal.
    EXPECT_EQ(run.out.find("Dimension"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Send_Info.xml: warning"), std::string::npos) << run.out;

    // A Dimension shorter than the message: its length and the signal that no longer fits are named.
    std::string frames = m_folder.read("Receive_Frame.xml");
    // 13 is the length of Dimension="4", quotes included. The first match is the row of Status,
    // the one received message with 4 bytes. If the text were not found, replace would throw and
    // the test would fail here.
    frames.replace(frames.find("Dimension=\"4\""), 13, "Dimension=\"3\"");
    m_folder.write("Receive_Frame.xml", frames);
    run = runCli({"check", dir()});
    EXPECT_EQ(run.status, 0) << run.out;
    // Temp ends in data byte 4 and no longer fits into 3 bytes. Speed needs only 2, so it is not
    // expected among the warnings.
    for (const char* line : {
             "signals.dbc: warning: received row 1 Cob_Id 0x180: message Status has 4 data bytes, but the frame's "
             "Dimension is 3",
             "signals.dbc: warning: received row 1 Cob_Id 0x180: signal Temp needs 4 data bytes, beyond the frame's 3",
         })
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;
}

// Faults of a whole network that no single document shows.
TEST_F(SignalProject, checkWarnsOfTwoTransmittersAnUnmappedSentFrameAndAnotherBitRate)
{
    // Can_Baud is a code, not a rate: 6 is reported as 250 kbit/s below, and 5 as 125 kbit/s in
    // the bus load test.
    m_folder.write("pargen.xml", "<Par_Gen><Can_Baud>6</Can_Baud></Par_Gen>");
    // The old content is read completely before write is entered, so reading and rewriting the
    // same file in one call loses nothing. The attribute is in bit/s: 500000 is reported as 500
    // kbit/s.
    m_folder.write("signals.dbc", m_folder.read("signals.dbc") + "BA_DEF_ \"Baudrate\" INT 0 1000000;\n"
                                                                 "BA_ \"Baudrate\" 500000;\n");
    std::string sent = m_folder.read("Send_Frame.xml");
    // Inserted just before the closing tag, the new row becomes row 2. It repeats the identifier
    // and the 11-bit type of received row 1, and Send_Info.xml has no second row, so this one
    // insertion leads to both the collision and the unmapped warning.
    sent.insert(sent.find("</Send_Frames>"), "<row Cob_Id=\"0x180\" Type=\"2.0A (11 bits)\" Dimension=\"2\" "
                                             "Send_Type=\"On Data Change\" Timer_Send=\"0\" Mnemonic=\"Echo\"/>");
    m_folder.write("Send_Frame.xml", sent);
    auto run = runCli({"check", dir()});
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line : {
             "signals.dbc: warning: the DBC's Baudrate is 500 kbit/s, but the project's CAN bit rate is 250 kbit/s",
             "Send_Frame.xml: warning: row 2 Cob_Id 0x180 (11 bits) is also received (Receive_Frame.xml row 1): two "
             "transmitters of one identifier collide on the bus",
             "Send_Info.xml: warning: row 2 Cob_Id 0x180: no data byte is mapped, so the PLC sets nothing the frame "
             "carries",
         })
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;
    // One mapped byte is enough: row 1 has byte 2 unmapped but byte 1 at image byte 7, so it must
    // not be reported.
    EXPECT_EQ(run.out.find("row 1 Cob_Id 0x200: no data byte"), std::string::npos) << run.out;
}

// Received frames load the bus too: at the signals file's cycle time, or every third of their TimeOut.
TEST(SignalsCli, busLoadCountsReceivedFrames)
{
    TempFolder project;
    project.write("pargen.xml", "<Par_Gen><Can_Baud>5</Can_Baud></Par_Gen>");
    project.write("Send_Frame.xml", "<EtherNetIP_to_Send_CAN><Send_Frames>"
                                    "<row Cob_Id=\"0x10\" Type=\"2.0B (29 bits)\" Dimension=\"8\" "
                                    "Send_Type=\"On Timer\" Timer_Send=\"4\" Mnemonic=\"\"/>"
                                    "</Send_Frames></EtherNetIP_to_Send_CAN>");
    // Three ways to a period: 0x20 has only its TimeOut of 6 ms, a third of which is 2 ms; 0x21
    // has a cycle time in the signals file; 0x22 has neither and must not count towards the load.
    project.write("Receive_Frame.xml", "<EtherNetIP_to_Receive_CAN><Receive_Frames>"
                                       "<row Cob_Id=\"0x20\" Type=\"2.0B (29 bits)\" Dimension=\"8\" "
                                       "TimeOut=\"6\" Mnemonic=\"\"/>"
                                       "<row Cob_Id=\"0x21\" Type=\"2.0B (29 bits)\" Dimension=\"8\" "
                                       "TimeOut=\"300\" Mnemonic=\"\"/>"
                                       "<row Cob_Id=\"0x22\" Type=\"2.0A (11 bits)\" Dimension=\"1\" "
                                       "TimeOut=\"0\" Mnemonic=\"\"/>"
                                       "</Receive_Frames></EtherNetIP_to_Receive_CAN>");
    // 2147483681 is 0x21 with bit 31 set. Its cycle time of 2 ms must win over the TimeOut of 300,
    // which would give 100 ms and a far smaller load.
    project.write("signals.dbc", "BO_ 2147483681 Fast: 8 Ecu\n"
                                 "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                                 "BA_ \"GenMsgCycleTime\" BO_ 2147483681 2;\n");
    auto run = runCli({"check", project.path().string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // 160 bits every 2 ms are 80 kbit/s, or 64% of 125; every 4 ms they are 32%. Together that is
    // 64 + 64 + 32 = 160%. Frames of equal load are listed in row order.
    EXPECT_TRUE(hasLine(run.out, "Send_Frame.xml: warning: the periodic frames load the CAN bus to 160.0% of 125 "
                                 "kbit/s (above 50.0%, worst case); heaviest: received row 1 Cob_Id 0x20 (160 bits "
                                 "every 2 ms, 64.0%), received row 2 Cob_Id 0x21 (160 bits every 2 ms, 64.0%), sent "
                                 "row 1 Cob_Id 0x10 (160 bits every 4 ms, 32.0%)"))
        << run.out;

    // Received frames alone: the line belongs to their table.
    project.write("Send_Frame.xml", "<EtherNetIP_to_Send_CAN><Send_Frames/></EtherNetIP_to_Send_CAN>");
    run = runCli({"check", project.path().string()});
    EXPECT_TRUE(hasLine(run.out, "Receive_Frame.xml: warning: the periodic frames load the CAN bus to 128.0% of 125 "
                                 "kbit/s (above 50.0%, worst case); heaviest: received row 1 Cob_Id 0x20 (160 bits "
                                 "every 2 ms, 64.0%), received row 2 Cob_Id 0x21 (160 bits every 2 ms, 64.0%)"))
        << run.out;
}

TEST_F(SignalProject, alignedAutoMapPutsWordsOnEvenAndDoubleWordsOnFourByteBytes)
{
    // Auto-map refuses to work without image sizes, and the fixture has no pargen.xml, so one is
    // written here.
    m_folder.write("pargen.xml", "<Par_Gen><Eth_NumByte_IN>40</Eth_NumByte_IN><Eth_NumByte_OUT>40</Eth_NumByte_OUT>"
                                 "</Par_Gen>");
    // The mapping written in SetUp is removed, so the result comes from auto-map alone.
    fs::remove(m_folder.path() / "Receive_Info.xml");
    fs::remove(m_folder.path() / "Send_Info.xml");
    auto run = runCli({"map", dir(), "--auto", "--align"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The count is of assigned bytes, not of the range they span: 4 for Status and 8 for Paged
    // make 12, although alignment leaves bytes 4 to 6 free and Paged ends at byte 14.
    EXPECT_EQ(run.out, "Receive_Info.xml: 12 bytes assigned in the input image\n"
                       "Send_Info.xml: 2 bytes assigned in the output image\n");
    // Status takes bytes 0 to 3 (Speed even); Paged starts at 7, so its 32-bit values begin at 8.
    run = runCli({"signals", dir(), "--csv", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"input,0x180,1,Speed,,0,16,intel,unsigned,0.1,0,km/h,0;1",
                             "input,0x18FEF1FE,2,Page,M,0,8,intel,unsigned,1,0,,7",
                             "input,0x18FEF1FE,2,Level,0,8,32,intel,float,1,0,,8;9;10;11",
                             "output,0x200,1,Set,,0,8,intel,unsigned,1,0,,0"})
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;

    // --align alone is a usage error with status 2, not an option that is silently ignored.
    auto usage = runCli({"map", dir(), "--align"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.starts_with("velmira-cli: map --align goes with --auto\n")) << usage.err;
}

// Without pargen.xml the device gets images of 0 bytes: map, compile and export-tags agree and say so.
TEST_F(SignalProject, missingImageSizesAreSaidPlainly)
{
    // The wording is shared, so all four commands are held to the same sentence. What differs is
    // the prefix, the stream and the status: map and auto-map end with 1, compile and export-tags
    // with 0.
    const std::string said = "pargen.xml is missing, so the image sizes are missing: the device is compiled with "
                             "input and output images of 0 bytes; set them with Set Communication";
    auto map = runCli({"map", dir()});
    EXPECT_EQ(map.status, 1) << map.out;
    EXPECT_TRUE(hasLine(map.out, "warning: " + said)) << map.out;
    // With an image of 0 bytes every mapped byte lies beyond it: 3 from row 1 and 7 from row 2
    // make 10.
    EXPECT_TRUE(hasLine(map.out, "Input image: 0 bytes (Eth_NumByte_IN): 0 used, 0 free, 0 shared, 0 collisions, 10 "
                                 "beyond"))
        << map.out;

    const std::string before = m_folder.read("Receive_Info.xml");
    auto automatic = runCli({"map", dir(), "--auto"});
    EXPECT_EQ(automatic.status, 1);
    EXPECT_EQ(automatic.err, "velmira-cli: " + said + "; nothing auto-mapped\n");
    // A refused auto-map must leave the existing mapping as it was, hence the copy taken before
    // the run.
    EXPECT_EQ(m_folder.read("Receive_Info.xml"), before);

    auto compiled = runCli({"compile", dir()});
    EXPECT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_TRUE(hasLine(compiled.err, "warning: " + said)) << compiled.err;
    auto tags = runCli({"export-tags", dir(), "--format", "csv"});
    EXPECT_EQ(tags.status, 0) << tags.err;
    EXPECT_TRUE(hasLine(tags.err, "velmira-cli: warning: " + said)) << tags.err;
    // Images of 0 bytes have nothing to tag, so the header is all that is left; the warning goes
    // to stderr and does not disturb the CSV.
    EXPECT_EQ(tags.out, "image,byte,tag,description\n");
}

// An independent reader (Debian's python3-canmatrix, a test tool only) must
// see the same definitions and byte placement in public DBC files, mapped by
// auto-map plain and aligned, and read the written signals.dbc back to the
// same definitions.
TEST(SignalsCli, agreeWithAnIndependentReader)
{
    // The reader is optional: if the import fails for whatever reason, the test is skipped rather
    // than failed.
    if (std::system("/usr/bin/python3 -c 'import canmatrix' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-canmatrix is not installed";
    for (const char* file : {"open_actuator.dbc", "CSS-Electronics-SAE-J1939-DEMO.dbc", "motohawk.dbc",
                             "floating_point.dbc", "multiplex_choices.dbc"}) {
        // The option brings its own leading space because it is appended directly after a closing
        // quote in the command.
        for (const char* align : {"", " --align"}) {
            TempFolder work;
            // stderr is joined to stdout because popen gives a single stream to read. That way an
            // error of the script also ends up in the differences shown on failure.
            const std::string command = "/usr/bin/python3 " VELMIRA_TEST_TOOLS "/compare_signals.py " VELMIRA_CLI " '" +
                                        DbcCases + "/public/" + file + "' '" + work.path().string() + "'" + align +
                                        " 2>&1";
            FILE* pipe = ::popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string differences;
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe)) {
                const std::string line = buffer;
                if (!line.ends_with("is not supported\n")) // canmatrix's notes on formats it lacks
                    differences += line;
            }
            // The output is read to its end before pclose, so the script cannot block on a full
            // pipe. Its exit status and its output are checked separately, as either can show a
            // disagreement.
            EXPECT_EQ(::pclose(pipe), 0) << file << align << "\n" << differences;
            EXPECT_EQ(differences, "") << file << align;
        }
    }
}

} // namespace
