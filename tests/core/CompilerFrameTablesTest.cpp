/*
 * Compiles small projects made of frame documents and compares the resulting bank2 image byte for
 * byte with hand-written hexadecimal. The image is a run of 32-byte records, received frames first
 * and sent frames after them, with no padding behind the last one. A frame document supplies the
 * first half of a record, and the info document beside it supplies the byte positions, matched by
 * row number. Further tests cover both golden images, reuse of one compiler for two projects, the
 * limit on frame rows and the record layout itself.
 */
#include "CompilerTestSupport.h"
#include "core/compiler/ImageCompiler.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

using namespace velmira::testing;

// A position takes two bytes and 0xFFFF means none, so these stand for six and eight unused
// positions. None6 completes a record with two positions in use, None8 one with none.
const std::string None6 = "FF FF FF FF FF FF FF FF FF FF FF FF";
const std::string None8 = "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF";

struct FramesCase
{
    const char* name;
    // Maps a file name inside the project folder to its content; a name left out means that the
    // file does not exist.
    std::map<std::string, std::string> files;
    std::int32_t received;
    std::int32_t sent;
    std::string expected; // bank2.bin in hexadecimal
};

// In the expected bytes the identifier takes bytes 0 to 3, the send period 4 to 7 and the timeout
// 8 to 11, low byte first. Byte 13 is 1 for a sent frame, byte 14 is the dimension, and the eight
// positions fill bytes 16 to 31.
TEST(FrameRecords, EdgeCases)
{
    const std::vector<std::string> twoUsed = {"0", "1", "65535", "65535", "65535", "65535", "65535", "65535"};
    // The first 16 bytes of a received frame: 0x181 is stored as 81 01, the timeout 1000 = 0x3E8
    // as E8 03, and the dimension is 2. The trailing blank lets the positions be appended
    // directly.
    const std::string frame181 = "81 01 00 00 00 00 00 00 E8 03 00 00 00 00 02 00 ";
    // Oversized values are cut, not refused: position 0x10005 becomes 5 and dimension 0x102
    // becomes 2, which also limits how many positions are taken. The extended type turns 0x100
    // into 0x80000100, but 0x80000001 into 1, as adding 0x80000000 in 32 bits would. A period of
    // 500 = 0x1F4 appears as F4 01 unless the frame is sent on data change, where it is 0. Of two
    // frame lists in a document the first one counts, so identifier 6 never appears.
    const std::vector<FramesCase> cases = {
        {"no frame documents", {}, 0, 0, ""},
        {"info without its frame document is not read",
         {{"Send_Info.xml", "not even XML"}, {"Receive_Info.xml", receiveInfo({infoRow(twoUsed)})}},
         0,
         0,
         ""},
        {"empty frame list", {{"Receive_Frame.xml", receiveFrames({})}}, 0, 0, ""},
        {"frames without info have no positions",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("0x181", Std, "2", "1000")})}},
         1,
         0,
         frame181 + None8},
        {"positions of bytes in use, none beyond the dimension",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("0x181", Std, "2", "1000")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"0", "1", "7", "7", "7", "7", "7", "7"})})}},
         1,
         0,
         frame181 + "00 00 01 00 " + None6},
        {"attributes beyond the dimension may be missing",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("0x181", Std, "2", "1000")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"0", "1"})})}},
         1,
         0,
         frame181 + "00 00 01 00 " + None6},
        {"-1 and 65535 both mean none; positions keep their low 16 bits",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("0x181", Std, "3", "1000")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"-1", "65535", "0x10005"})})}},
         1,
         0,
         "81 01 00 00 00 00 00 00 E8 03 00 00 00 00 03 00 FF FF FF FF 05 00 " +
             std::string("FF FF FF FF FF FF FF FF FF FF")},
        {"fewer info rows than frames",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("1", Std, "1", "0"), receivedRow("2", Std, "1", "0")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"9"})})}},
         2,
         0,
         "01 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 09 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
         "02 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 " +
             None8},
        {"more info rows than frames: the extra rows are ignored, even broken ones",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("1", Std, "1", "0")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"9"}), infoRow({"x"})})}},
         1,
         0,
         "01 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 09 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"identifier in decimal, $ and 0x alike",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("0x181", Std, "0", "0"), receivedRow("$181", Std, "0", "0"),
                                               receivedRow("385", Std, "0", "0")})}},
         3,
         0,
         "81 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8 +
             "81 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8 +
             "81 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8},
        {"only the exact extended text sets bit 31",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("0x100", "2.0b (29 bits)", "0", "0"),
                                               {{"Cob_Id", "0x100"}, {"Dimension", "0"}, {"TimeOut", "0"}},
                                               receivedRow("0x100", Ext, "0", "0"),
                                               receivedRow("0x80000001", Ext, "0", "0")})}},
         4,
         0,
         "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8 +
             "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8 +
             "00 01 00 80 00 00 00 00 00 00 00 00 00 00 00 00 " + None8 +
             "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8},
        {"dimension keeps its low 8 bits",
         {{"Receive_Frame.xml", receiveFrames({receivedRow("1", Std, "0x102", "0")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"3", "4", "5"})})}},
         1,
         0,
         "01 00 00 00 00 00 00 00 00 00 00 00 00 00 02 00 03 00 04 00 " + None6},
        {"sent on data change has no period, in any case of letters",
         {{"Send_Frame.xml",
           sendFrames({sentRow("1", Std, "0", "On Data Change", "500"), sentRow("2", Std, "0", "on DATA change", "500"),
                       sentRow("3", Std, "0", "On Timer", "500"), sentRow("4", Std, "0", "", "500")})}},
         0,
         4,
         "01 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 " + None8 +
             "02 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 " + None8 +
             "03 00 00 00 F4 01 00 00 00 00 00 00 00 01 00 00 " + None8 +
             "04 00 00 00 F4 01 00 00 00 00 00 00 00 01 00 00 " + None8},
        {"a single sent frame",
         {{"Send_Frame.xml", sendFrames({sentRow("512", Std, "1", "On Data Change", "0")})},
          {"Send_Info.xml", sendInfo({infoRow({"7", "65535", "65535", "65535", "65535", "65535", "65535", "65535"})})}},
         0,
         1,
         "00 02 00 00 00 00 00 00 00 00 00 00 00 01 01 00 07 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"received frames come first whatever the identifiers",
         {{"Send_Frame.xml", sendFrames({sentRow("1", Std, "1", "On Timer", "10")})},
          {"Send_Info.xml", sendInfo({infoRow({"2"})})},
          {"Receive_Frame.xml", receiveFrames({receivedRow("0x700", Std, "1", "20")})},
          {"Receive_Info.xml", receiveInfo({infoRow({"1"})})}},
         1,
         1,
         "00 07 00 00 00 00 00 00 14 00 00 00 00 00 01 00 01 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
         "01 00 00 00 0A 00 00 00 00 00 00 00 00 01 01 00 02 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {"records are the list's children whatever their names; unknown attributes are ignored",
         {{"Receive_Frame.xml", "<R><Receive_Frames><frame Cob_Id=\"5\" Dimension=\"0\" TimeOut=\"0\" Extra=\"x\"/>"
                                "</Receive_Frames><Receive_Frames><row Cob_Id=\"6\" Dimension=\"0\" TimeOut=\"0\"/>"
                                "</Receive_Frames></R>"}},
         1,
         0,
         "05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + None8},
    };

    for (const auto& c : cases) {
        // Each case has its own folder and compiler, so no file or record can carry over from the
        // case before.
        TempProject project;
        project.writeAll(c.files);
        ImageCompiler compiler(project.workspace);
        auto compiled = compiler.compile();
        ASSERT_TRUE(compiled) << c.name << ": " << compiled.error().message();
        // firstDifference gives an empty string when both sides agree, and otherwise its result
        // appears in the failure output.
        EXPECT_EQ(firstDifference(asString(compiler.bank2Image()), fromHex(c.expected)), "") << c.name;
        EXPECT_EQ(compiler.receivedCount(), c.received) << c.name;
        EXPECT_EQ(compiler.sentCount(), c.sent) << c.name;
        EXPECT_EQ(compiler.parameterBlock().FrameCount, static_cast<std::uint32_t>(c.received + c.sent)) << c.name;
    }
}

