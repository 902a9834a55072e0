#include "cli/Commands.h"
#include "core/diff/DiffReport.h"
#include "core/diff/FolderDiff.h"

#include <ostream>
#include <string>
#include <vector>

namespace velmira::cli {

namespace {

constexpr std::string_view DiffUsage = "Usage: velmira-cli diff [--images] [--json] A B\n";

} // namespace

// Unlike the other commands, a failure to read either folder is 2 as well: 1
// is kept for "the device changes", so a script can tell it from an error.
int runDiff(Arguments args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    DiffOptions options;
    std::vector<std::string> folders;
    for (std::string_view arg : args) {
        if (arg == "--json" && !json) {
            json = true;
        } else if (arg == "--images" && !options.compileImages) {
            options.compileImages = true;
        } else if (!arg.empty() && !(arg.size() > 1 && arg.front() == '-') && folders.size() < 2) {
            folders.emplace_back(arg);
        } else {
            err << "velmira-cli: diff takes two folders, each a project or an image folder, and optional --images "
                   "and --json\n"
                << DiffUsage;
            return 2;
        }
    }
    if (folders.size() != 2) {
        err << "velmira-cli: diff needs two folders, each a project or an image folder\n" << DiffUsage;
        return 2;
    }

    auto diff = diffFolders(folders[0], folders[1], options);
    if (!diff) {
        err << "velmira-cli: " << diff.error().message() << '\n';
        return 2;
    }
    out << (json ? renderDiffJson(*diff) : renderDiffText(*diff));
    return diff->deviceChanges() ? 1 : 0;
}

} // namespace velmira::cli
