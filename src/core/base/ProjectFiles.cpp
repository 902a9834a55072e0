/*
 * Builds and splits project paths, and tells a project folder by probing for its documents one at
 * a time until one is found.
 */
#include "core/base/ProjectFiles.h"

#include "core/base/InputFile.h"

#include <filesystem>

namespace velmira {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += PathSeparator;
    path += name;
    return path;
}

std::string fileNameOf(std::string_view path)
{
    // A path that ends in a separator, such as "a/b/", gives an empty name.
    return std::filesystem::path(path).filename().string();
}

bool holdsProject(std::string_view projectDir)
{
    for (std::string_view name :
         {CommunicationFileName, ReceiveFrameFileName, ReceiveInfoFileName, SendFrameFileName, SendInfoFileName}) {
        auto present = inputExists(joinPath(projectDir, name));
        // A failed check counts as present.
        if (!present || *present)
            return true;
    }
    return false;
}

} // namespace velmira