TEST(FrameRecords, WorkedExampleMatchesTheGoldenImages)
{
    Workspace workspace;
    // The path is joined by the compiler from adjacent string literals, so VELMIRA_TEST_DATA has
    // to be defined as a literal. The next use wraps it in a path instead.
    workspace.projectDir = VELMIRA_TEST_DATA "/compiler/worked-example/project";
    ImageCompiler compiler(workspace);
    auto compiled = compiler.compile();
    ASSERT_TRUE(compiled) << compiled.error().message();

    const fs::path golden = fs::path(VELMIRA_TEST_DATA) / "compiler" / "worked-example";
    EXPECT_EQ(firstDifference(asString(compiler.bank1Image()), readBytes(golden / "bank1.bin")), "") << "bank1.bin";
    EXPECT_EQ(firstDifference(asString(compiler.bank2Image()), readBytes(golden / "bank2.bin")), "") << "bank2.bin";
    EXPECT_EQ(compiler.receivedCount(), 1);
    EXPECT_EQ(compiler.sentCount(), 1);
}

TEST(FrameRecords, NothingOfAnEarlierProjectSurvives)
{
    // The first project is larger in every respect that could leak: more records, filled positions
    // and its own settings. The second has one frame and no pargen.xml, so leftovers would show.
    TempProject large;
    large.write("Receive_Frame.xml", receiveFrames({receivedRow("1", Std, "8", "5"), receivedRow("2", Std, "8", "5"),
                                                    receivedRow("3", Std, "8", "5")}));
    large.write("Receive_Info.xml", receiveInfo({infoRow({"1", "2", "3", "4", "5", "6", "7", "8"})}));
    large.write("pargen.xml", settingsDocument({{"Eth_IP1", "10"}, {"Can_Baud", "0"}}));
    TempProject small;
    small.write("Send_Frame.xml", sendFrames({sentRow("9", Std, "1", "On Timer", "1")}));

    Workspace workspace;
    // The compiler is built before a folder is set and still sees the later assignments to
    // workspace, so workspace has to outlive it.
    ImageCompiler compiler(workspace);
    workspace.projectDir = large.path().string();
    ASSERT_TRUE(compiler.compile());
    // Three records of 32 bytes prove that the large project really filled the table before the
    // small one replaces it.
    ASSERT_EQ(compiler.bank2Length(), 96u);

    workspace.projectDir = small.path().string(); // the folder is taken at each call
    ASSERT_TRUE(compiler.compile());
    EXPECT_EQ(firstDifference(asString(compiler.bank2Image()),
                              fromHex("09 00 00 00 01 00 00 00 00 00 00 00 00 01 01 00 " + None8)),
              "");
    // Entry 0 belongs to the small project. Entries 1 and 2 held frames of the large one, and
    // shortening the image without clearing the table would leave them there.
    for (std::size_t i = 1; i < compiler.frameRecords().size(); ++i)
        ASSERT_EQ(compiler.frameRecords()[i], FrameRecord{}) << "entry " << i;
    EXPECT_EQ(compiler.parameterBlock().IpAddress, (IpBytes{192, 168, 2, 205})) << "defaults, not the last settings";
    EXPECT_EQ(compiler.parameterBlock().CanBitRate, 250000u);
}

