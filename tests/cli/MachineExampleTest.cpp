// The example project Machine1 (a drive and an I/O node): its documents pass
// the check, its maps are what `map --auto --align` makes of its frames, and
// the images in its bin folder are what `compile` writes today.

#include "CliTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::writeFile;

const fs::path Example = fs::path(VELMIRA_EXAMPLES) / "Machine1";

TEST(MachineExample, ChecksCleanAndItsImagesAndMapsAreUpToDate)
{
    const velmira::test::TempFolder folder;
    const fs::path project = folder.path() / "Machine1";
    fs::copy(Example, project, fs::copy_options::recursive);

    auto checked = runCli({"check", project.string()});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;

    // Every signal of signals.dbc lands in the images.
    auto listed = runCli({"signals", project.string(), "--csv", "-"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find(",-\n"), std::string::npos) << listed.out;

    // The picture's legend names each frame with the signals signals.dbc gives it, as the window's does.
    auto picture = runCli({"map", project.string(), "--svg", "-"});
    ASSERT_EQ(picture.status, 0) << picture.err;
    EXPECT_NE(picture.out.find(">row 1 COB ID 0x181 DriveStatus: StatusWord, ActualVelocity<"), std::string::npos);
    EXPECT_NE(picture.out.find(">P: CAN poll byte (EtherNetIP_CAN_Polls)<"), std::string::npos);

    auto compiled = runCli({"compile", project.string()});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    for (const char* image : {"bank1.bin", "bank2.bin"})
        EXPECT_EQ(readFile(project / "bin" / image), readFile(Example / "bin" / image)) << image;

    // Maps cleared to none and auto-mapped aligned come back as they are stored.
    const std::string none = "<row B1=\"65535\" B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" "
                             "B7=\"65535\" B8=\"65535\" />";
    std::string received = "<Receive_Frames_Info>";
    for (int row = 0; row < 6; ++row)
        received += none;
    writeFile(project / "Receive_Info.xml", received + "</Receive_Frames_Info>");
    writeFile(project / "Send_Info.xml", "<Send_Frames_Info>" + none + none + none + "</Send_Frames_Info>");
    auto mapped = runCli({"map", project.string(), "--auto", "--align"});
    ASSERT_EQ(mapped.status, 0) << mapped.out << mapped.err;
    for (const char* map : {"Receive_Info.xml", "Send_Info.xml"})
        EXPECT_EQ(readFile(project / map), readFile(Example / map)) << map;
}

} // namespace
