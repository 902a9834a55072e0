// Headless check of the two frame documents for the project check: the same
// load and validation the frame-table editors run when OK is pressed right
// after opening, plus advice where the editor and the image compiler would
// read a document differently. Nothing is written or printed here.
#pragma once

#include "core/documents/FrameTable.h"
#include "core/documents/ProjectCheck.h"

#include <string>
#include <vector>

namespace velmira {

// The lines for one frame document of the project in `projectDir`: "ok", the
// first failing message or the read error, then any advice as warnings.
std::vector<CheckLine> checkFrameDocument(const std::string& projectDir, const ProjectSide& side);

} // namespace velmira
