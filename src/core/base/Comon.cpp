#include "core/base/Comon.h"

namespace velmira {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += PathSeparator;
    path += name;
    return path;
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
