#include "cli/Commands.h"
#include "core/exchange/FrameImport.h"
#include "core/exchange/SignalFile.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

int runImport(Arguments args, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> positional;
    const ProjectSide* side = nullptr;
    ImportOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--received" || arg == "--sent") {
            if (side) {
                err << "velmira-cli: import takes one of --received and --sent\n\n";
                return 2;
            }
            side = arg == "--sent" ? &SentSide : &ReceivedSide;
        } else if (arg == "--node" && i + 1 < args.size() && !options.node) {
            options.node = std::string(args[++i]);
        } else if (arg == "--source-address" && i + 1 < args.size() && !options.sourceAddress) {
            options.sourceAddress = readSourceAddress(args[++i]);
            if (!options.sourceAddress) {
                err << "velmira-cli: import: --source-address takes a J1939 address from 0x00 to 0xFD, not '" << args[i]
                    << "'\n\n";
                return 2;
            }
        } else if (!arg.empty() && arg.front() != '-') {
            positional.emplace_back(arg);
        } else {
            err << "velmira-cli: import: unknown option '" << arg << "'\n\n";
            return 2;
        }
    }
    if (positional.size() != 2 || !side) {
        err << "velmira-cli: import needs the project folder, the file and --received or --sent\n\n";
        return 2;
    }
    const std::string& projectDir = positional[0];
    std::error_code error;
    if (!std::filesystem::is_directory(projectDir, error)) {
        err << "velmira-cli: " << projectDir << " is not a folder\n";
        return 1;
    }

    auto report = importFrames(projectDir, positional[1], *side, options);
    if (!report) {
        err << "velmira-cli: " << report.error().message() << '\n';
        return 1;
    }
    for (const std::string& note : report->notes)
        out << note << '\n';
    if (report->signalsWritten)
        out << SignalFileName << ": the signals of " << report->signalMessages << " message(s) kept\n";
    for (const std::string& label : report->duplicates)
        out << side->frameFileName << ": skipped, already in the table: " << label << '\n';
    if (report->added == 0) {
        out << side->frameFileName << ": no frames added; nothing written\n";
    } else {
        out << side->frameFileName << ": " << report->added << " frame(s) added as rows " << report->firstRow << " to "
            << report->firstRow + report->added - 1 << "; " << side->mapFileName << ": " << report->added
            << " row(s) of none added\n";
    }
    return 0;
}

} // namespace velmira::cli
