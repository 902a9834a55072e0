/*
 * Checks which folder holds MASTER, PROJECTS and the settings, and what the first and later starts
 * put there. A pretend machine below a temporary folder supplies the paths and the answer on
 * writability; chooseWorkspaceFolder and startWorkspace then run on it, and the resulting paths
 * and files are compared. A per-user workspace receives the examples once, after which the user's
 * changes must survive. The remaining tests use real folders to check writability, the installed
 * layout and the search for the updater's files.
 */
#include "CoreTestSupport.h"
#include "core/update/DeviceUpdaterCommand.h"
#include "core/workspace/WorkspaceRules.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A machine in a folder: the executable's folder, a home, a data folder and
// an installed program's example project.
class Machine
{
public:
    Machine()
    {
        fs::create_directories(exe());
        fs::create_directories(home());
        fs::create_directories(examples() + "/Line1/bin");
        // Unlike Line1, Plant is a bare folder, so a bin in its copy shows that the start added
        // it.
        fs::create_directories(examples() + "/Plant");
        test::writeFile(examples() + "/Line1/pargen.xml", "<pargen/>");
    }
    std::string exe() const { return m_root.path().string() + "/opt/velmira"; }
    std::string home() const { return m_root.path().string() + "/home/user"; }
    std::string examples() const { return m_root.path().string() + "/share/velmira/examples"; }
    // The constructor does not create this folder, so a start that picks it has to make it.
    std::string xdg() const { return m_root.path().string() + "/data"; }

    // The callback keeps a pointer to this machine, so the machine must outlive the placement and
    // its copies.
    WorkspacePlacement placement(bool exeWritable) const
    {
        WorkspacePlacement placement;
        // Decided here rather than by the file system: as root every folder is writable.
        placement.writable = [this, exeWritable](const std::string& folder) {
            // This also shows that a trailing slash on the executable's folder is gone before the
            // question is asked, and that no other folder is probed.
            EXPECT_EQ(folder, exe());
            return exeWritable;
        };
        placement.home = home();
        placement.examplesFolder = examples();
        return placement;
    }

private:
    TempFolder m_root;
};

struct PlacementCase
{
    const char* name;
    bool exeWritable;
    bool installed;
    std::string xdgDataHome; // "<xdg>" stands for the machine's data folder
    std::string expected;    // "<exe>", "<xdg>/velmira" or "<home>/.local/share/velmira"
};

TEST(WorkspacePlacement, ChoosesTheFolder)
{
    // The order of choice is the executable's folder, then XDG_DATA_HOME, then the home folder.
    // Being installed rules out the first even where it is writable.
    const PlacementCase cases[] = {
        {"writable beside the executable", true, false, "", "<exe>"},
        {"writable, XDG_DATA_HOME set", true, false, "<xdg>", "<exe>"},
        {"read-only, XDG_DATA_HOME set", false, false, "<xdg>", "<xdg>/velmira"},
        {"read-only, no XDG_DATA_HOME", false, false, "", "<home>/.local/share/velmira"},
        {"read-only, relative XDG_DATA_HOME ignored", false, false, "data", "<home>/.local/share/velmira"},
        {"installed program, writable as root", true, true, "", "<home>/.local/share/velmira"},
    };
    for (const auto& c : cases) {
        Machine machine;
        // Only a mark at the very start is replaced: <xdg>/velmira becomes the data folder
        // followed by /velmira, while the text data passes through and stays relative.
        const auto expand = [&](std::string text) {
            for (const auto& [key, value] :
                 {std::pair{std::string("<exe>"), machine.exe()}, std::pair{std::string("<xdg>"), machine.xdg()},
                  std::pair{std::string("<home>"), machine.home()}}) {
                if (text.starts_with(key))
                    text = value + text.substr(key.size());
            }
            return text;
        };
        auto placement = machine.placement(c.exeWritable);
        placement.installed = c.installed;
        placement.xdgDataHome = expand(c.xdgDataHome);
        EXPECT_EQ(chooseWorkspaceFolder(machine.exe() + "/", placement), expand(c.expected)) << c.name;

        Workspace workspace;
        workspace.executableDir = machine.exe();
        // The folder argument is a member of the workspace being filled, so the start must not
        // lose its value while it sets the other members.
        startWorkspace(workspace, workspace.executableDir, placement); // as the main window calls it
        const auto folder = expand(c.expected);
        EXPECT_EQ(workspace.executableDir, machine.exe()) << c.name;
        EXPECT_EQ(workspace.workspaceDir(), folder) << c.name;
        EXPECT_EQ(workspace.masterDir, folder + "/MASTER") << c.name;
        EXPECT_EQ(workspace.projectsDir, folder + "/PROJECTS") << c.name;
        EXPECT_TRUE(fs::is_directory(workspace.masterDir)) << c.name;
        // Settings go into the chosen workspace folder, which is beside the executable only when
        // that folder was chosen.
        ASSERT_TRUE(saveSettings(workspace)) << c.name;
        EXPECT_TRUE(fs::exists(folder + "/Velmira_R2OruzoDuzIZ.ini")) << c.name;

        // Only a per-user workspace receives the examples; beside the executable nothing is added.
        const bool perUser = folder != machine.exe();
        EXPECT_EQ(fs::exists(workspace.projectsDir + "/Line1/pargen.xml"), perUser) << c.name;
        EXPECT_EQ(fs::is_directory(workspace.projectsDir + "/Plant/bin"), perUser) << c.name;
        // On the first per-user start the copied Line1 is opened at once. Beside the executable no
        // project is open, and projectDir is PROJECTS itself.
        EXPECT_EQ(workspace.projectName, perUser ? "/Line1" : "") << c.name;
        EXPECT_EQ(workspace.projectDir, workspace.projectsDir + (perUser ? "/Line1" : "")) << c.name;
        // This only bites in the per-user cases, where nothing may be created beside the
        // executable; in the others PROJECTS belongs there and the condition is false anyway.
        EXPECT_FALSE(fs::exists(machine.exe() + "/PROJECTS") && perUser) << c.name;
    }
}

