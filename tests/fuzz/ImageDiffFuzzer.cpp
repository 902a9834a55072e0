// Reading images as `diff` and `dump` do, over arbitrary bank1.bin and
// bank2.bin bytes: truncated, oversized, with frame counts that lie.
//
// Input: four parts, bank1.bin and bank2.bin of a first image folder, then of
// a second ("-" for a missing file). Each part is described as `dump` does,
// as text and as JSON;
// each folder that reads is compared with itself (no change at all), with the
// other and with the example project, and every comparison is rendered.
#include "FuzzSupport.h"
#include "core/compiler/ImageDump.h"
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

void describe(const std::string& name, std::string_view bytes)
{
    const auto kind = velmira::imageKindOf(name, bytes.size());
    if (!kind) {
        require(kind.error().find(name) != std::string::npos, "a refused image is named", kind.error());
        return;
    }
    const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    for (const auto format : {velmira::DumpFormat::Text, velmira::DumpFormat::Json}) {
        const auto description = velmira::describeImage(name, *kind, image, format);
        require(!description.listing.empty(), "an image is described");
        require(!description.problem || description.problem->find(name) != std::string::npos,
                "a problem names the image", description.problem.value_or(""));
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
        scratch.place(name + "/bank1.bin", parts[2 * folder]);
        scratch.place(name + "/bank2.bin", parts[2 * folder + 1]);
        for (std::size_t part = 0; part < 2; ++part) {
            if (parts[2 * folder + part].present)
                describe(part == 0 ? "bank1.bin" : "bank2.bin", parts[2 * folder + part].bytes);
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