TEST(FrameRecords, TheFullTableIsAcceptedOneMoreRowIsRefused)
{
    // The limit applies to both lists together: 600 received rows stay fixed while the sent rows
    // go from 424 to 425, so neither list comes near 1024 alone.
    for (std::size_t total : {1024u, 1025u}) {
        TempProject project;
        std::vector<Row> received(600, receivedRow("1", Std, "1", "0"));
        std::vector<Row> sent(total - 600, sentRow("2", Std, "1", "On Timer", "1"));
        project.write("Receive_Frame.xml", receiveFrames(received));
        project.write("Send_Frame.xml", sendFrames(sent));
        ImageCompiler compiler(project.workspace);
        auto compiled = compiler.compile();
        if (total == 1024) {
            ASSERT_TRUE(compiled) << compiled.error().message();
            EXPECT_EQ(compiler.bank2Length(), 1024u * 32u);
            EXPECT_EQ(compiler.parameterBlock().FrameCount, 1024u);
        } else {
            ASSERT_FALSE(compiled);
            EXPECT_EQ(compiled.error().message(), "Receive_Frame.xml and Send_Frame.xml hold 1025 frame rows together; "
                                                  "the device takes at most 1024");
            // After a failed compile nothing may reach the disk, not even the output folder, so a
            // refused project cannot leave partial images behind.
            EXPECT_FALSE(compiler.writeImages());
            EXPECT_FALSE(fs::exists(project.bin()));
        }
    }
}

TEST(FrameRecords, RecordLayoutRoundTripsThroughBytes)
{
    FrameRecord record;
    // The values have differing bytes, so a swapped order or a shifted field would show:
    // 0x98FF0001 must appear as 01 00 FF 98.
    record.CobId = 0x98FF0001;
    record.TimerSend = 100;
    record.TimeOut = 0x01020304;
    record.Direction = 1;
    record.Dimension = 3;
    // The dimension is 3, yet all eight entries are stored, and 0x1234 in the fifth comes out as
    // 34 12. Cutting positions at the dimension belongs to compiling, not to writeTo.
    record.BytePos = {4, 5, 6, 0xFFFF, 0x1234, 0xFFFF, 0xFFFF, 0};
    std::array<std::uint8_t, 32> bytes{};
    record.writeTo(bytes);
    EXPECT_EQ(firstDifference(asString(bytes), fromHex("01 00 FF 98 64 00 00 00 04 03 02 01 00 01 03 00 "
                                                       "04 00 05 00 06 00 FF FF 34 12 FF FF FF FF 00 00")),
              "");
    // Reading the bytes back must restore each compared field, including the positions beyond the
    // dimension.
    EXPECT_EQ(FrameRecord::fromBytes(bytes), record);
}

} // namespace
} // namespace velmira
