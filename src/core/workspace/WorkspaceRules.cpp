#include "core/workspace/WorkspaceRules.h"

#include "core/base/MessageText.h"
#include "core/base/Text.h"
#include "core/workspace/IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace velmira {

namespace fs = std::filesystem;

namespace {

bool isFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// Creates one level only, so the parent must already exist; startWorkspace therefore makes the
// workspace folder first.
void createFolderIfMissing(const std::string& path)
{
    std::error_code error;
    if (!fs::is_directory(path, error))
        fs::create_directory(path, error); // tolerated: the paths stay as they are
}

// Why the project folder could not be created, for the user: the folder, and
// the file in the way or the system's reason.
std::string projectFolderRefusal(const std::string& folder, const std::error_code& error)
{
    const std::string head = "Cannot create the project folder " + quotedValue(folder) + ": ";
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(folder, ignored)))
        return head + "a file of that name is in the way";
    if (!error)
        return head + "it was not created";
    return head + error.message();
}

// Stops at one character so that the root "/" stays itself, while "/a//" becomes "/a".
std::string withoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == PathSeparator)
        path.pop_back();
    return path;
}

// What `chosen` adds to `base` ("" for base itself, "/a/b" below it), or
// nothing when it lies elsewhere.
std::optional<std::string> suffixBelow(const std::string& base, const std::string& chosen)
{
    // Both sides are normalised as text, without resolving symbolic links: "/w/P/../P/a/" becomes
    // "/w/P/a", and with base "/w/P" the result is "/a".
    const auto normalBase = withoutTrailingSeparator(fs::path(base).lexically_normal().string());
    const auto normalChosen = withoutTrailingSeparator(fs::path(chosen).lexically_normal().string());
    if (normalChosen == normalBase)
        return std::string();
    // The separator test keeps siblings out: "/w/P2" starts with "/w/P", but the next character is
    // '2'.
    if (normalChosen.size() > normalBase.size() && normalChosen.starts_with(normalBase) &&
        normalChosen[normalBase.size()] == PathSeparator)
        return normalChosen.substr(normalBase.size());
    return std::nullopt;
}

// Copies every example project that is not there yet into `projects`; returns
// the name of the first (in name order), or "" when none was copied.
std::string copyExamples(const std::string& examples, const std::string& projects)
{
    // With an error code the iterator does not throw; an examples folder that cannot be read just
    // leaves the list as it is.
    std::error_code error;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(examples, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error))
            folders.push_back(it->path());
    }
    // Directory order is unspecified, so sorting is what makes the returned name the first in name
    // order.
    std::ranges::sort(folders);
    std::string first;
    for (const auto& folder : folders) {
        const auto target = fs::path(projects) / folder.filename();
        // A folder or file already there under that name is left alone, so a user's own project is
        // not overwritten.
        if (fs::exists(target, error))
            continue;
        fs::copy(folder, target, fs::copy_options::recursive, error);
        if (error)
            continue; // tolerated like the other workspace folders: the program starts without it
        fs::create_directories(target / BinFolderName, error);
        if (first.empty())
            first = folder.filename().string();
    }
    return first;
}

} // namespace

// Creating entries in a folder takes both write and search permission, tested here for the
// effective user. An empty path means the root, because exeDirFromFolder turns "/" into "".
bool folderWritable(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.empty() ? "/" : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// For "/usr/bin" this looks in "/usr/share", under DataFolderName. The trailing separator goes
// first, since the filename of "/usr/bin/" would be empty. An empty result means not installed,
// which fromEnvironment relies on.
std::string installedExamplesFolder(std::string_view exeFolder)
{
    const auto exe = fs::path(exeDirFromFolder(exeFolder));
    if (exe.filename() != "bin")
        return {};
    const auto examples = (exe.parent_path() / "share" / DataFolderName / "examples").string();
    return isFolder(examples) ? examples : std::string();
}

// An unset variable reads as "", which chooseWorkspaceFolder skips just like a relative path.
WorkspacePlacement WorkspacePlacement::fromEnvironment(std::string_view exeFolder)
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    WorkspacePlacement placement;
    placement.writable = folderWritable;
    placement.xdgDataHome = variable("XDG_DATA_HOME");
    placement.home = variable("HOME");
    placement.examplesFolder = installedExamplesFolder(exeFolder);
    placement.installed = !placement.examplesFolder.empty();
    return placement;
}

