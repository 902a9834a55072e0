// Loading a full 500-row frame document into the table the grid shows,
// against filling the same table from texts already in memory.
#include "core/documents/FrameTable.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace velmira;

// Times two ways of getting a full sent-side table: loading it from a file and setting its cells
// from strings. Both take their texts from cellText, which depends only on row and column, so they
// work on the same content. Preparing the file or the strings stays outside the timed loops.
std::string cellText(std::size_t row, std::size_t column)
{
    switch (column) {
    case CobIdColumn:
        return "0x" + std::to_string(0x100 + row);
    case TypeColumn:
        return std::string(FrameType11Bits);
    case DimensionColumn:
        return "8";
    default:
        return "frame " + std::to_string(row);
    }
}

FrameTable fullTable()
{
    FrameTable table(SentSide);
    for (std::size_t row = 0; row < FrameTableRows; ++row)
        for (std::size_t column = 0; column < table.columnCount(); ++column)
            table.setCell(row, column, cellText(row, column));
    return table;
}

void loadFullDocument(benchmark::State& state)
{
    // The document is rendered and written once; the iterations only read it back.
    const auto path = std::filesystem::temp_directory_path() / "velmira-bench-Send_Frame.xml";
    {
        // The inner scope closes the stream, flushing its buffer to the file before the first
        // load.
        std::ofstream out(path, std::ios::binary);
        out << renderFrameTable(fullTable());
    }
    for (auto _ : state) {
        auto loaded = loadFrameTable(path.string(), SentSide);
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove(path);
}
BENCHMARK(loadFullDocument)->Unit(benchmark::kMicrosecond);

void fillFromMemory(benchmark::State& state)
{
    // Texts are stored row by row, so row r, column c sits at r * columns + c. The timed loop
    // walks in the same order, letting one running index replace that calculation.
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < FrameTableRows; ++row)
        for (std::size_t column = 0; column < SentSide.columns.size(); ++column)
            texts.push_back(cellText(row, column));
    for (auto _ : state) {
        // A new table per iteration makes its construction part of the measured time.
        FrameTable table(SentSide);
        std::size_t i = 0;
        for (std::size_t row = 0; row < FrameTableRows; ++row)
            for (std::size_t column = 0; column < table.columnCount(); ++column)
                table.setCell(row, column, texts[i++]);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(fillFromMemory)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
