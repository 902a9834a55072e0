/*
 * Checks what the program keeps in its settings file between runs: window places and the list of
 * recent projects. The window tests store a geometry through a file path, read it back through a
 * parsed IniFile, and fit a stored place into a screen area without any file. The project tests
 * share a fixture with a temporary PROJECTS folder and a Workspace pointing at it. They first work
 * on an IniFile in memory and then go through the settings file on disk, where the workspace's
 * current project decides what is remembered and what is offered.
 */
#include "core/workspace/WindowPlacement.h"

#include "CoreTestSupport.h"
#include "core/base/Workspace.h"
#include "core/workspace/IniFile.h"
#include "core/workspace/RecentProjects.h"
#include "core/workspace/WorkspaceRules.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

using test::TempFolder;

TEST(WindowPlacement, StoresEachWindowInItsOwnSectionBesideTheOtherKeys)
{
    TempFolder folder;
    const std::string path = (folder.path() / "settings.ini").string();
    // Written with CR LF line ends, which the added sections must take over.
    folder.write("settings.ini", "[lastproj]\r\nprojectname=Line1\r\n\r\n[Settings]\r\nIP_ADDRESS=10.0.0.2\r\n");
    ASSERT_TRUE(storeWindowGeometry(path, "FCAN_Rec_Frames", {10, 20, 775, 293}));
    ASSERT_TRUE(storeWindowGeometry(path, "imageMapWindow", {-5, 0, 400, 560}));
    // A second store for the same window replaces the four values where the section stands, ahead
    // of imageMapWindow, and adds no second section.
    ASSERT_TRUE(storeWindowGeometry(path, "FCAN_Rec_Frames", {11, 21, 800, 300}));
    EXPECT_EQ(folder.read("settings.ini"),
              "[lastproj]\r\nprojectname=Line1\r\n\r\n[Settings]\r\nIP_ADDRESS=10.0.0.2\r\n\r\n"
              "[Window FCAN_Rec_Frames]\r\nLeft=11\r\nTop=21\r\nWidth=800\r\nHeight=300\r\n\r\n"
              "[Window imageMapWindow]\r\nLeft=-5\r\nTop=0\r\nWidth=400\r\nHeight=560\r\n");

    const IniFile settings = IniFile::load(path).value();
    EXPECT_EQ(readWindowGeometry(settings, "FCAN_Rec_Frames"), (WindowGeometry{11, 21, 800, 300}));
    EXPECT_EQ(readWindowGeometry(settings, "imageMapWindow"), (WindowGeometry{-5, 0, 400, 560}));
    EXPECT_EQ(readWindowGeometry(settings, "FCAN_Send_Frame"), std::nullopt);
}

// One bad value spoils the whole place: a missing key, a size of zero or below, text that is not
// entirely a number, or a size out of range. A negative Left is fine, as the test above shows.
TEST(WindowPlacement, IgnoresAPlaceThatIsNotComplete)
{
    for (const char* section : {"Left=1\nTop=2\nWidth=3\n", "Left=1\nTop=2\nWidth=0\nHeight=4\n",
                                "Left=1\nTop=2\nWidth=-3\nHeight=4\n", "Left=x\nTop=2\nWidth=3\nHeight=4\n",
                                "Left=1\nTop=2\nWidth=3 px\nHeight=4\n", "Left=1\nTop=2\nWidth=99999999\nHeight=4\n"}) {
        const IniFile settings = IniFile::parse(std::string("[Window w]\n") + section);
        EXPECT_EQ(readWindowGeometry(settings, "w"), std::nullopt) << section;
    }
}

