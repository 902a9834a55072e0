#include "cli/Commands.h"
#include "core/base/OutputFile.h"
#include "core/base/ProjectFiles.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/XmlDocument.h"
#include "core/simulation/SimulationImages.h"
#include "core/simulation/SimulationRun.h"

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

namespace {

constexpr std::string_view SimulateUsage =
    "velmira-cli: simulate takes one project folder, --log FILE and the options --outputs FILE, --image-csv FILE, "
    "--events FILE, --sent-log FILE, --signals-csv FILE, --compile\n\n";

std::optional<std::pair<SimulationRequest, bool>> parse(Arguments args, std::ostream& err)
{
    SimulationRequest request;
    std::optional<std::string> log;
    bool compile = false;
    bool haveProject = false;
    const std::array<std::pair<std::string_view, std::optional<std::string>*>, 6> valued{{
        {"--log", &log},
        {"--outputs", &request.outputsPath},
        {"--image-csv", &request.imageCsv},
        {"--events", &request.events},
        {"--sent-log", &request.sentLog},
        {"--signals-csv", &request.signalsCsv},
    }};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        auto option = std::ranges::find(valued, arg, &std::pair<std::string_view, std::optional<std::string>*>::first);
        if (option != valued.end()) {
            if (i + 1 == args.size() || args[i + 1].empty() || *option->second) {
                err << "velmira-cli: simulate " << arg << " needs one file name\n\n";
                return std::nullopt;
            }
            *option->second = std::string(args[++i]);
        } else if (arg == "--compile" && !compile) {
            compile = true;
        } else if (arg.starts_with('-') || haveProject || arg.empty()) {
            err << SimulateUsage;
            return std::nullopt;
        } else {
            request.projectDir = std::string(arg);
            haveProject = true;
        }
    }
    if (!haveProject || !log) {
        err << (haveProject ? "velmira-cli: simulate needs --log FILE\n\n"
                            : "velmira-cli: simulate needs the project folder\n\n");
        return std::nullopt;
    }
    request.logPath = *log;
    int onStdout = 0;
    for (const auto* output : {&request.imageCsv, &request.events, &request.sentLog, &request.signalsCsv})
        onStdout += *output && writesToStandardOutput(**output) ? 1 : 0;
    if (onStdout > 1) {
        err << "velmira-cli: simulate can write only one of its outputs to stdout\n\n";
        return std::nullopt;
    }
    return std::pair{std::move(request), compile};
}

} // namespace

int runSimulate(Arguments args, std::ostream& out, std::ostream& err)
{
    auto parsed = parse(args, err);
    if (!parsed)
        return 2;
    auto& [request, compile] = *parsed;
    std::error_code error;
    if (!std::filesystem::is_directory(request.projectDir, error)) {
        err << "velmira-cli: " << request.projectDir << " is not a folder\n\n";
        return 2;
    }
    if (compile) {
        if (!holdsProject(request.projectDir)) {
            err << "velmira-cli: " << request.projectDir << " holds none of the project documents\n";
            return 1;
        }
        Workspace workspace;
        workspace.projectDir = request.projectDir;
        workspace.setDocumentPaths();
        const DocumentReuse readOnce;
        ImageCompiler compiler(workspace);
        if (Status built = compiler.compileAndWrite(); !built) {
            err << "velmira-cli: " << built.error().message() << '\n';
            return 1;
        }
    } else if (Status current = imagesUpToDate(request.projectDir); !current) {
        err << "velmira-cli: " << current.error().message() << ": compile the project first, or give --compile\n";
        return 1;
    }

    auto report = runSimulation(request, {});
    if (!report) {
        err << "velmira-cli: " << report.error().message() << '\n';
        return 1;
    }
    for (const std::string& warning : report->warnings)
        err << "warning: " << warning << '\n';
    for (const std::string& line : report->received.malformed)
        err << "warning: " << line << '\n';
    if (report->received.malformedLines > report->received.malformed.size())
        err << "warning: " << report->received.malformedLines - report->received.malformed.size()
            << " more malformed line(s) skipped\n";
    // With a table on stdout the summary goes to stderr so the data stays clean.
    bool dataOnStdout = false;
    for (const auto* output : {&request.imageCsv, &request.events, &request.sentLog, &request.signalsCsv})
        dataOnStdout = dataOnStdout || (*output && writesToStandardOutput(**output));
    (dataOnStdout ? err : out) << simulationSummaryText(*report);
    return 0;
}

} // namespace velmira::cli
