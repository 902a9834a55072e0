#include "cli/Commands.h"
#include "core/base/OutputFile.h"
#include "core/plc/PlcExport.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

int runExportPlc(Arguments args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> projectDir;
    std::optional<PlcFormat> format;
    std::optional<std::string> output;
    std::optional<std::string> module;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--format" && hasValue && !format) {
            format = plcFormatOf(args[++i]);
            if (!format) {
                err << "velmira-cli: export-plc: unknown format '" << args[i] << "'; one of " << plcFormatNames()
                    << "\n\n";
                return 2;
            }
        } else if (arg == "--module" && hasValue && !module) {
            module = std::string(args[++i]);
        } else if (arg == "-o" && hasValue && !output) {
            output = std::string(args[++i]);
        } else if (!projectDir && !arg.empty() && arg.front() != '-') {
            projectDir = std::string(arg);
        } else {
            err << "velmira-cli: export-plc: unexpected argument '" << arg << "'\n\n";
            return 2;
        }
    }
    if (!projectDir || !format) {
        err << "velmira-cli: export-plc needs the project folder and --format\n\n";
        return 2;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(*projectDir, error)) {
        err << "velmira-cli: " << *projectDir << " is not a folder\n";
        return 1;
    }

    auto exported = buildPlcExport(*projectDir, *format, module.value_or(std::string(DefaultModuleName)));
    if (!exported) {
        err << "velmira-cli: " << exported.error().message() << '\n';
        return 1;
    }
    for (const std::string& warning : exported->warnings)
        err << "velmira-cli: warning: " << warning << '\n';

    // Code on stdout (no -o, or -o -) sends the connection sheet to stderr, so the code stays clean.
    const std::string path = output.value_or(std::string(StandardOutputName));
    std::ostream& report = writesToStandardOutput(path) ? err : out;
    if (Status saved = writeOutputFile(path, renderPlcExport(*exported, *format, tagExportTimestamp())); !saved) {
        err << "velmira-cli: " << saved.error().message() << '\n';
        return 1;
    }
    for (const std::string& line : connectionSheetLines(exported->sheet)) {
        if (!line.starts_with("warning: "))
            report << line << '\n';
    }
    return 0;
}

} // namespace velmira::cli
