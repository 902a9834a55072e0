// velmira-cli map, end to end through the real binary.

#include "CliTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::hasLine;
using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::writeFile;

// Gives each test its own temporary folder, as GoogleTest builds a new fixture object per test. A
// test usually copies the example with line1(), overwrites single documents, runs the real binary
// on the copy and judges exit status, output and the files left behind.
class MapCli : public ::testing::Test
{
protected:
    // Call it once per test: the target is the same each time, and a recursive copy without an
    // overwrite option throws on files that already exist.
    fs::path line1() const
    {
        const fs::path to = m_folder.path() / "Line1";
        fs::copy(VELMIRA_EXAMPLES "/Line1", to, fs::copy_options::recursive);
        return to;
    }

    // Compiles first, so the dump shows the maps as they are now and not the images copied with
    // the example. Each frame's line lists the zero-based image byte for its eight places, with
    // "-" where the frame has none. The checks are non-fatal, so after a failure the returned text
    // may be useless.
    static std::string dumpBank2(const fs::path& project)
    {
        auto compiled = runCli({"compile", project.string()});
        EXPECT_EQ(compiled.status, 0) << compiled.err;
        auto dumped = runCli({"dump", (project / "bin" / "bank2.bin").string()});
        EXPECT_EQ(dumped.status, 0) << dumped.err;
        return dumped.out;
    }

    const velmira::test::TempFolder m_folder;
};

