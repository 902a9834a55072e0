/*
 * Joins folder and file names into paths, and uses them both to tell whether a folder holds a
 * project and to fill a workspace's document paths.
 */
#include "core/base/Comon.h"

#include "core/base/InputFile.h"

namespace velmira {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += PathSeparator;
    path += name;
    return path;
}

bool holdsProject(std::string_view projectDir)
{
    for (std::string_view name : {ParGenFileName, ReceiveFrameFileName, ReceiveInfoFileName, SendFrameFileName,
                                  SendInfoFileName, BinFolderName}) {
        auto present = inputExists(joinPath(projectDir, name));
        // A lookup that fails counts as present, so the answer is false only when all six names
        // are looked up and found missing.
        if (!present || *present)
            return true;
    }
    return false;
}

void Workspace::set_files()
{
    ParGenPath = joinPath(ProjectDir, ParGenFileName);
    ReceiveFramePath = joinPath(ProjectDir, ReceiveFrameFileName);
    ReceiveInfoPath = joinPath(ProjectDir, ReceiveInfoFileName);
    SendFramePath = joinPath(ProjectDir, SendFrameFileName);
    SendInfoPath = joinPath(ProjectDir, SendInfoFileName);
}

} // namespace velmira
