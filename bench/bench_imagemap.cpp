// The image map and the auto-map on the largest project (500 received and 500
// sent frames of eight bytes, images of 500 bytes), in process. Reading the
// two sides' documents alone is the baseline: the map should cost little more.
// VELMIRA_BENCH_PROJECT names another project folder to use instead.

#include "LargeProject.h"
#include "core/imagemap/ImageMap.h"
#include "core/imagemap/ImageMapExport.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace velmira;

ByteMapState openSide(const ProjectSide& side)
{
    auto state = openByteMap(byteMapPaths(bench::largeProjectDir(), side), side);
    return state ? std::move(*state) : ByteMapState{};
}

// Baseline: what every view of the map has to read anyway.
void BM_ReadBothSides(benchmark::State& state)
{
    for (auto _ : state) {
        for (const ProjectSide* side : {&ReceivedSide, &SentSide}) {
            auto opened = openByteMap(byteMapPaths(bench::largeProjectDir(), *side), *side);
            benchmark::DoNotOptimize(opened);
        }
    }
}
BENCHMARK(BM_ReadBothSides)->Unit(benchmark::kMicrosecond);

void BM_ReadImageMaps(benchmark::State& state)
{
    std::size_t owners = 0;
    for (auto _ : state) {
        for (const ProjectSide* side : {&ReceivedSide, &SentSide}) {
            auto map = readImageMap(bench::largeProjectDir(), *side);
            if (!map) {
                state.SkipWithError(map.error().message().c_str());
                return;
            }
            owners = map->totals.used + map->totals.collisions + map->totals.shared;
            benchmark::DoNotOptimize(map);
        }
    }
    state.counters["owned_bytes"] = static_cast<double>(owners);
}
BENCHMARK(BM_ReadImageMaps)->Unit(benchmark::kMicrosecond);

void BM_BuildImageMapFromMemory(benchmark::State& state)
{
    const ByteMapState input = openSide(ReceivedSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildImageMap(ReceivedSide, input));
}
BENCHMARK(BM_BuildImageMapFromMemory)->Unit(benchmark::kMicrosecond);

// Every position already set: the auto-map walks everything and assigns nothing.
void BM_AutoMapFullProject(benchmark::State& state)
{
    const ByteMapState input = openSide(ReceivedSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(autoMap(ReceivedSide, input.imageSize, input.entries));
}
BENCHMARK(BM_AutoMapFullProject)->Unit(benchmark::kMicrosecond);

// 500 frames of one unmapped byte each fill the 500-byte image exactly.
void BM_AutoMapFillsTheImage(benchmark::State& state)
{
    ByteMapState input = openSide(ReceivedSide);
    for (ByteMapEntry& entry : input.entries) {
        entry = ByteMapEntry{};
        entry.dimension = 1;
    }
    std::size_t assigned = 0;
    for (auto _ : state) {
        auto mapped = autoMap(ReceivedSide, input.imageSize, input.entries);
        assigned = mapped ? mapped->assigned : 0;
        benchmark::DoNotOptimize(mapped);
    }
    state.counters["assigned"] = static_cast<double>(assigned);
}
BENCHMARK(BM_AutoMapFillsTheImage)->Unit(benchmark::kMicrosecond);

void BM_RenderSvgAndCsv(benchmark::State& state)
{
    const ImageMap input = buildImageMap(ReceivedSide, openSide(ReceivedSide));
    const ImageMap output = buildImageMap(SentSide, openSide(SentSide));
    const ImageMap* both[] = {&input, &output};
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderSvg(both));
        benchmark::DoNotOptimize(renderCsv(both));
    }
}
BENCHMARK(BM_RenderSvgAndCsv)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
