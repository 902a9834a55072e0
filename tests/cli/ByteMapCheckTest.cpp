// velmira-cli check on the two byte maps, through the real binary.
#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace {

using velmira::test::CliRun;
using velmira::test::hasLine;
using Project = velmira::test::TempFolder;

// Returns the command's exit status together with its output text, which the tests below examine.
CliRun runCheck(const Project& project)
{
    return velmira::test::runCli({"check", project.path().string()});
}

// Two frames of length 2 on each side, 8 image bytes each way.
const std::string CommunicationSettings =
    "<Par_Gen><Eth_NumByte_IN>8</Eth_NumByte_IN><Eth_NumByte_OUT>8</Eth_NumByte_OUT></Par_Gen>";
// Messages name a frame by its Cob_Id: row 1 of a receive map belongs to 0x181 and row 2 to 0x182.
const std::string ReceiveFrames =
    "<EtherNetIP_to_Receive_CAN><Receive_Frames>"
    "<row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"0\" Mnemonic=\"\"/>"
    "<row Cob_Id=\"0x182\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"0\" Mnemonic=\"\"/>"
    "</Receive_Frames></EtherNetIP_to_Receive_CAN>";
// Also two frames of two bytes, but with identifiers of their own, so a message shows which side
// it means.
const std::string SendFrames =
    "<EtherNetIP_to_Send_CAN><Send_Frames>"
    "<row Cob_Id=\"0x201\" Type=\"2.0A (11 bits)\" Dimension=\"2\" Send_Type=\"On Change\" Timer_Send=\"0\" "
    "Mnemonic=\"\"/>"
    "<row Cob_Id=\"0x202\" Type=\"2.0A (11 bits)\" Dimension=\"2\" Send_Type=\"On Change\" Timer_Send=\"0\" "
    "Mnemonic=\"\"/>"
    "</Send_Frames></EtherNetIP_to_Send_CAN>";

// Builds a map with one row per pair; only B1 and B2 vary, since the frames are two bytes long.
// The pair 0 and 1 gives a row with B1 0, B2 1 and 65535 in B3 to B8. That value repeats in every
// row, yet the cases expect neither a collision nor an image-size warning for it.
std::string map(const std::string& root, const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string xml = "<" + root + ">";
    for (const auto& [b1, b2] : rows)
        xml += "<row B1=\"" + b1 + "\" B2=\"" + b2 +
               "\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/>";
    return xml + "</" + root + ">";
}

// With no frames the editor never reads its map and OK writes an empty one: check says the same.
TEST(CheckByteMaps, AnUnreadableMapWithoutFramesIsAWarning)
{
    const struct
    {
        const char* frameFile;
        std::string frames;
        const char* mapFile;
    } sides[] = {
        {"Receive_Frame.xml", "<EtherNetIP_to_Receive_CAN><Receive_Frames/></EtherNetIP_to_Receive_CAN>",
         "Receive_Info.xml"},
        {"Send_Frame.xml", "<EtherNetIP_to_Send_CAN><Send_Frames/></EtherNetIP_to_Send_CAN>", "Send_Info.xml"},
    };
    for (const auto& side : sides) {
        // A new folder for each side, so the other side has neither frame file nor map and cannot
        // affect the result.
        Project project;
        velmira::test::writeFile(project.path() / "pargen.xml", CommunicationSettings);
        velmira::test::writeFile(project.path() / side.frameFile, side.frames);
        // The row is never closed. The two opening tags take characters 1 to 18, so the closing
        // tag starts at 19 and its name at 21, the column quoted in the warning.
        velmira::test::writeFile(project.path() / side.mapFile, "<Info><row B1=\"0\"></Info>");
        const CliRun result = runCheck(project);
        EXPECT_EQ(result.status, 0) << side.mapFile << ": " << result.out;
        EXPECT_TRUE(hasLine(result.out, std::string(side.mapFile) + ": ok")) << result.out;
        // The warning comes in addition to the ok line and leaves the exit status at 0.
        EXPECT_TRUE(hasLine(result.out, std::string(side.mapFile) +
                                            ": warning: the file is unreadable (not a well-formed XML document: "
                                            "line 1, column 21: mismatched tag) and will be replaced by an empty "
                                            "map at the next OK"))
            << result.out;
    }
}

