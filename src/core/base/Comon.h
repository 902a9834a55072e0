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

// Said by every reader of the two images while bin holds the journal of a
// write of them that a crash interrupted: they may be from different compiles
// until the next compile completes the write.
inline constexpr std::string_view InterruptedImagesMessage =
    "an interrupted write of bank1.bin and bank2.bin was found; compile again";

// Whether the folder holds any of the five documents or a bin folder (in any
// form, even a link that leads nowhere). A folder that holds none is not a
// project, and compiling it would write into whatever its bin is.
bool holdsProject(std::string_view projectDir);

// Shown when a command needs a project and the workspace has none.
inline constexpr std::string_view ProjectNotValidMessage = "Project not valid";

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