// An installed program goes straight to the user's folders, even when its own folder is writable.
// With no XDG_DATA_HOME and a HOME of "/home/u", the result lies in "/home/u/.local/share", under
// DataFolderName.
std::string chooseWorkspaceFolder(std::string_view exeFolder, const WorkspacePlacement& placement)
{
    const auto exeDir = exeDirFromFolder(exeFolder);
    if (!placement.installed && placement.writable(exeDir.empty() ? std::string(1, PathSeparator) : exeDir))
        return exeDir;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (placement.xdgDataHome.starts_with(PathSeparator))
        return joinPath(exeDirFromFolder(placement.xdgDataHome), DataFolderName);
    if (placement.home.starts_with(PathSeparator))
        return joinPath(joinPath(exeDirFromFolder(placement.home), ".local/share"), DataFolderName);
    return exeDir; // no user folder known: the executable's folder is all there is
}

std::string mainTitle()
{
    return std::string(MakerWebDomain) + " Velmira DI49261 EtherNet/IP / CAN";
}

std::string makerWebAddress()
{
    return "www." + std::string(MakerWebDomain);
}

std::string makerWebPage()
{
    return "http://" + makerWebAddress() + "/HOME/default.asp?frompg=DI49261";
}

std::string projectCaption(std::string_view projectName)
{
    return mainTitle() + " :" + std::string(projectName);
}

// Drops a single trailing separator, so the root becomes "" and callers that test or access the
// folder must map that back to "/".
std::string exeDirFromFolder(std::string_view folder)
{
    std::string dir(folder);
    if (!dir.empty() && dir.back() == PathSeparator)
        dir.pop_back();
    return dir;
}

std::string settingsPath(const Workspace& workspace)
{
    return joinPath(workspace.workspaceDir(), SettingsFileName);
}

// Gives a name that can be appended directly to projectsDir: "a\b" becomes "/a/b". An empty name
// stays empty and means no project.
std::string storedProjectName(std::string_view text)
{
    std::string name(text);
    for (auto& c : name) {
        if (c == '\\')
            c = PathSeparator;
    }
    if (!name.empty() && name.front() != PathSeparator)
        name.insert(name.begin(), PathSeparator);
    return name;
}

