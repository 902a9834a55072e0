/*
 * Exports the tags of a project in a chosen format to a file or to stdout. The arguments are
 * parsed first, then the tags are built from the project folder, rendered to text in memory and
 * written. Rendering comes before the output is touched, so a failed build or render writes
 * nothing. Warnings go to stderr, and the module sizes are reported last, after a successful
 * write.
 */
#include "cli/Commands.h"
#include "core/base/OutputFile.h"
#include "core/exchange/TagExport.h"
#include "core/imagemap/ImageSizes.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

int runExportTags(Arguments args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> projectDir;
    std::optional<TagFormat> format;
    std::optional<std::string> output;
    TagExportOptions options;
    // Remembers that --module was seen, whatever its value, so that a second one is refused.
    bool moduleGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An option at the very end has no value; it then matches no branch above the last and is
        // reported as unexpected.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--format" && hasValue && !format) {
            format = tagFormatOf(args[++i]);
            if (!format) {
                err << "velmira-cli: export-tags: unknown format '" << args[i] << "'; one of " << tagFormatNames()
                    << "\n\n";
                return 2;
            }
        } else if (arg == "--module" && hasValue && !moduleGiven) {
            options.module = std::string(args[++i]);
            moduleGiven = true;
        } else if (arg == "-o" && hasValue && !output) {
            // The value is taken without a look at its first character, so the "-" that stands for
            // stdout is accepted here although a project folder may not start with a dash.
            output = std::string(args[++i]);
        } else if (!projectDir && !arg.empty() && arg.front() != '-') {
            projectDir = std::string(arg);
        } else {
            err << "velmira-cli: export-tags: unexpected argument '" << arg << "'\n\n";
            return 2;
        }
    }
    if (!projectDir || !format) {
        err << "velmira-cli: export-tags needs the project folder and --format\n\n";
        return 2;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(*projectDir, error)) {
        err << "velmira-cli: " << *projectDir << " is not a folder\n";
        return 1;
    }

    auto tags = buildProjectTags(*projectDir);
    if (!tags) {
        err << "velmira-cli: " << tags.error().message() << '\n';
        return 1;
    }
    options.timestamp = tagExportTimestamp();
    auto text = renderTags(*tags, *format, options);
    if (!text) {
        err << "velmira-cli: " << text.error().message() << '\n';
        return 1;
    }
    // A failure of this check is passed over, since it leads to a warning and not to the export
    // itself.
    if (auto missing = imageSizesMissing(*projectDir); missing && *missing)
        err << "velmira-cli: warning: " << MissingImageSizesMessage << '\n';
    for (const std::string& warning : tags->warnings)
        err << "velmira-cli: warning: " << warning << '\n';

    // Tags on stdout (no -o, or -o -) send the sizes to stderr, so the tags stay clean.
    const std::string path = output.value_or(std::string(StandardOutputName));
    std::ostream& report = writesToStandardOutput(path) ? err : out;
    if (Status saved = writeOutputFile(path, *text); !saved) {
        err << "velmira-cli: " << saved.error().message() << '\n';
        return 1;
    }
    report << moduleSizesText(*tags, options.module) << '\n';
    return 0;
}

} // namespace velmira::cli