TEST_F(MapCli, ReportsBothImagesOfTheExample)
{
    auto run = runCli({"map", line1().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Used and free add up to the image size: 2 + 14 = 16 and 3 + 5 = 8.
    EXPECT_EQ(run.out, "Input image: 16 bytes (Eth_NumByte_IN): 2 used, 14 free, 0 shared, 0 collisions, 0 beyond\n"
                       "Output image: 8 bytes (Eth_NumByte_OUT): 3 used, 5 free, 0 shared, 0 collisions, 0 beyond\n"
                       "  output byte 3: CAN poll byte (EtherNetIP_CAN_Polls)\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(MapCli, CollisionsAndBeyondBytesNameTheirOwnersAndExitOne)
{
    const fs::path project = line1();
    writeFile(project / "Receive_Frame.xml",
              "<R><Receive_Frames><row Cob_Id=\"0x181\" Dimension=\"2\" Mnemonic=\"Speed\"/>"
              "<row Cob_Id=\"0x182\" Dimension=\"1\" Mnemonic=\"\"/></Receive_Frames></R>");
    // Map values count from 0, while the report counts frame bytes and rows from 1. B2 of row 1
    // and B1 of row 2 both hold 1, so input byte 1 has two writers, reported as byte 2 (row 1) and
    // byte 1 (row 2).
    writeFile(project / "Receive_Info.xml", "<M><row B1=\"0\" B2=\"1\"/><row B1=\"1\"/></M>");
    // The output image has bytes 0 to 7, so 20 lies beyond it. The send frames are still the
    // example's own, hence the identifier 0x18FF0001.
    writeFile(project / "Send_Info.xml", "<M><row B1=\"4\" B2=\"5\" B3=\"20\"/></M>");
    auto run = runCli({"map", project.string()});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  input byte 1: collision: COB ID 0x181, Speed, byte 2 (row 1); COB ID 0x182, byte 1 "
                                 "(row 2)"))
        << run.out;
    EXPECT_TRUE(hasLine(run.out, "  output byte 20: beyond: COB ID 0x18FF0001, Cmd, byte 3 (row 1)")) << run.out;
}

TEST_F(MapCli, AutoMapsUnmappedFramesFromZeroInFrameOrder)
{
    const fs::path project = line1();
    // Without its map document a frame list counts as wholly unmapped, and auto-map creates the
    // document.
    fs::remove(project / "Receive_Info.xml");
    fs::remove(project / "Send_Info.xml");
    auto run = runCli({"map", project.string(), "--auto"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Receive_Info.xml: 2 bytes assigned in the input image\n"
                       "Send_Info.xml: 3 bytes assigned in the output image\n");
    // Both images are filled from byte 0 independently, so the two frames may carry the same
    // numbers.
    const std::string dump = dumpBank2(project);
    EXPECT_NE(dump.find("dimension 2 bytes 0 1 - - - - - -\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("dimension 3 bytes 0 1 2 - - - - -\n"), std::string::npos) << dump;

    // A second run finds nothing to do and changes nothing.
    const std::string before = readFile(project / "Send_Info.xml");
    // The option comes before the folder here, which also shows that their order is free.
    run = runCli({"map", "--auto", project.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hasLine(run.out, "Send_Info.xml: 0 bytes assigned in the output image"));
    EXPECT_EQ(readFile(project / "Send_Info.xml"), before);
}

// The example polls at output byte 3: auto-map passes it by, and a frame byte
// set on it is named by map and warned of by check (exit status unchanged).
TEST_F(MapCli, AutoMapLeavesThePollByteAndMapAndCheckNameIt)
{
    const fs::path project = line1();
    writeFile(project / "Send_Frame.xml",
              "<S><Send_Frames><row Cob_Id=\"0x201\" Type=\"2.0A (11 bits)\" Dimension=\"5\" Send_Type=\"On Timer\" "
              "Timer_Send=\"100\" Mnemonic=\"Cmd\"/></Send_Frames></S>");
    // 65535 marks a frame byte as not mapped. B1 holds output byte 1 and the polls hold byte 3, so
    // the other four get the lowest bytes left, 0, 2, 4 and 5, and the dump reads 1 0 2 4 5.
    writeFile(project / "Send_Info.xml", "<M><row B1=\"1\" B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\"/></M>");
    auto run = runCli({"map", project.string(), "--auto"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string dump = dumpBank2(project);
    EXPECT_NE(dump.find("dimension 5 bytes 1 0 2 4 5 - - -\n"), std::string::npos) << dump;
    auto checked = runCli({"check", project.string()});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out.find("CAN poll byte"), std::string::npos) << checked.out;

    // Now B1 and B4 both read byte 3. Two frame bytes may send the same output byte, so this is no
    // collision and map still exits with 0; only the poll byte line names them.
    writeFile(project / "Send_Info.xml", "<M><row B1=\"3\" B2=\"0\" B3=\"1\" B4=\"3\" B5=\"4\"/></M>");
    run = runCli({"map", project.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Shared by both expectations, so map and check must word the finding alike.
    const std::string named = "output byte 3: CAN poll byte (EtherNetIP_CAN_Polls), also read by: COB ID 0x201, Cmd, "
                              "byte 1 (row 1); COB ID 0x201, Cmd, byte 4 (row 1)";
    EXPECT_TRUE(hasLine(run.out, "  " + named)) << run.out;
    checked = runCli({"check", project.string()});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_TRUE(hasLine(checked.out, "Send_Info.xml: warning: " + named +
                                         ": the PLC writes this byte for the CAN polls, so those frame bytes send the "
                                         "poll value instead of data"))
        << checked.out;
}

TEST_F(MapCli, AutoMapReportsACollisionItCannotMendAndExitsOne)
{
    const fs::path project = line1();
    writeFile(project / "Receive_Frame.xml",
              "<R><Receive_Frames><row Cob_Id=\"0x181\" Dimension=\"2\" Mnemonic=\"Speed\"/>"
              "<row Cob_Id=\"0x182\" Dimension=\"2\" Mnemonic=\"\"/></Receive_Frames></R>");
    // Row 2 has one position already set, on a byte row 1 uses, and one unmapped. Auto-map fills
    // the unmapped one, hence 1 byte assigned, but never moves a set position, so the collision
    // stays and decides the exit status.
    writeFile(project / "Receive_Info.xml", "<M><row B1=\"0\" B2=\"1\"/><row B1=\"1\" B2=\"65535\"/></M>");
    auto run = runCli({"map", project.string(), "--auto"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(hasLine(run.out, "Receive_Info.xml: 1 bytes assigned in the input image")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  input byte 1: collision: COB ID 0x181, Speed, byte 2 (row 1); COB ID 0x182, byte 1 "
                                 "(row 2)"))
        << run.out;
    // What map reports right after agrees.
    EXPECT_EQ(runCli({"map", project.string()}).status, 1);
}

TEST_F(MapCli, AutoMapKeepsSetPositions)
{
    const fs::path project = line1();
    // Bytes 4 and 0 are set by hand and stay; the gap at B2 takes 1, the lowest free byte, which
    // gives 4 1 0.
    writeFile(project / "Send_Info.xml", "<M><row B1=\"4\" B2=\"65535\" B3=\"0\"/></M>");
    auto run = runCli({"map", project.string(), "--auto"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string dump = dumpBank2(project);
    EXPECT_NE(dump.find("dimension 3 bytes 4 1 0 - - - - -\n"), std::string::npos) << dump;
}

TEST_F(MapCli, RefusalWritesNothing)
{
    const fs::path project = line1();
    // Leaves the receive frame's 2 bytes to be mapped, while the input image shrinks to 1 byte
    // below, so the assignment cannot fit.
    fs::remove(project / "Receive_Info.xml");
    const std::string sendMap = readFile(project / "Send_Info.xml");
    std::string communication = readFile(project / "pargen.xml");
    // 19 is the length of the searched text including the 16 and the bracket after it.
    communication.replace(communication.find("<Eth_NumByte_IN>16<"), 19, "<Eth_NumByte_IN>1<");
    writeFile(project / "pargen.xml", communication);
    auto run = runCli({"map", project.string(), "--auto"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velmira-cli: Receive_Info.xml: 2 bytes to map, but only 1 free bytes in the input image of 1 "
                       "bytes (Eth_NumByte_IN)\n");
    // The refusal must come before any write: no new receive map, and the send map as it was.
    EXPECT_FALSE(fs::exists(project / "Receive_Info.xml"));
    EXPECT_EQ(readFile(project / "Send_Info.xml"), sendMap);
}

TEST_F(MapCli, CsvToStdoutAndSvgToAFile)
{
    const fs::path project = line1();
    const fs::path svg = m_folder.path() / "map.svg";
    // With the CSV on stdout the summary moves to stderr, so a program reading the CSV meets only
    // its rows.
    auto run = runCli({"map", project.string(), "--csv", "-", "--svg", svg.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        run.out.starts_with("image,byte,state,cob_id,frame,frame_byte,mnemonic\ninput,0,used,0x181,1,1,Speed\n"))
        << run.out;
    // One header line and one row for each byte of the two images, 1 + 16 + 8 = 25, free bytes
    // included.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 16 + 8);
    EXPECT_TRUE(hasLine(run.err, "Input image: 16 bytes (Eth_NumByte_IN): 2 used, 14 free, 0 shared, 0 collisions, "
                                 "0 beyond"));
    const std::string picture = readFile(svg);
    std::size_t cells = 0;
    // Counts the drawn cells by their class attribute; searching on from at + 1 steps past the
    // match just found.
    for (std::size_t at = picture.find("class=\"cell\""); at != std::string::npos;
         at = picture.find("class=\"cell\"", at + 1))
        ++cells;
    EXPECT_EQ(cells, 16u + 8u);

    const fs::path csv = m_folder.path() / "map.csv";
    run = runCli({"map", project.string(), "--csv", csv.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readFile(csv).starts_with("image,byte,state,"));
}

TEST_F(MapCli, UsageErrorsExitTwo)
{
    const std::string project = line1().string();
    // Covers a missing folder argument, an option without its value, an unknown option, a second
    // folder and a folder that does not exist. For map the last one is a usage error too, with
    // status 2.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"map"},
                                               {"map", project, "--csv"},
                                               {"map", project, "--bogus"},
                                               {"map", project, project},
                                               {"map", (m_folder.path() / "missing").string()}}) {
        auto run = runCli(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_FALSE(run.err.empty());
    }
}

} // namespace