// Compares whole components, so "a/../b" is caught while "a..b" passes. Only PathSeparator splits
// them, so callers convert '\' first.
bool leavesFolder(std::string_view name)
{
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find(PathSeparator, start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

WorkspaceStart startWorkspace(Workspace& workspace, std::string_view exeFolder)
{
    return startWorkspace(workspace, exeFolder, WorkspacePlacement::fromEnvironment(exeFolder));
}

WorkspaceStart startWorkspace(Workspace& workspace, std::string_view exeFolder, const WorkspacePlacement& placement)
{
    WorkspaceStart start;
    // Callers pass workspace.executableDir itself: take the folder before executableDir is replaced.
    const std::string exe = exeDirFromFolder(exeFolder);
    workspace.executableDir = exe;
    workspace.separateWorkspaceDir = chooseWorkspaceFolder(exe, placement);
    // Equal folders mean the workspace sits beside the executable, where nothing needs creating
    // and no examples are copied.
    const bool perUser = workspace.separateWorkspaceDir != workspace.executableDir;
    std::error_code error;
    if (perUser)
        fs::create_directories(workspace.separateWorkspaceDir, error); // tolerated like the folders below
    workspace.masterDir = joinPath(workspace.separateWorkspaceDir, MasterFolderName);
    createFolderIfMissing(workspace.masterDir);
    workspace.projectsDir = joinPath(workspace.separateWorkspaceDir, ProjectsFolderName);
    // Must be read before the next call creates the folder, or a first start would not be
    // recognised.
    const bool firstStart = perUser && !isFolder(workspace.projectsDir);
    createFolderIfMissing(workspace.projectsDir);
    const auto firstExample = firstStart && !placement.examplesFolder.empty()
                                  ? copyExamples(placement.examplesFolder, workspace.projectsDir)
                                  : std::string();

    // An unreadable settings file counts as a missing one: start-up goes on.
    const bool settingsFound = fs::exists(settingsPath(workspace), error);
    // A missing file loads as empty without an error, so settingsProblem is set only when a file
    // could not be checked, read or accepted.
    const auto loaded = IniFile::load(settingsPath(workspace));
    if (!loaded)
        start.settingsProblem = loaded.error();
    const IniFile settings = loaded.value_or(IniFile{});
    workspace.projectName = storedProjectName(settings.value(LastProjectSection, ProjectNameKey, ""));
    // Tests whether the file existed, not whether it loaded, so an unreadable settings file does
    // not make the example the current project.
    if (!settingsFound && !firstExample.empty())
        workspace.projectName = storedProjectName(firstExample); // a new user's first start opens the example
    workspace.deviceAddress = settings.value(SettingsSection, DeviceIpKey, "");

    // A stored name that climbs out of PROJECTS is kept (and written back) but never opened.
    start.restored = !workspace.projectName.empty() && !leavesFolder(workspace.projectName) &&
                     isFolder(workspace.projectsDir + workspace.projectName);
    // Without a restorable project the folder falls back to projectsDir while projectName keeps
    // the stored text. The document paths are set last, once the folder is final.
    workspace.projectDir = start.restored ? workspace.projectsDir + workspace.projectName : workspace.projectsDir;
    workspace.setDocumentPaths();
    return start;
}

// Loads the file again before changing it, so other keys and comments survive. A file that cannot
// be loaded is not overwritten, and a value refused by setValue returns before anything is
// written.
Status saveSettings(const Workspace& workspace)
{
    const auto path = settingsPath(workspace);
    auto settings = IniFile::load(path);
    if (!settings)
        return std::unexpected(settings.error());
    if (auto status = settings->setValue(LastProjectSection, ProjectNameKey, workspace.projectName); !status)
        return status;
    if (auto status = settings->setValue(SettingsSection, DeviceIpKey, workspace.deviceAddress); !status)
        return status;
    return settings->save(path);
}

// Tests only for an empty path, which openProject leaves behind when the current folder is gone
// and the user cancels.
bool projectValid(const Workspace& workspace)
{
    return !workspace.projectDir.empty();
}

OpenProjectResult openProject(Workspace& workspace, const FolderChoice& choose)
{
    const std::string previous = workspace.projectDir;
    if (!isFolder(workspace.projectDir))
        workspace.projectDir.clear();

    OpenProjectOutcome outcome = OpenProjectOutcome::Cancelled;
    // The chooser starts among the projects: started inside the open one, it shows that project's own files.
    const auto chosen = choose(workspace.projectsDir);
    if (chosen) {
        const auto suffix = suffixBelow(workspace.projectsDir, *chosen);
        if (!suffix) {
            workspace.projectDir = previous;
            return {OpenProjectOutcome::Refused,
                    "The folder " + *chosen + " is not a project: choose a folder inside " + workspace.projectsDir};
        }
        workspace.projectDir = workspace.projectsDir + *suffix;
        outcome = OpenProjectOutcome::Opened;
    }
    const auto prefix = workspace.projectsDir.size();
    workspace.projectName = workspace.projectDir.size() > prefix ? workspace.projectDir.substr(prefix) : std::string();
    workspace.setDocumentPaths();
    return {outcome, {}};
}

NewProjectResult createProject(Workspace& workspace, std::string_view parentDir, std::string_view typedName)
{
    NewProjectResult result;
    bool valid = true;
    if (parentDir.empty()) {
        result.messages.emplace_back(DestinationNotValidMessage);
        valid = false;
    }
    // Blanks around the name are dropped, since the settings file gives the
    // name back trimmed; names typed with '\' between folders mean the same
    // as with '/', and one leading separator is dropped.
    std::string name(trimBlanksAndControls(typedName));
    for (auto& c : name) {
        if (c == '\\')
            c = PathSeparator;
    }
    if (!name.empty() && name.front() == PathSeparator)
        name.erase(0, 1);
    if (name.empty() || name.front() == PathSeparator || leavesFolder(name)) {
        result.messages.emplace_back(NameNotValidMessage);
        valid = false;
    }
    if (!valid)
        return result;

    const auto folder = joinPath(parentDir, name);
    if (isFolder(folder)) {
        result.messages.emplace_back(NameExistsMessage);
        return result;
    }
    std::error_code error;
    if (!fs::create_directory(folder, error) || error) {
        result.messages.push_back(projectFolderRefusal(folder, error));
        return result;
    }
    fs::create_directories(joinPath(folder, BinFolderName), error); // tolerated: the project opens anyway

    workspace.projectName = name;
    workspace.projectDir = folder;
    workspace.setDocumentPaths();
    result.created = true;
    return result;
}

} // namespace velmira
