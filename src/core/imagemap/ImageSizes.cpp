/*
 * Builds the image map at the size the device gets, which is 0 bytes when the communication file
 * is absent. A failed check or read is passed on as an error, not taken for a missing file.
 */
#include "core/imagemap/ImageSizes.h"

#include "core/base/ProjectFiles.h"
#include "core/documents/XmlDocument.h"

namespace velmira {

Result<bool> imageSizesMissing(const std::string& projectDir)
{
    auto present = documentExists(joinPath(projectDir, CommunicationFileName));
    if (!present)
        return std::unexpected(present.error());
    return !*present;
}

Result<ImageMap> readCompiledImageMap(const std::string& projectDir, const ProjectSide& side)
{
    auto missing = imageSizesMissing(projectDir);
    if (!missing)
        return std::unexpected(missing.error());
    auto state = openByteMap(byteMapPaths(projectDir, side), side);
    if (!state)
        return std::unexpected(state.error());
    // Must come before the map is built, since buildImageMap takes the size from this state.
    if (*missing)
        state->imageSize = 0;
    return buildImageMap(side, *state);
}

} // namespace velmira
