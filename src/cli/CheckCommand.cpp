/*
 * Runs the project and network checks on one folder, prints a line per finding, and returns 2 for
 * bad arguments, 1 for a missing folder or a failed check, and 0 for a pass.
 */
#include "cli/Commands.h"
#include "core/exchange/NetworkCheck.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace velmira::cli {

int runCheck(Arguments args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1 || args.front().empty() || args.front().starts_with('-')) {
        err << "velmira-cli: check needs exactly one argument, the project folder\n\n";
        return 2;
    }
    const std::string projectDir(args.front());
    std::error_code error;
    // With the error_code overload a path that cannot be examined gives false here instead of an
    // exception.
    if (!std::filesystem::is_directory(projectDir, error)) {
        err << "velmira-cli: " << projectDir << " is not a folder\n";
        return 1;
    }

    const auto lines = checkProjectAndNetwork(projectDir);
    for (const CheckLine& line : lines)
        out << line.file << ": " << (line.warning ? "warning: " : "") << line.text << '\n';
    return projectPassed(lines) ? 0 : 1;
}

} // namespace velmira::cli
