/*
 * Works out the program path and the argument list for the device updater without starting it.
 * Both the program and the simulator file go through the same lookup, which prefers the workspace
 * and falls back to the executable's folder.
 */
#include "core/update/DeviceUpdaterCommand.h"

#include "core/workspace/WorkspaceRules.h"

#include <filesystem>
#include <system_error>

namespace velmira {

namespace {

// `inWorkspace`, unless only the same file beside the executable exists.
std::string workspaceFirst(const std::string& inWorkspace, const std::string& besideExecutable)
{
    // With an error code, exists() returns false on failure instead of throwing. If neither file
    // is found, the workspace path is returned, so the result is not proof that the file exists.
    std::error_code error;
    if (inWorkspace != besideExecutable && !std::filesystem::exists(inWorkspace, error) &&
        std::filesystem::exists(besideExecutable, error))
        return besideExecutable;
    return inWorkspace;
}

} // namespace

std::string updaterProgram(const Workspace& workspace)
{
    return workspaceFirst(joinPath(workspace.workspaceDir(), UpdaterProgramName),
                          joinPath(workspace.executableDir, UpdaterProgramName));
}

std::vector<std::string> updaterArguments(std::string_view address, const UpdateOptions& options,
                                          const Workspace& workspace)
{
    const auto flag = [](bool set, const char* name) { return std::string(set ? name : "NO"); };
    // The updater reads these by position, so a cleared option still fills its place with "NO".
    return {
        std::string(address),
        std::string(UpdaterToken),
        flag(options.firmware, "FW"),
        flag(options.readFirmware, "FR"),
        flag(options.project, "PW"),
        flag(options.readProject, "PR"),
        workspaceFirst(joinPath(workspace.masterDir, SimulatorFileName),
                       joinPath(joinPath(workspace.executableDir, MasterFolderName), SimulatorFileName)),
        joinPath(workspace.projectDir, BinFolderName),
    };
}

} // namespace velmira
