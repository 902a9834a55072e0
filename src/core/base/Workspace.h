// The workspace: the folders and paths every window and the command line share.
//
// One Workspace lives for the whole run. executableDir is the executable's folder
// without a trailing separator; separateWorkspaceDir holds the settings file and has
// masterDir and projectsDir below it: executableDir itself when that folder is
// writable, a per-user data folder otherwise;
// projectDir is the current project (projectsDir itself when none could be
// restored, empty only in the invalid state after a cancelled Open project).
// The five document paths are assigned together by setDocumentPaths().
#pragma once

#include "core/base/ProjectFiles.h"

#include <string>
#include <vector>

namespace velmira {

struct Workspace
{
    std::string executableDir;
    std::string separateWorkspaceDir; // empty: executableDir
    std::string masterDir;
    std::string projectsDir;
    std::string projectDir;
    std::string projectName;
    std::string deviceAddress;

    std::string communicationPath;
    std::string receivedFramesPath;
    std::string receivedMapPath;
    std::string sentFramesPath;
    std::string sentMapPath;

    // The folder of the settings file, MASTER and PROJECTS.
    const std::string& workspaceDir() const
    {
        return separateWorkspaceDir.empty() ? executableDir : separateWorkspaceDir;
    }

    // Points the five document paths into the current projectDir.
    void setDocumentPaths();

    // The documents a group save can start with (a frame document with its map,
    // or both maps): where a crash between its renames leaves a journal.
    std::vector<std::string> groupSaveFirstPaths() const
    {
        return {receivedFramesPath, sentFramesPath, receivedMapPath};
    }
};

} // namespace velmira
