// Any bytes read as a file to import, as a DBC file, a candump log or a CSV,
// for either frame table. Reading ends in candidates or in a message naming
// the file; DBC and log candidates are rows the table's own check accepts.
#include "FuzzSupport.h"
#include "core/exchange/FrameImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const velmira::ProjectSide& side = data[0] % 2 ? velmira::SentSide : velmira::ReceivedSide;
    static const char* const Names[] = {"in.dbc", "in.log", "in.csv", "in"};
    const std::string name = Names[(data[0] >> 1) % 4];
    velmira::ImportOptions options;
    if (data[0] & 0x08)
        options.node = "A";
    options.bitRate = 500000;

    auto source = velmira::readImportText(velmira::fuzz::asText(data + 1, size - 1), name, side, options);
    if (!source) {
        velmira::fuzz::require(source.error().message().starts_with(name + ":"), "an import error names the file",
                               source.error().message());
        return 0;
    }
    velmira::FrameTable table(side);
    velmira::markDuplicates(source->frames, table);
    std::vector<velmira::ImportCandidate> fresh;
    for (auto& candidate : source->frames) {
        velmira::fuzz::require(candidate.cells.size() == side.columns.size(), "a candidate fills every column");
        if (!candidate.duplicate)
            fresh.push_back(candidate);
    }
    if (!velmira::appendCandidates(table, fresh))
        return 0;
    if (source->kind != velmira::ImportKind::Csv) {
        auto message = velmira::failureMessage(velmira::checkFrameTable(table));
        velmira::fuzz::require(!message, "frames read from a DBC file or a log pass the table's check",
                               message.value_or(""));
    }
    return 0;
}