TEST(WorkspacePlacement, LaterStartsKeepTheUsersWork)
{
    Machine machine;
    // One read-only placement serves both starts, so the second finds the folder that the first
    // one filled.
    const auto placement = machine.placement(false);
    Workspace first;
    startWorkspace(first, machine.exe(), placement);
    const auto projects = first.projectsDir;
    test::writeFile(projects + "/Line1/pargen.xml", "<edited/>");
    fs::remove_all(projects + "/Plant");
    // Creating Mine makes it the current project, and saving stores it, so the next start must
    // open it rather than the example Line1.
    ASSERT_TRUE(createProject(first, first.projectsDir, "Mine").created);
    ASSERT_TRUE(saveSettings(first));

    Workspace next;
    EXPECT_TRUE(startWorkspace(next, machine.exe(), placement).restored);
    EXPECT_EQ(next.projectName, "/Mine");
    EXPECT_EQ(test::readFile(projects + "/Line1/pargen.xml"), "<edited/>");
    EXPECT_FALSE(fs::exists(projects + "/Plant")); // a removed example stays removed

    // A settings file naming no project is honoured, not replaced by the example.
    Machine other;
    // Here the settings file exists before the first start but PROJECTS does not. The examples are
    // still copied, so Line1 appears, yet the stored choice of no project stands.
    fs::create_directories(other.home() + "/.local/share/velmira");
    test::writeFile(other.home() + "/.local/share/velmira/Velmira_R2OruzoDuzIZ.ini", "[lastproj]\nprojectname=\n");
    Workspace existing;
    EXPECT_FALSE(startWorkspace(existing, other.exe(), other.placement(false)).restored);
    EXPECT_EQ(existing.projectName, "");
    EXPECT_TRUE(fs::exists(existing.projectsDir + "/Line1"));
}

TEST(WorkspacePlacement, RealWritabilityAndInstalledLayout)
{
    TempFolder root;
    const auto folder = root.path().string();
    EXPECT_TRUE(folderWritable(folder));
    // Reading and searching stay allowed, so only the missing write permission can make the answer
    // false.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) { // root may write into any folder
        EXPECT_FALSE(folderWritable(folder));
    }
    // Write permission is needed again for the folders created below.
    fs::permissions(folder, fs::perms::owner_all);

    fs::create_directories(folder + "/usr/bin");
    // A bin folder alone is not enough; the examples must exist as well.
    EXPECT_EQ(installedExamplesFolder(folder + "/usr/bin/"), "");
    fs::create_directories(folder + "/usr/share/velmira/examples");
    EXPECT_EQ(installedExamplesFolder(folder + "/usr/bin/"), folder + "/usr/share/velmira/examples");
    // The examples lie beside lib as well by now, so this answer does not come from their absence.
    EXPECT_EQ(installedExamplesFolder(folder + "/usr/lib"), "");
}

TEST(WorkspacePlacement, UpdaterFilesInTheWorkspaceFirst)
{
    TempFolder root;
    const auto exe = root.path().string() + "/exe";
    const auto data = root.path().string() + "/data";
    Workspace workspace;
    workspace.executableDir = exe;
    workspace.separateWorkspaceDir = data;
    workspace.masterDir = data + "/MASTER";
    workspace.projectDir = data + "/PROJECTS/Line1";
    // Builds the arguments afresh at each call, so files added between calls count. The simulator
    // is at index 6, and at() throws if the list is shorter.
    const auto simulator = [&] { return updaterArguments("10.0.0.1", {}, workspace).at(6); };

    // Neither exists: named in the workspace, where the user can put them.
    EXPECT_EQ(updaterProgram(workspace), data + "/TCP_49261_Update.exe");
    EXPECT_EQ(simulator(), data + "/MASTER/sim49261.sim");

    // Only the executable's side has the files now, so both lookups fall back to it. This call
    // also makes the exe folder that the program file goes into.
    fs::create_directories(exe + "/MASTER");
    test::writeFile(exe + "/TCP_49261_Update.exe", "");
    test::writeFile(exe + "/MASTER/sim49261.sim", "");
    EXPECT_EQ(updaterProgram(workspace), exe + "/TCP_49261_Update.exe");
    EXPECT_EQ(simulator(), exe + "/MASTER/sim49261.sim");

    // With files on both sides the workspace wins, so a user's copy takes the place of the one
    // beside the executable.
    fs::create_directories(data + "/MASTER");
    test::writeFile(data + "/TCP_49261_Update.exe", "");
    test::writeFile(data + "/MASTER/sim49261.sim", "");
    EXPECT_EQ(updaterProgram(workspace), data + "/TCP_49261_Update.exe");
    EXPECT_EQ(simulator(), data + "/MASTER/sim49261.sim");
}

} // namespace
} // namespace velmira
