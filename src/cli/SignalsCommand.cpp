/*
 * Lists the signals of a project's frames, either as text on stdout or as a CSV table in a file or
 * on stdout. The project is read once, notes and warnings are printed first, and then one of the
 * two forms is rendered from the same data. It returns 2 for bad arguments and 1 for a bad folder
 * or a failed read or write.
 */
#include "cli/Commands.h"
#include "core/base/OutputFile.h"
#include "core/exchange/SignalTable.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

int runSignals(Arguments args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> projectDir;
    std::optional<std::string> csv; // "-" for stdout
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An empty file name or a second --csv does not match and ends in the usage message.
        if (arg == "--csv" && i + 1 < args.size() && !args[i + 1].empty() && !csv) {
            csv = std::string(args[++i]);
        } else if (!projectDir && !arg.empty() && arg.front() != '-') {
            projectDir = std::string(arg);
        } else {
            err << "velmira-cli: signals takes one project folder and the option --csv FILE\n\n";
            return 2;
        }
    }
    if (!projectDir) {
        err << "velmira-cli: signals needs the project folder\n\n";
        return 2;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(*projectDir, error)) {
        err << "velmira-cli: " << *projectDir << " is not a folder\n";
        return 1;
    }
    auto project = readFrameSignals(*projectDir);
    if (!project) {
        err << "velmira-cli: " << project.error().message() << '\n';
        return 1;
    }
    // When the table goes to stdout, notes go to stderr so the table stays clean.
    std::ostream& notes = csv && writesToStandardOutput(*csv) ? err : out;
    // A project without a signal file is not an error: the user gets a hint, and the listing or
    // table is still produced.
    if (!project->signalFile)
        notes << *projectDir << ": no " << SignalFileName << " yet; import a DBC file to keep its signals\n";
    else
        for (const std::string& warning : project->signalFile->warnings)
            notes << "warning: " << warning << '\n';
    // Without --csv the text list is the whole result; with it the table takes its place, so the
    // two are not printed together.
    if (!csv) {
        out << renderSignalList(*project);
        return 0;
    }
    const std::string table = renderSignalCsv(*project);
    if (auto saved = writeOutputFile(*csv, table); !saved) {
        err << "velmira-cli: " << saved.error().message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace velmira::cli