TEST(WindowPlacement, FitsIntoTheScreenArea)
{
    // The area starts at top 30, so its right edge is 1280 and its bottom edge 30 + 994 = 1024. A
    // window 775 by 293 can thus start no further than left 1280 - 775 = 505 and top 1024 - 293 =
    // 731. One larger than the area is cut to its size.
    const WindowGeometry screen{0, 30, 1280, 994};
    struct Case
    {
        const char* name;
        WindowGeometry stored;
        WindowGeometry fitted;
    };
    const Case cases[] = {
        {"inside", {100, 100, 775, 293}, {100, 100, 775, 293}},
        {"off to the right", {3000, 100, 775, 293}, {505, 100, 775, 293}},
        {"above and left", {-400, -50, 775, 293}, {0, 30, 775, 293}},
        {"below", {100, 2000, 775, 293}, {100, 731, 775, 293}},
        {"larger than the screen", {50, 50, 3000, 2000}, {0, 30, 1280, 994}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitIntoArea(c.stored, screen), c.fitted) << c.name;
}

class RecentProjectsTest : public ::testing::Test
{
protected:
    // Project names are folders below PROJECTS, and Plant/G covers a nested one. The workspace
    // starts without a current project.
    RecentProjectsTest()
    {
        workspace.executableDir = folder.path().string();
        workspace.projectsDir = (folder.path() / "PROJECTS").string();
        for (const char* name : {"A", "B", "C", "D", "E", "F", "Plant/G"})
            std::filesystem::create_directories(folder.path() / "PROJECTS" / name);
    }
    TempFolder folder;
    Workspace workspace;
};

TEST_F(RecentProjectsTest, KeepsTheNewestFiveOnce)
{
    IniFile settings;
    // Adding /A again moves it to the front instead of listing it twice. Before the last call the
    // list is /E, /A, /D, /C, /B, so /Plant/G pushes out /B.
    for (const char* name : {"/A", "B", "/C", "/D", "/A", "/E", "/Plant/G"})
        addRecentProject(settings, name);
    EXPECT_EQ(storedRecentProjects(settings), (std::vector<std::string>{"/Plant/G", "/E", "/A", "/D", "/C"}));
    EXPECT_EQ(settings.value(RecentProjectsSection, "project1"), "/Plant/G");
}

TEST_F(RecentProjectsTest, OffersOnlyFoldersThatExistOtherThanTheCurrentOne)
{
    // Each entry but the first drops out for its own reason: no such folder, a path leaving
    // PROJECTS, an empty slot, and the current project written without its separator.
    IniFile settings = IniFile::parse("[recentprojects]\nproject1=\\B\nproject2=/Gone\nproject3=/../A\n"
                                      "project4=\nproject5=C\n");
    workspace.projectName = "/C";
    EXPECT_EQ(recentProjects(settings, workspace), (std::vector<std::string>{"/B"}));

    // A shorter list empties the slots an older one filled.
    settings = IniFile::parse("[recentprojects]\nproject1=/A\nproject2=/B\nproject3=/A\n");
    // The doubled /A collapses as well, leaving two names for three slots.
    addRecentProject(settings, "/B");
    EXPECT_EQ(settings.render(), "[recentprojects]\nproject1=/B\nproject2=/A\nproject3=\n");
}

TEST_F(RecentProjectsTest, RemembersThroughTheSettingsFileAndOpens)
{
    folder.write(std::string(SettingsFileName), "[lastproj]\nprojectname=/A\n");
    workspace.projectName = "B"; // as New project leaves it
    // The name is stored with its leading slash, so B appears as /B in the file.
    ASSERT_TRUE(rememberRecentProject(workspace));
    workspace.projectName = "/A";
    ASSERT_TRUE(rememberRecentProject(workspace));
    EXPECT_EQ(folder.read(std::string(SettingsFileName)),
              "[lastproj]\nprojectname=/A\n\n[recentprojects]\nproject1=/A\nproject2=/B\n");
    // This overload reads the settings file itself and leaves out /A, the current project.
    EXPECT_EQ(recentProjects(workspace), (std::vector<std::string>{"/B"}));

    const auto opened = openRecentProject(workspace, "/B");
    EXPECT_EQ(opened.outcome, OpenProjectOutcome::Opened);
    EXPECT_EQ(workspace.projectDir, workspace.projectsDir + "/B");
    EXPECT_EQ(workspace.projectName, "/B");
    EXPECT_EQ(workspace.receivedFramesPath, workspace.projectsDir + "/B/Receive_Frame.xml");

    std::filesystem::remove_all(folder.path() / "PROJECTS" / "A");
    const auto gone = openRecentProject(workspace, "/A");
    EXPECT_EQ(gone.outcome, OpenProjectOutcome::Refused);
    EXPECT_EQ(gone.message, "The project /A is no longer in " + workspace.projectsDir);
    // A refused open leaves the workspace on the project opened before.
    EXPECT_EQ(workspace.projectDir, workspace.projectsDir + "/B");
}

} // namespace
} // namespace velmira