// Position 5 sits in byte 1 of the first receive row and byte 2 of the second, which fails; the
// send map holds 5 four times and still passes. A repeated 40000 also fails, although it lies
// beyond the 8 image bytes. Positions 0 to 7 fit that image, so a single 8 gives only a warning,
// as does a wrong row count.
TEST(CheckByteMaps, CollisionsFailOnTheReceivingSideOnlyAndAdviceNeverFails)
{
    const struct
    {
        const char* name;
        std::string receive; // empty: no Receive_Info.xml
        std::string send;
        // Expected to be 1 as soon as one map has an error; warnings alone keep it at 0.
        int status;
        // Lines the output must have. The absent texts are searched for anywhere in it, so a
        // prefix is enough there to rule out a whole group of messages.
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {"both maps fine",
         map("Receive_Frames_Info", {{"0", "1"}, {"2", "65535"}}),
         map("Send_Frames_Info", {{"0", "1"}, {"2", "3"}}),
         0,
         {"Receive_Info.xml: ok", "Send_Info.xml: ok"},
         {"Receive_Info.xml: warning:", "Send_Info.xml: warning:"}},
        {"no maps yet", "", "", 0, {"Receive_Info.xml: ok", "Send_Info.xml: ok"}, {}},
        {"received collision",
         map("Receive_Frames_Info", {{"5", "65535"}, {"1", "5"}}),
         map("Send_Frames_Info", {{"5", "5"}, {"5", "5"}}),
         1,
         {"Receive_Info.xml: Error!! The Byte 5 is used in COB ID 0x182 in Byte 2 and in COB ID 0x181 in Byte 1 ",
          "Send_Info.xml: ok"},
         {"Receive_Info.xml: ok"}},
        {"hand-edited positions collide beyond the image",
         map("Receive_Frames_Info", {{"40000", "40000"}, {"0", "1"}}),
         "",
         1,
         {"Receive_Info.xml: Error!! The Byte 40000 is used in COB ID 0x181 in Byte 2 and in COB ID 0x181 in Byte 1 "},
         {}},
        {"positions at or above the image size",
         map("Receive_Frames_Info", {{"8", "7"}, {"0", "1"}}),
         map("Send_Frames_Info", {{"0", "1"}, {"300", "3"}}),
         0,
         {"Receive_Info.xml: ok",
          "Receive_Info.xml: warning: row 1: B1 8 is at or above the image size 8 set by Eth_NumByte_IN",
          "Send_Info.xml: warning: row 2: B1 300 is at or above the image size 8 set by Eth_NumByte_OUT"},
         {}},
        {"row counts differ",
         map("Receive_Frames_Info", {{"0", "1"}}),
         map("Send_Frames_Info", {{"0", "1"}, {"2", "3"}, {"4", "5"}}),
         0,
         {"Receive_Info.xml: warning: 1 rows for 2 frames of Receive_Frame.xml; rows are matched to frames by "
          "position",
          "Send_Info.xml: warning: 3 rows for 2 frames of Send_Frame.xml; rows are matched to frames by position"},
         {}},
        {"unreadable map",
         "<Receive_Frames_Info><row B1=\"1\"/></Receive_Frames_Info>",
         "<Send_Frames_Info><row",
         1,
         {"Receive_Info.xml: row 1: the attribute B2 is missing"},
         {"Receive_Info.xml: ok", "Send_Info.xml: ok"}},
    };
    for (const auto& c : cases) {
        Project project;
        project.write("pargen.xml", CommunicationSettings);
        project.write("Receive_Frame.xml", ReceiveFrames);
        project.write("Send_Frame.xml", SendFrames);
        // A project without map files is valid: the case "no maps yet" expects ok for both.
        if (!c.receive.empty())
            project.write("Receive_Info.xml", c.receive);
        if (!c.send.empty())
            project.write("Send_Info.xml", c.send);
        CliRun run = runCheck(project);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(hasLine(run.out, line)) << c.name << ": no line [" << line << "] in\n" << run.out;
        for (const std::string& text : c.absent)
            EXPECT_EQ(run.out.find(text), std::string::npos) << c.name << ": unexpected [" << text << "] in\n"
                                                             << run.out;
        // The case's own text is the expected content after the run, so a changed map fails, and
        // so does one created where the case had none.
        EXPECT_EQ(project.read("Receive_Info.xml"), c.receive) << c.name << ": check must not write";
        EXPECT_EQ(project.read("Send_Info.xml"), c.send) << c.name << ": check must not write";
    }
}

} // namespace
