/*
 * Checks the life of a workspace on a real temporary folder: starting it, opening or creating a
 * project, and saving the settings on close. Most tests build an ExeFolder, let startWorkspace
 * fill a Workspace from the settings file found there, run one command, and compare the workspace
 * and the disk with what is expected. Starting comes first because it sets the executable, MASTER
 * and PROJECTS folders that the later calls build on. The project name and folder then travel
 * through saveSettings into the file and back at the next start.
 */
#include "core/workspace/WorkspaceRules.h"

#include "core/workspace/IniFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so comparisons see the exact line ends. A file that cannot be opened reads as
// an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces the whole file. The temporary stream closes at the end of its statement, so the text is
// on hand for whatever reads the file next.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh executable folder for each case.
class ExeFolder
{
public:
    ExeFolder()
    {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/velmira-workspace-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~ExeFolder()
    {
        // With an error code the removal reports a failure there instead of throwing out of the
        // destructor.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    const std::string& path() const { return m_path; }
    std::string projects() const { return m_path + "/PROJECTS"; }
    // Has to be the name startWorkspace and saveSettings use below the executable folder, or the
    // tests would prepare and read a file of their own.
    std::string settings() const { return m_path + "/Velmira_R2OruzoDuzIZ.ini"; }

private:
    std::string m_path;
};

TEST(WorkspaceNames, ExeDirAndStoredNames)
{
    EXPECT_EQ(exeDirFromFolder("/opt/tool/"), "/opt/tool");
    EXPECT_EQ(exeDirFromFolder("/opt/tool"), "/opt/tool");
    // The root becomes an empty string, so that appending a part such as /MASTER still gives a
    // path with one slash.
    EXPECT_EQ(exeDirFromFolder("/"), "");

    // A stored name has one leading slash and forward slashes throughout, whichever system wrote
    // it. The empty name stays empty, meaning no project.
    const std::pair<const char*, const char*> names[] = {
        {"", ""},
        {"Line1", "/Line1"},
        {"/Line1", "/Line1"},
        {"\\Line1", "/Line1"},
        {"Plant\\Line1", "/Plant/Line1"},
        {"\\Plant\\Line1", "/Plant/Line1"},
    };
    for (const auto& [stored, expected] : names)
        EXPECT_EQ(storedProjectName(stored), expected) << stored;

    // What counts is a whole part "..", followed step by step: a/../../b enters a, returns, and
    // then climbs out. Dots inside a name, as in ..x or y.., do not count.
    EXPECT_TRUE(leavesFolder("/../x"));
    EXPECT_TRUE(leavesFolder(".."));
    EXPECT_TRUE(leavesFolder("a/../../b"));
    EXPECT_FALSE(leavesFolder("/..x/y.."));
    EXPECT_FALSE(leavesFolder("Plant/Line1"));
}

// One start: what lies on disk beforehand and what the workspace must hold afterwards. The name
// and the folder are separate expectations because a name can survive while its folder is not
// opened.
struct StartCase
{
    const char* name;
    std::optional<std::string> settings; // nullopt: no settings file
    std::vector<std::string> folders;    // created below the executable folder first
    std::string projectName;
    std::string projectDirBelowProjects; // "" when projectDir is PROJECTS itself
    bool restored;
    std::string deviceIp;
};

// Section and key names match in any case, and a backslash in the name is read as a slash. A
// project whose folder is missing, or whose name leaves PROJECTS, keeps its name but is not
// restored, and projectDir falls back to PROJECTS. The address loses its outer blanks but is not
// checked for its form.
TEST(WorkspaceStart, RestoresTheLastProject)
{
    const StartCase cases[] = {
        {"no settings file", std::nullopt, {}, "", "", false, ""},
        {"bare name",
         "[lastproj]\nprojectname=Line1\n[Settings]\nIP_ADDRESS=192.168.1.10\n",
         {"PROJECTS/Line1"},
         "/Line1",
         "/Line1",
         true,
         "192.168.1.10"},
        {"leading separator", "[lastproj]\nprojectname=/Line1\n", {"PROJECTS/Line1"}, "/Line1", "/Line1", true, ""},
        {"written on windows",
         "[lastproj]\r\nprojectname=\\Line1\r\n",
         {"PROJECTS/Line1"},
         "/Line1",
         "/Line1",
         true,
         ""},
        {"nested, written on windows",
         "[LastProj]\nPROJECTNAME=Plant\\Line1\n",
         {"PROJECTS/Plant/Line1"},
         "/Plant/Line1",
         "/Plant/Line1",
         true,
         ""},
        {"folder missing keeps the name", "[lastproj]\nprojectname=Line1\n", {}, "/Line1", "", false, ""},
        {"name leaving PROJECTS is not opened",
         "[lastproj]\nprojectname=..\\outside\n",
         {"outside"},
         "/../outside",
         "",
         false,
         ""},
        {"address read verbatim", "[settings]\nip_address= not an address \n", {}, "", "", false, "not an address"},
    };
    for (const auto& c : cases) {
        ExeFolder exe;
        if (c.settings)
            writeText(exe.settings(), *c.settings);
        for (const auto& folder : c.folders)
            fs::create_directories(exe.path() + "/" + folder);

        Workspace workspace;
        // The slash at the end is deliberate: the folder stored in executableDir must come out
        // without it.
        const bool restored = startWorkspace(workspace, exe.path() + "/").restored;
        EXPECT_EQ(restored, c.restored) << c.name;
        EXPECT_EQ(workspace.executableDir, exe.path()) << c.name;
        EXPECT_EQ(workspace.masterDir, exe.path() + "/MASTER") << c.name;
        EXPECT_EQ(workspace.projectsDir, exe.projects()) << c.name;
        // Start-up creates MASTER and PROJECTS itself, as none of the cases makes MASTER and some
        // make neither.
        EXPECT_TRUE(fs::is_directory(workspace.masterDir)) << c.name;
        EXPECT_TRUE(fs::is_directory(workspace.projectsDir)) << c.name;
        EXPECT_EQ(workspace.projectName, c.projectName) << c.name;
        EXPECT_EQ(workspace.projectDir, exe.projects() + c.projectDirBelowProjects) << c.name;
        EXPECT_EQ(workspace.deviceAddress, c.deviceIp) << c.name;
        // The file paths follow projectDir, so without a restored project they lie directly in
        // PROJECTS.
        EXPECT_EQ(workspace.communicationPath, workspace.projectDir + "/pargen.xml") << c.name;
        EXPECT_EQ(workspace.sentMapPath, workspace.projectDir + "/Send_Info.xml") << c.name;
    }
}

TEST(WorkspaceStart, AnUnusableSettingsFileIsReportedAndStartUpGoesOn)
{
    ExeFolder exe;
    fs::create_directories(exe.projects() + "/Line1");
    writeText(exe.settings(), "[lastproj]\nprojectname=/Line1\n");
    // One byte over the limit, the smallest size that must be refused. The text at the front is
    // still a valid file naming an existing project, so the size alone is the cause.
    fs::resize_file(exe.settings(), IniFile::MaxBytes + 1);
    Workspace workspace;
    const WorkspaceStart start = startWorkspace(workspace, exe.path());
    EXPECT_FALSE(start.restored);
    ASSERT_TRUE(start.settingsProblem);
    EXPECT_EQ(start.settingsProblem->file, "Velmira_R2OruzoDuzIZ.ini");
    // The unchanged size shows that start-up did not replace the file it could not use.
    EXPECT_EQ(fs::file_size(exe.settings()), IniFile::MaxBytes + 1);
    EXPECT_EQ(workspace.projectDir, workspace.projectsDir);

    // The same text at its normal size is read without a problem.
    writeText(exe.settings(), "[lastproj]\nprojectname=/Line1\n");
    EXPECT_FALSE(startWorkspace(workspace, exe.path()).settingsProblem);
}

TEST(WorkspaceClose, WritesBothKeysAndKeepsTheRest)
{
    ExeFolder exe;
    Workspace workspace;
    startWorkspace(workspace, exe.path());
    ASSERT_TRUE(saveSettings(workspace));
    // Without a file the save writes both sections with empty values.
    EXPECT_EQ(readText(exe.settings()), "[lastproj]\nprojectname=\n\n[Settings]\nIP_ADDRESS=\n");

    // Holds a comment, a foreign section with a backslash and a comma in its value, and a Settings
    // section that lacks the address key. The save has to work around each of these.
    writeText(exe.settings(), "; kept\n[Other]\nkey=a\\b,c\n\n[LASTPROJ]\nPROJECTNAME=Line1\n\n[Settings]\nx=1\n");
    startWorkspace(workspace, exe.path()); // Line1 is missing: the stale name goes back unchanged
    workspace.deviceAddress = "10.0.0.7";
    ASSERT_TRUE(saveSettings(workspace));
    // The section header keeps its capitals while the key line below it is written anew, with the
    // slash before the name. The missing address key is added at the end of the existing Settings
    // section, after x=1.
    EXPECT_EQ(
        readText(exe.settings()),
        "; kept\n[Other]\nkey=a\\b,c\n\n[LASTPROJ]\nprojectname=/Line1\n\n[Settings]\nx=1\nIP_ADDRESS=10.0.0.7\n");
}

// A close that changes nothing leaves the file as it is (the same file, not a copy of it, and not touched); a
// close that changes a value, or a first start without the file, writes it.
TEST(WorkspaceClose, AnUnchangedFileIsNotRewritten)
{
    ExeFolder exe;
    Workspace workspace;
    startWorkspace(workspace, exe.path());
    ASSERT_TRUE(saveSettings(workspace));
    ASSERT_TRUE(fs::exists(exe.settings()));
    // Set an hour back, so a rewrite shows even where the file system keeps coarse times.
    const auto past = fs::last_write_time(exe.settings()) - std::chrono::hours(1);
    fs::last_write_time(exe.settings(), past);
    struct stat before
    {
    };
    ASSERT_EQ(::stat(exe.settings().c_str(), &before), 0);

    // Reads back the values just saved, so the following save has nothing to change.
    startWorkspace(workspace, exe.path());
    ASSERT_TRUE(saveSettings(workspace));
    struct stat after
    {
    };
    ASSERT_EQ(::stat(exe.settings().c_str(), &after), 0);
    // The two checks cover different ways of writing: a new file moved into place would change the
    // inode, and writing into the same file would change its time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::last_write_time(exe.settings()), past);

    workspace.deviceAddress = "10.0.0.7";
    ASSERT_TRUE(saveSettings(workspace));
    EXPECT_EQ(readText(exe.settings()), "[lastproj]\nprojectname=\n\n[Settings]\nIP_ADDRESS=10.0.0.7\n");
    // The counterpart: with a changed address the file must be written, which also proves that the
    // time check above can tell the difference.
    EXPECT_NE(fs::last_write_time(exe.settings()), past);
}

TEST(WorkspaceClose, ReportsASettingsFileThatCannotBeWritten)
{
    ExeFolder exe;
    Workspace workspace;
    startWorkspace(workspace, exe.path());
    // Made after the start, so the start itself does not meet the folder and the save is the first
    // call to run into it.
    fs::create_directory(exe.settings()); // a folder in the way
    const auto status = saveSettings(workspace);
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message().find("Velmira_R2OruzoDuzIZ.ini"), std::string::npos) << status.error().message();
}

TEST(WorkspaceClose, ProjectCreatedThisRunIsRestoredAtTheNextStart)
{
    ExeFolder exe;
    Workspace first;
    startWorkspace(first, exe.path());
    // createProject makes the new project the current one, which is what the save then records.
    ASSERT_TRUE(createProject(first, first.projectsDir, "Line1").created);
    ASSERT_TRUE(saveSettings(first));
    // The name goes into the file as createProject left it, without a leading slash. The next
    // start adds the slash, so the name differs between the two workspaces although the folder is
    // the same.
    EXPECT_NE(readText(exe.settings()).find("projectname=Line1\n"), std::string::npos);

    Workspace next;
    EXPECT_TRUE(startWorkspace(next, exe.path()).restored);
    EXPECT_EQ(next.projectName, "/Line1");
    EXPECT_EQ(next.projectDir, exe.projects() + "/Line1");
}

// One use of the open command: the project open before, the answer the chooser gives, and the
// state expected after.
struct OpenCase
{
    const char* name;
    std::string startBelowProjects;    // projectDir before the command, below PROJECTS
    bool removeStart;                  // the open project's folder vanished
    std::optional<std::string> answer; // relative to the executable folder; nullopt cancels
    OpenProjectOutcome outcome;
    std::string expectedStartBelowProjects;     // where the chooser starts: PROJECTS, wherever the open project is
    std::optional<std::string> projectDirBelow; // nullopt: projectDir empty
    std::string projectName;
};

// Membership is judged by whole path parts, so PROJECTS2 is outside although its name begins with
// PROJECTS, and PROJECTS/../MASTER is outside although it starts within. PROJECTS itself may be
// chosen and leaves the project name empty.
TEST(WorkspaceOpen, FollowsTheChosenFolder)
{
    const OpenCase cases[] = {
        {"choose a project", "", false, "PROJECTS/Line1", OpenProjectOutcome::Opened, "", "/Line1", "/Line1"},
        {"choose a nested project", "/Line1", false, "PROJECTS/Plant/Line1/", OpenProjectOutcome::Opened, "",
         "/Plant/Line1", "/Plant/Line1"},
        {"choose PROJECTS itself", "/Line1", false, "PROJECTS", OpenProjectOutcome::Opened, "", "", ""},
        {"cancel with a project open", "/Line1", false, std::nullopt, OpenProjectOutcome::Cancelled, "", "/Line1",
         "/Line1"},
        {"cancel with no project", "", false, std::nullopt, OpenProjectOutcome::Cancelled, "", "", ""},
        {"cancel after the folder vanished", "/Line1", true, std::nullopt, OpenProjectOutcome::Cancelled, "",
         std::nullopt, ""},
        {"outside PROJECTS refused", "/Line1", false, "MASTER", OpenProjectOutcome::Refused, "", "/Line1", "Line1"},
        {"climbing out refused", "/Line1", false, "PROJECTS/../MASTER", OpenProjectOutcome::Refused, "", "/Line1",
         "Line1"},
        {"name sharing the prefix refused", "/Line1", false, "PROJECTS2", OpenProjectOutcome::Refused, "", "/Line1",
         "Line1"},
    };
    for (const auto& c : cases) {
        ExeFolder exe;
        for (const char* folder : {"PROJECTS/Line1", "PROJECTS/Plant/Line1", "PROJECTS2"})
            fs::create_directories(exe.path() + "/" + folder);
        Workspace workspace;
        startWorkspace(workspace, exe.path());
        workspace.projectDir = exe.projects() + c.startBelowProjects;
        // Left without a slash on purpose, as a marker. Opening and cancelling both derive the
        // name anew from the folder, giving /Line1 or an empty name, while a refusal must leave
        // the marker as it is.
        workspace.projectName = "Line1";
        if (c.removeStart)
            fs::remove_all(workspace.projectDir);

        std::string startFolder;
        // Stands in for the folder chooser. It notes the folder it was asked to start in and
        // returns the prepared answer, where nullopt means cancel.
        const auto result = openProject(workspace, [&](const std::string& start) -> std::optional<std::string> {
            startFolder = start;
            if (!c.answer)
                return std::nullopt;
            return exe.path() + "/" + *c.answer;
        });
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(startFolder, exe.projects() + c.expectedStartBelowProjects) << c.name;
        EXPECT_EQ(workspace.projectDir, c.projectDirBelow ? exe.projects() + *c.projectDirBelow : "") << c.name;
        EXPECT_EQ(workspace.projectName, c.projectName) << c.name;
        // Valid means that there is a folder to work in, even PROJECTS itself. It is false just
        // for the case where the open project's folder vanished, which also empties projectDir.
        EXPECT_EQ(projectValid(workspace), c.projectDirBelow.has_value()) << c.name;
        EXPECT_EQ(result.message.empty(), c.outcome != OpenProjectOutcome::Refused) << c.name;
        // After a refusal the paths are still those from the start, because projectDir was set by
        // hand above without renewing them, so the comparison would not hold there.
        if (c.outcome != OpenProjectOutcome::Refused) {
            EXPECT_EQ(workspace.receivedFramesPath, workspace.projectDir + "/Receive_Frame.xml") << c.name;
        }
    }
}

// One use of the new command: what the user typed, what was already there, and the messages
// expected. An @ in a message marks where the path of PROJECTS goes, which differs from run to
// run.
struct NewCase
{
    const char* name;
    bool emptyParent;
    std::string typed;
    std::vector<std::string> existing; // below PROJECTS, created first ("name=file" makes a file)
    bool created;
    std::vector<std::string> messages;
    std::string projectName; // and projectDir = PROJECTS/ + it, when created
    std::string folder;      // the folder that must now exist below PROJECTS, with its bin
};

// A typed name loses its outer blanks and one leading separator, so //Line1 still begins with a
// separator and is invalid. An absolute path is therefore read below PROJECTS: /tmp/x becomes
// PROJECTS/tmp/x and fails, because just the last folder is created and tmp must already exist. An
// empty parent and an empty name are both reported, in that order.
TEST(WorkspaceNew, CreatesTheProjectFolder)
{
    const std::string invalid(NameNotValidMessage);
    const NewCase cases[] = {
        {"plain name", false, "Line1", {}, true, {}, "Line1", "Line1"},
        {"name already there", false, "Line1", {"Line1"}, false, {std::string(NameExistsMessage)}, "", ""},
        {"empty name", false, "", {}, false, {invalid}, "", ""},
        {"empty parent and name", true, "", {}, false, {std::string(DestinationNotValidMessage), invalid}, "", ""},
        {"blanks around dropped", false, " Line 1 ", {}, true, {}, "Line 1", "Line 1"},
        {"only blanks", false, "   ", {}, false, {invalid}, "", ""},
        {"leading backslash", false, "\\Line1", {}, true, {}, "Line1", "Line1"},
        {"leading slash", false, "/Line1", {}, true, {}, "Line1", "Line1"},
        {"only a separator", false, "\\", {}, false, {invalid}, "", ""},
        {"two leading separators", false, "//Line1", {}, false, {invalid}, "", ""},
        {"nested with parent", false, "Plant/Line1", {"Plant"}, true, {}, "Plant/Line1", "Plant/Line1"},
        {"nested typed windows style", false, "Plant\\Line1", {"Plant"}, true, {}, "Plant/Line1", "Plant/Line1"},
        {"nested without parent",
         false,
         "Plant/Line1",
         {},
         false,
         {"Cannot create the project folder \"@/Plant/Line1\": No such file or directory"},
         "",
         ""},
        {"climbing out", false, "../x", {}, false, {invalid}, "", ""},
        {"climbing out inside", false, "Plant/../../x", {"Plant"}, false, {invalid}, "", ""},
        {"absolute read below PROJECTS",
         false,
         "/tmp/x",
         {},
         false,
         {"Cannot create the project folder \"@/tmp/x\": No such file or directory"},
         "",
         ""},
        {"file in the way",
         false,
         "Line1",
         {"Line1=file"},
         false,
         {"Cannot create the project folder \"@/Line1\": a file of that name is in the way"},
         "",
         ""},
    };
    for (const auto& c : cases) {
        ExeFolder exe;
        Workspace workspace;
        startWorkspace(workspace, exe.path());
        for (const auto& entry : c.existing) {
            // The marker =file is five characters long, so Line1=file makes a file named Line1.
            if (entry.ends_with("=file"))
                writeText(exe.projects() + "/" + entry.substr(0, entry.size() - 5), "x");
            else
                fs::create_directories(exe.projects() + "/" + entry);
        }
        // A copy taken after the start, against which the refused cases show that nothing in the
        // workspace moved.
        const Workspace before = workspace;

        const auto result = createProject(workspace, c.emptyParent ? "" : workspace.projectsDir, c.typed);
        EXPECT_EQ(result.created, c.created) << c.name;
        std::vector<std::string> messages = c.messages; // "@" stands for the PROJECTS folder
        for (std::string& message : messages) {
            if (const auto at = message.find('@'); at != std::string::npos)
                message.replace(at, 1, exe.projects());
        }
        EXPECT_EQ(result.messages, messages) << c.name;
        // Both climbing names, ../x and Plant/../../x, would end up here, beside PROJECTS.
        EXPECT_FALSE(fs::exists(exe.path() + "/x")) << c.name;
        if (!c.created) {
            EXPECT_EQ(workspace.projectDir, before.projectDir) << c.name;
            EXPECT_EQ(workspace.projectName, before.projectName) << c.name;
            EXPECT_EQ(workspace.communicationPath, before.communicationPath) << c.name;
            continue;
        }
        const std::string folder = exe.projects() + "/" + c.folder;
        EXPECT_EQ(workspace.projectName, c.projectName) << c.name;
        EXPECT_EQ(workspace.projectDir, folder) << c.name;
        EXPECT_EQ(workspace.sentFramesPath, folder + "/Send_Frame.xml") << c.name;
        // A hard stop, since is_empty and the directory iterator below throw when the folder is
        // missing.
        ASSERT_TRUE(fs::is_directory(folder + "/bin")) << c.name;
        EXPECT_TRUE(fs::is_empty(folder + "/bin")) << c.name;
        // The new project holds bin and nothing else.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.name;
    }
}

// A folder the system does not let this user write in: the reason is told.
TEST(WorkspaceNew, RefusedFolderSaysWhy)
{
    // Root passes over the permission bits, so the refusal this test needs would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write in a read-only folder";
    ExeFolder exe;
    Workspace workspace;
    startWorkspace(workspace, exe.path());
    // Reading and entering stay allowed, so the folder is found and creating something in it is
    // what fails.
    fs::permissions(exe.projects(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto result = createProject(workspace, workspace.projectsDir, "Line1");
    // Given back before the checks, so the folder is writable again for the cleanup whatever they
    // find.
    fs::permissions(exe.projects(), fs::perms::owner_all);
    EXPECT_FALSE(result.created);
    // The message ends with the system's own reason, after the full path of the folder that could
    // not be made.
    EXPECT_EQ(result.messages, std::vector<std::string>{"Cannot create the project folder \"" + exe.projects() +
                                                        "/Line1\": Permission denied"});
}

} // namespace
} // namespace velmira
