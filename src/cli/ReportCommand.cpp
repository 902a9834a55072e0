#include "cli/Commands.h"
#include "core/base/ProjectFiles.h"
#include "core/exchange/TagExport.h"
#include "core/report/ProjectReport.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

int runReport(Arguments args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> projectDir;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-o" && i + 1 < args.size() && !output) {
            output = std::string(args[++i]);
        } else if (!projectDir && !arg.empty() && arg.front() != '-') {
            projectDir = std::string(arg);
        } else {
            err << "velmira-cli: report: unexpected argument '" << arg << "'\n\n";
            return 2;
        }
    }
    if (!projectDir || !output) {
        err << "velmira-cli: report needs the project folder and -o FILE\n\n";
        return 2;
    }
    if (!reportFormatOf(*output)) {
        err << "velmira-cli: report: " << *output << ": the file name must end in .html or .pdf\n\n";
        return 2;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(*projectDir, error)) {
        err << "velmira-cli: " << *projectDir << " is not a folder\n";
        return 1;
    }
    if (!holdsProject(*projectDir)) {
        err << "velmira-cli: " << *projectDir << " holds none of the project's documents\n";
        return 1;
    }
    // The date as export-tags writes it: now, or SOURCE_DATE_EPOCH for a report made again byte for byte.
    if (Status written = writeProjectReport(*projectDir, *output, tagExportTimestamp()); !written) {
        err << "velmira-cli: " << written.error().message() << '\n';
        return 1;
    }
    out << "report written to " << *output << '\n';
    return 0;
}

} // namespace velmira::cli
