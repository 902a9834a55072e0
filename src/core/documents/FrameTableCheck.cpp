#include "core/documents/FrameTableCheck.h"

#include "core/base/Comon.h"

namespace velmira {

std::vector<CheckLine> checkFrameDocument(const std::string& projectDir, const FrameTableSide& side)
{
    const std::string file(side.fileName);
    auto loaded = loadFrameTable(joinPath(projectDir, side.fileName), side);
    if (!loaded) {
        // Read errors start with the file's name; the report puts it in front itself.
        std::string message = loaded.error().message();
        if (message.starts_with(file + ": "))
            message.erase(0, file.size() + 2);
        return {{file, std::move(message), true, false}};
    }

    std::vector<CheckLine> lines;
    if (auto checked = checkFrameTable(loaded->table); !checked)
        lines.push_back({file, std::move(checked.error().message()), true, false});
    else
        lines.push_back({file, "ok", false, false});

    for (std::string& advice : frameTableWarnings(*loaded))
        lines.push_back({file, std::move(advice), false, true});
    return lines;
}

} // namespace velmira
