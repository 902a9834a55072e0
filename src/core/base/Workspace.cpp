/*
 * Derives the document paths from projectDir as separate strings, so setDocumentPaths() must run
 * again whenever projectDir changes, or they go stale.
 */
#include "core/base/Workspace.h"

namespace velmira {

void Workspace::setDocumentPaths()
{
    communicationPath = joinPath(projectDir, CommunicationFileName);
    receivedFramesPath = joinPath(projectDir, ReceiveFrameFileName);
    receivedMapPath = joinPath(projectDir, ReceiveInfoFileName);
    sentFramesPath = joinPath(projectDir, SendFrameFileName);
    sentMapPath = joinPath(projectDir, SendInfoFileName);
}

} // namespace velmira
