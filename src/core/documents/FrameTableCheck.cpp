/*
 * Turns one frame document into report lines by loading it, validating the table and adding
 * advice; a failed load gives a single error line and ends the check.
 */
#include "core/documents/FrameTableCheck.h"

#include "core/base/Workspace.h"

namespace velmira {

std::vector<CheckLine> checkFrameDocument(const std::string& projectDir, const ProjectSide& side)
{
    const std::string file(side.frameFileName);
    auto loaded = loadFrameTable(joinPath(projectDir, side.frameFileName), side);
    if (!loaded) {
        // The report puts the file's name in front itself.
        return {{file, loaded.error().messageUnder(file), true, false}};
    }

    std::vector<CheckLine> lines;
    if (auto checked = checkFrameTable(loaded->table); !checked)
        lines.push_back({file, checked.error().messageWithHint(), true, false});
    else
        lines.push_back({file, "ok", false, false});

    // Advice follows a failed validation too, so one document can yield an error and warnings
    // together.
    for (std::string& advice : frameTableWarnings(*loaded))
        lines.push_back({file, std::move(advice), false, true});
    return lines;
}

} // namespace velmira
