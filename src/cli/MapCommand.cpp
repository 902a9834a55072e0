#include "cli/Commands.h"
#include "core/base/OutputFile.h"
#include "core/exchange/SignalAutoMap.h"
#include "core/exchange/SignalTable.h"
#include "core/imagemap/ImageMap.h"
#include "core/imagemap/ImageMapExport.h"
#include "core/imagemap/ImageSizes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

namespace {

struct MapOptions
{
    std::string projectDir;
    bool autoMap = false;
    bool align = false;             // with autoMap: each frame in one run, its signals aligned
    std::optional<std::string> csv; // "-" for stdout
    std::optional<std::string> svg; // "-" for stdout
};

// Returns nothing after printing the reason to err, so the caller has just the exit status left to
// set. Repeating --csv or --svg is allowed, and the last value counts.
std::optional<MapOptions> parse(Arguments args, std::ostream& err)
{
    MapOptions options;
    bool haveProject = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--auto") {
            options.autoMap = true;
        } else if (arg == "--align") {
            options.align = true;
        } else if (arg == "--csv" || arg == "--svg") {
            // The next argument is taken as the file name even if it starts with a dash, which
            // lets "-" through for stdout. An empty name is refused here.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                err << "velmira-cli: map " << arg << " needs a file name\n\n";
                return std::nullopt;
            }
            (arg == "--csv" ? options.csv : options.svg) = std::string(args[++i]);
        } else if (arg.starts_with('-') || haveProject || arg.empty()) {
            err << "velmira-cli: map takes one project folder and the options --auto, --align, --csv FILE, --svg "
                   "FILE\n\n";
            return std::nullopt;
        } else {
            options.projectDir = std::string(arg);
            haveProject = true;
        }
    }
    if (!haveProject) {
        err << "velmira-cli: map needs the project folder\n\n";
        return std::nullopt;
    }
    if (options.align && !options.autoMap) {
        err << "velmira-cli: map --align goes with --auto\n\n";
        return std::nullopt;
    }
    // An option that was not given compares unequal to the name, so this triggers when both were
    // given as stdout. Two documents in one stream could not be told apart.
    if (options.csv == StandardOutputName && options.svg == StandardOutputName) {
        err << "velmira-cli: map can write only one of --csv and --svg to stdout\n\n";
        return std::nullopt;
    }
    return options;
}

// The owners of a byte, after a colon.
void listOwners(const ImageByte& byte, std::ostream& out)
{
    for (std::size_t i = 0; i < byte.owners.size(); ++i)
        out << (i == 0 ? " " : "; ") << ownerText(byte.owners[i]);
}

// One line per collision and per beyond byte, naming its owners.
void reportProblems(const ImageMap& map, std::ostream& out)
{
    // Walks the map in its stored order and passes over bytes in other states, so a map without
    // problems prints nothing.
    for (const ImageByte& byte : map.bytes) {
        if (byte.state != ImageByteState::Collision && byte.state != ImageByteState::Beyond)
            continue;
        out << "  " << map.side->imageName << " byte " << byte.position << ": " << stateName(byte.state) << ":";
        listOwners(byte, out);
        out << '\n';
    }
}

// The totals, the poll byte, then the problems.
void report(const ImageMap& map, std::ostream& out)
{
    out << imageSummary(map) << '\n';
    if (auto poll = pollByteLine(map))
        out << "  " << *poll << '\n';
    reportProblems(map, out);
}

} // namespace

int runMap(Arguments args, std::ostream& out, std::ostream& err)
{
    auto options = parse(args, err);
    if (!options)
        return 2;
    std::error_code error;
    if (!std::filesystem::is_directory(options->projectDir, error)) {
        err << "velmira-cli: " << options->projectDir << " is not a folder\n\n";
        return 2;
    }
    // When the table or the picture goes to stdout, the report goes to stderr so the data stays clean.
    const bool dataOnStdout = (options->csv && writesToStandardOutput(*options->csv)) ||
                              (options->svg && writesToStandardOutput(*options->svg));
    std::ostream& text = dataOnStdout ? err : out;
    auto sizesMissing = imageSizesMissing(options->projectDir);
    if (!sizesMissing) {
        err << "velmira-cli: " << sizesMissing.error().message() << '\n';
        return 1;
    }
    if (*sizesMissing && options->autoMap) {
        err << "velmira-cli: " << MissingImageSizesMessage << "; nothing auto-mapped\n";
        return 1;
    }
    if (*sizesMissing)
        text << "warning: " << MissingImageSizesMessage << '\n';

    if (options->autoMap && options->align) {
        auto assigned = alignedAutoMapProject(options->projectDir);
        if (!assigned) {
            err << "velmira-cli: " << assigned.error().message() << '\n';
            return 1;
        }
        text << ReceivedSide.mapFileName << ": " << assigned->input << " bytes assigned in the input image\n"
             << SentSide.mapFileName << ": " << assigned->output << " bytes assigned in the output image\n";
        for (const std::string& note : assigned->notes)
            text << "warning: " << note << '\n';
    } else if (options->autoMap) {
        auto assigned = autoMapProject(options->projectDir);
        if (!assigned) {
            err << "velmira-cli: " << assigned.error().message() << '\n';
            return 1;
        }
        for (const ProjectSide* side : ProjectSides)
            text << side->mapFileName << ": " << (side->isSent() ? assigned->output : assigned->input)
                 << " bytes assigned in the " << side->imageName << " image\n";
    }

    std::array<ImageMap, 2> maps;
    for (std::size_t i = 0; const ProjectSide* side : ProjectSides) {
        auto map = readCompiledImageMap(options->projectDir, *side);
        if (!map) {
            err << "velmira-cli: " << map.error().message() << '\n';
            return 1;
        }
        maps[i++] = std::move(*map);
    }
    const std::array<const ImageMap*, 2> both{&maps[0], &maps[1]};

    if (options->csv) {
        if (auto saved = writeOutputFile(*options->csv, renderCsv(both)); !saved) {
            err << "velmira-cli: " << saved.error().message() << '\n';
            return 1;
        }
    }
    if (options->svg) {
        // The legend names each frame's signals from signals.dbc, as the window's picture does.
        std::array<FrameNotes, 2> notes;
        for (std::size_t i = 0; i < maps.size(); ++i) {
            std::size_t frames = 0;
            for (const ImageByte& byte : maps[i].bytes)
                for (const ImageByteOwner& owner : byte.owners)
                    frames = std::max(frames, owner.frame + 1);
            notes[i] = frameSignalNotes(readFrameByteSignals(options->projectDir, *maps[i].side, frames));
        }
        if (auto saved = writeOutputFile(*options->svg, renderSvg(both, notes)); !saved) {
            err << "velmira-cli: " << saved.error().message() << '\n';
            return 1;
        }
    }

    // Auto-map fills free bytes only: a collision or a beyond byte it found stays, and is reported.
    for (const ImageMap& map : maps) {
        if (options->autoMap)
            reportProblems(map, text);
        else
            report(map, text);
    }
    return maps[0].hasErrors() || maps[1].hasErrors() ? 1 : 0;
}

} // namespace velmira::cli
