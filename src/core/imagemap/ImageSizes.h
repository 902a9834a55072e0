// The image sizes as the device gets them when a project has no pargen.xml.
//
// The image compiler then gives the device images of 0 bytes, and export-tags
// writes no tags; the byte-map editors still take positions up to 500. So
// that map, compile and export-tags agree, map shows the images at the size
// the device gets, and all three say plainly that the sizes are missing.
#pragma once

#include "core/base/Error.h"
#include "core/imagemap/ImageMap.h"

#include <string>
#include <string_view>

namespace velmira {

inline constexpr std::string_view MissingImageSizesMessage =
    "pargen.xml is missing, so the image sizes are missing: the device is compiled with input and output images "
    "of 0 bytes; set them with Set Communication";

// Whether the project in `projectDir` has no pargen.xml; an error when that cannot be told.
Result<bool> imageSizesMissing(const std::string& projectDir);

// readImageMap(), but at 0 bytes when the project has no pargen.xml.
Result<ImageMap> readCompiledImageMap(const std::string& projectDir, const ProjectSide& side);

} // namespace velmira
