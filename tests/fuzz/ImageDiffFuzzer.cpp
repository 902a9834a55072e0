// Reading images as `diff` and `dump` do, over arbitrary bank1.bin and
// bank2.bin bytes: truncated, oversized, with frame counts that lie.
//
// Input: four parts, bank1.bin and bank2.bin of a first image folder, then of
// a second ("-" for a missing file). Each file is dumped as text and as JSON;
// each folder that reads is compared with itself (no change at all), with the
// other and with the example project, and every comparison is rendered.
#include "FuzzSupport.h"
#include "cli/Commands.h"
#include "core/diff/DiffReport.h"
#include "core/diff/FolderDiff.h"

#include <sstream>

namespace {

using velmira::fuzz::require;
namespace fs = std::filesystem;

const velmira::DiffSource* exampleProject()
{
    static const auto source = velmira::readDiffSource(std::string(VELMIRA_SOURCE_DIR) + "/examples/Machine1");
    return source ? &*source : nullptr;
}

void dump(const std::string& path)
{
    for (bool json : {false, true}) {
        std::vector<std::string_view> args;
        if (json)
            args.push_back("--json");
        args.push_back(path);
        std::ostringstream out;
        std::ostringstream err;
        const int status = velmira::cli::runDump(args, out, err);
        require(status == 0 || status == 1, "dump succeeds or reports a failure", err.str());
        require(status == 0 || !err.str().empty(), "a failed dump says why");
    }
}

void compare(const velmira::DiffSource& before, const velmira::DiffSource& after)
{
    const velmira::FolderDiff diff = velmira::diffSources(before, after);
    (void)velmira::renderDiffText(diff);
    (void)velmira::renderDiffJson(diff);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), 4);
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    std::vector<velmira::DiffSource> sources;
    for (std::size_t folder = 0; folder < 2; ++folder) {
        const std::string name = folder == 0 ? "before" : "after";
        fs::create_directories(scratch.path() / name);
        const std::string bank1 = scratch.place(name + "/bank1.bin", parts[2 * folder]);
        const std::string bank2 = scratch.place(name + "/bank2.bin", parts[2 * folder + 1]);
        for (const std::string& file : {bank1, bank2}) {
            if (fs::exists(file))
                dump(file);
        }
        auto source = velmira::readImageSource((scratch.path() / name).string());
        if (!source) {
            require(!source.error().message().empty(), "a folder that cannot be read says why");
            continue;
        }
        require(source->bank1.size() == velmira::ParamBlockSize, "a parameter block read is whole");
        require(source->bank2.size() % velmira::FrameRecordSize == 0 &&
                    source->frames.size() == source->bank2.size() / velmira::FrameRecordSize,
                "every whole record is a frame");
        const velmira::FolderDiff same = velmira::diffSources(*source, *source);
        require(!same.deviceChanges() && same.frames.empty() && same.mappings.empty() && same.owners.empty() &&
                    same.parameterBlock.empty(),
                "a folder does not differ from itself");
        require(velmira::diffImageBytes(*source, *source).empty(), "an image does not differ from itself");
        if (const velmira::DiffSource* project = exampleProject()) {
            compare(*project, *source);
            compare(*source, *project);
        }
        sources.push_back(std::move(*source));
    }
    if (sources.size() == 2) {
        compare(sources[0], sources[1]);
        (void)velmira::diffImageBytes(sources[0], sources[1]);
    }
    return 0;
}
