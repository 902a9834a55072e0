#include "core/workspace/RecentProjects.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmira {

namespace {

std::string keyOf(std::size_t slot)
{
    return "project" + std::to_string(slot + 1);
}

bool projectFolderExists(const Workspace& workspace, const std::string& name)
{
    std::error_code error;
    return !leavesFolder(name) && std::filesystem::is_directory(workspace.projectsDir + name, error);
}

} // namespace

std::vector<std::string> storedRecentProjects(const IniFile& settings)
{
    std::vector<std::string> names;
    for (std::size_t slot = 0; slot < RecentProjectsKept; ++slot) {
        const std::string text = settings.value(RecentProjectsSection, keyOf(slot), "");
        if (text.empty())
            continue;
        std::string name = storedProjectName(text);
        if (std::ranges::find(names, name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> recentProjects(const IniFile& settings, const Workspace& workspace)
{
    const std::string current = storedProjectName(workspace.projectName);
    std::vector<std::string> names;
    for (std::string& name : storedRecentProjects(settings)) {
        if (name != current && projectFolderExists(workspace, name))
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> recentProjects(const Workspace& workspace)
{
    return recentProjects(IniFile::load(settingsPath(workspace)).value_or(IniFile{}), workspace);
}

void addRecentProject(IniFile& settings, std::string_view projectName)
{
    const std::string name = storedProjectName(projectName);
    if (name.empty())
        return;
    std::vector<std::string> names = storedRecentProjects(settings);
    std::erase(names, name);
    names.insert(names.begin(), name);
    names.resize(std::min(names.size(), RecentProjectsKept));
    for (std::size_t slot = 0; slot < RecentProjectsKept; ++slot) {
        // A slot beyond the list is emptied only where an older list left a name in it.
        if (slot >= names.size() && !settings.value(RecentProjectsSection, keyOf(slot)))
            continue;
        // Names never hold a line break (folder names read back from this file), so none is refused.
        (void)settings.setValue(RecentProjectsSection, keyOf(slot), slot < names.size() ? names[slot] : "");
    }
}

Status rememberRecentProject(const Workspace& workspace)
{
    if (workspace.projectName.empty())
        return {};
    const std::string path = settingsPath(workspace);
    auto settings = IniFile::load(path);
    if (!settings)
        return std::unexpected(settings.error());
    addRecentProject(*settings, workspace.projectName);
    return settings->save(path);
}

OpenProjectResult openRecentProject(Workspace& workspace, std::string_view projectName)
{
    const std::string name = storedProjectName(projectName);
    if (name.empty() || !projectFolderExists(workspace, name))
        return {OpenProjectOutcome::Refused,
                "The project " + std::string(projectName) + " is no longer in " + workspace.projectsDir};
    workspace.projectDir = workspace.projectsDir + name;
    workspace.projectName = name;
    workspace.setDocumentPaths();
    return {OpenProjectOutcome::Opened, {}};
}

} // namespace velmira
