// The files and folders of a project: the five documents, the bin folder and
// the two images, and what tells a project folder from any other folder.
#pragma once

#include <string>
#include <string_view>

namespace velmira {

// Paths are joined with the platform's separator by plain concatenation.
inline constexpr char PathSeparator = '/';

std::string joinPath(std::string_view folder, std::string_view name);

// The last part of a path, the name messages give a file by.
std::string fileNameOf(std::string_view path);

inline constexpr std::string_view CommunicationFileName = "pargen.xml";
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

// Said by check while a save of several documents that began with this one was
// interrupted by a crash; the next compile or editor finishes it.
inline constexpr std::string_view InterruptedDocumentsMessage =
    "an interrupted save of this document and the ones saved with it was found: they may be from different "
    "saves until the next compile or editor finishes it";

// Whether the folder holds any of the five documents (in any form, even a
// link that leads nowhere). A folder that holds none is not a project, whatever
// else it holds, and compiling it would write into whatever its bin is (/bin
// for /).
bool holdsProject(std::string_view projectDir);

// Shown when a command needs a project and the workspace has none.
inline constexpr std::string_view ProjectNotValidMessage = "Project not valid";

} // namespace velmira
