// The command that hands the compiled images to the device updater.
//
// The updater takes eight arguments: the device address, the token 2007,
// four option flags, the simulator file in the MASTER folder and the
// project's bin folder. They are built here as a list and passed to the
// program as such, so a folder with blanks in its name stays one argument.
// The updater and the simulator file are looked up in the workspace first,
// then beside the executable (where a portable copy keeps them); that is the
// only look at the disk.
#pragma once

#include "core/base/Workspace.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr std::string_view UpdaterProgramName = "TCP_49261_Update.exe";
inline constexpr std::string_view SimulatorFileName = "sim49261.sim";
inline constexpr std::string_view UpdaterToken = "2007";

struct UpdateOptions
{
    bool firmware = true;     // write the firmware: FW
    bool readFirmware = true; // read the firmware back when finished: FR
    bool project = true;      // write the project images: PW
    bool readProject = true;  // read the project back when finished: PR
};

// The workspace folder + the updater's file name, or executableDir + the name when
// only that one exists.
std::string updaterProgram(const Workspace& workspace);

// The eight arguments, in order; a cleared option reads NO.
std::vector<std::string> updaterArguments(std::string_view address, const UpdateOptions& options,
                                          const Workspace& workspace);

} // namespace velmira
