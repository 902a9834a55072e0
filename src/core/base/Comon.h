// The workspace: the folders and paths every window and the command line share.
//
// One Workspace lives for the whole run. ExeDir is the executable's folder
// without a trailing separator; WorkspaceDir holds the settings file and has
// MasterDir and ProjectsDir below it: ExeDir itself when that folder is
// writable, a per-user data folder otherwise;
// ProjectDir is the current project (ProjectsDir itself when none could be
// restored, empty only in the invalid state after a cancelled Open project).
// The five document paths are assigned together by set_files().
#pragma once

#include <string>
#include <string_view>

namespace velmira {

// Paths are joined with the platform's separator by plain concatenation.
inline constexpr char PathSeparator = '/';

std::string joinPath(std::string_view folder, std::string_view name);

inline constexpr std::string_view ParGenFileName = "pargen.xml";
inline constexpr std::string_view ReceiveFrameFileName = "Receive_Frame.xml";
inline constexpr std::string_view ReceiveInfoFileName = "Receive_Info.xml";
inline constexpr std::string_view SendFrameFileName = "Send_Frame.xml";
inline constexpr std::string_view SendInfoFileName = "Send_Info.xml";
inline constexpr std::string_view BinFolderName = "bin";
inline constexpr std::string_view Bank1FileName = "bank1.bin";
inline constexpr std::string_view Bank2FileName = "bank2.bin";

struct Workspace
{
    std::string ExeDir;
    std::string WorkspaceDir; // empty: ExeDir
    std::string MasterDir;
    std::string ProjectsDir;
    std::string ProjectDir;
    std::string ProjectName;
    std::string DeviceIp;

    std::string ParGenPath;
    std::string ReceiveFramePath;
    std::string ReceiveInfoPath;
    std::string SendFramePath;
    std::string SendInfoPath;

    // The folder of the settings file, MASTER and PROJECTS.
    const std::string& workspaceDir() const { return WorkspaceDir.empty() ? ExeDir : WorkspaceDir; }

    // Points the five document paths into the current ProjectDir.
    void set_files();
};

} // namespace velmira
