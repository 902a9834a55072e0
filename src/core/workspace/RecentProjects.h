// The projects opened last, offered beside "Open project". The settings file
// keeps them, newest first, in a section of its own, "[recentprojects]", as
// the keys project1 to project5; each holds a project's name below PROJECTS
// in the form of the last project's name ("/Line1").
//
// The list shown leaves out names whose folder is gone or that would climb
// out of PROJECTS, and the current project. Remembering a project rewrites
// only this section and reports the settings file's load or save error.
#pragma once

#include "core/base/Error.h"
#include "core/base/Workspace.h"
#include "core/workspace/IniFile.h"
#include "core/workspace/WorkspaceRules.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr std::string_view RecentProjectsSection = "recentprojects";
inline constexpr std::size_t RecentProjectsKept = 5;

// The stored names, newest first, as they stand (empty slots left out).
std::vector<std::string> storedRecentProjects(const IniFile& settings);

// The names to offer: stored ones whose folder below projectsDir exists, without the current project.
std::vector<std::string> recentProjects(const IniFile& settings, const Workspace& workspace);
// The same, read from the workspace's settings file (none when it cannot be read).
std::vector<std::string> recentProjects(const Workspace& workspace);

// Puts `projectName` first in the list, dropping its older place and names beyond the kept five.
void addRecentProject(IniFile& settings, std::string_view projectName);
// addRecentProject() for the workspace's current project, saved to its settings file.
Status rememberRecentProject(const Workspace& workspace);

// Makes the named project (one of recentProjects()) the current one. Refused,
// with the message to show, when its folder is gone meanwhile.
OpenProjectResult openRecentProject(Workspace& workspace, std::string_view projectName);

} // namespace velmira
