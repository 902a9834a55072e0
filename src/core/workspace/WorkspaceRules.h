// The rules that move the workspace between its states: start-up (folders,
// settings file, restore of the last project), the settings write at close,
// Open project and New project. The windows and the command line call these
// so both follow the same rules.
//
// The caller owns the Workspace and passes it in; these functions change only
// the fields they name. Nothing here throws: file-system failures that the
// program tolerates (a folder that cannot be created) are ignored, the
// settings write returns a Status, and the project commands return the
// messages the window shows.
#pragma once

#include "core/base/Error.h"
#include "core/base/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr std::string_view SettingsFileName = "Velmira_R2OruzoDuzIZ.ini";
inline constexpr std::string_view MasterFolderName = "MASTER";
inline constexpr std::string_view ProjectsFolderName = "PROJECTS";
inline constexpr std::string_view LastProjectSection = "lastproj";
inline constexpr std::string_view ProjectNameKey = "projectname";
inline constexpr std::string_view SettingsSection = "Settings";
inline constexpr std::string_view DeviceIpKey = "IP_ADDRESS";

// The maker's web domain: the head of the main title and the host of the web page.
inline constexpr std::string_view MakerWebDomain = "velmira.example";

inline constexpr std::string_view DestinationNotValidMessage = "directory destination not valid";
inline constexpr std::string_view NameNotValidMessage = "Name project not valid";
inline constexpr std::string_view NameExistsMessage = "Name project not valid because directory already exists";

std::string mainTitle();
std::string makerWebAddress(); // as shown by the link labels
std::string makerWebPage();    // the address the links open
// The caption once a project is open (or after New/Open): title, " :", name.
std::string projectCaption(std::string_view projectName);

// The executable's folder without a trailing separator (empty for the root).
std::string exeDirFromFolder(std::string_view folder);

std::string settingsPath(const Workspace& workspace);

// A project name as stored in the settings file, in this platform's form:
// a name written on Windows uses '\' between folders, so both separators are
// read as one, and a name that does not start with a separator gets one.
std::string storedProjectName(std::string_view text);

// True when a relative name would leave the folder it is joined to.
bool leavesFolder(std::string_view name);

inline constexpr std::string_view DataFolderName = "velmira";

// What decides where the workspace lives. An installed program cannot write
// beside its executable (or must not, when it lies in the package layout), so
// its workspace moves to the user's data folder; a folder the user can write
// (a build tree, a portable copy) keeps everything beside the executable.
struct WorkspacePlacement
{
    std::function<bool(const std::string& folder)> writable;
    std::string xdgDataHome;    // $XDG_DATA_HOME; used when absolute
    std::string home;           // $HOME; the data folder is then ~/.local/share
    std::string examplesFolder; // example projects copied into a new per-user workspace
    bool installed = false;     // the executable lies in an installed program's layout

    // The running process: its environment and the real writability test,
    // with the examples of an installed program (<prefix>/share/velmira/examples).
    static WorkspacePlacement fromEnvironment(std::string_view exeFolder);
};

// True when the current user may create files in the folder.
bool folderWritable(const std::string& folder);

// The examples of a program installed as <prefix>/bin/<program>; empty when
// the executable does not lie in that layout.
std::string installedExamplesFolder(std::string_view exeFolder);

// The folder of the settings file, MASTER and PROJECTS: the executable's
// folder when writable and not installed, else
// $XDG_DATA_HOME/velmira or ~/.local/share/velmira.
std::string chooseWorkspaceFolder(std::string_view exeFolder, const WorkspacePlacement& placement);

// Start-up: sets executableDir, separateWorkspaceDir, masterDir and projectsDir (creating
// the folders when missing), reads the settings file, restores the last
// project when its folder still exists and assigns the document paths.
// A per-user workspace started for the first time receives the example
// projects and opens the first of them. A settings file that cannot be used
// is left as it is and start-up goes on without it.
struct WorkspaceStart
{
    bool restored = false;                // a project was restored: the caption then shows its name
    std::optional<Error> settingsProblem; // why the settings file could not be used
};
WorkspaceStart startWorkspace(Workspace& workspace, std::string_view exeFolder, const WorkspacePlacement& placement);
WorkspaceStart startWorkspace(Workspace& workspace, std::string_view exeFolder);

// Close: writes the last project name and device address, keeping every
// other line of the settings file.
Status saveSettings(const Workspace& workspace);

// The editor commands refuse to run only when projectDir is empty.
bool projectValid(const Workspace& workspace);

enum class OpenProjectOutcome
{
    Opened,    // a folder was confirmed; the caption shows the new name
    Cancelled, // the chooser was cancelled; the name was recomputed
    Refused,   // a folder outside projectsDir: nothing changed, show message
};

struct OpenProjectResult
{
    OpenProjectOutcome outcome;
    std::string message;
};

// Asks `choose` for a folder (given the folder to start in, always projectsDir; nullopt when the
// user cancels) and points the workspace at it.
using FolderChoice = std::function<std::optional<std::string>(const std::string& startFolder)>;
OpenProjectResult openProject(Workspace& workspace, const FolderChoice& choose);

struct NewProjectResult
{
    bool created = false;
    std::vector<std::string> messages; // shown one after the other
};

// Creates parentDir/name and its bin folder and makes it the current project.
// A folder the file system refuses (no such parent, no permission, a file in
// the way) is not created, and the message says why.
NewProjectResult createProject(Workspace& workspace, std::string_view parentDir, std::string_view typedName);

} // namespace velmira
