#include "core/update/DeviceUpdaterCommand.h"

namespace velmira {

std::string updaterProgram(const Workspace& workspace)
{
    return joinPath(workspace.ExeDir, UpdaterProgramName);
}

std::vector<std::string> updaterArguments(std::string_view address, const UpdateOptions& options,
                                          const Workspace& workspace)
{
    const auto flag = [](bool set, const char* name) { return std::string(set ? name : "NO"); };
    return {
        std::string(address),
        std::string(UpdaterToken),
        flag(options.firmware, "FW"),
        flag(options.readFirmware, "FR"),
        flag(options.project, "PW"),
        flag(options.readProject, "PR"),
        joinPath(workspace.MasterDir, SimulatorFileName),
        joinPath(workspace.ProjectDir, BinFolderName),
    };
}

} // namespace velmira
