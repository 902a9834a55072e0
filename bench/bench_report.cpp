// The commissioning report of the largest project (500 received and 500 sent
// frames of eight bytes, images of 500 bytes), in process: building its
// sections (which reads every document and runs the check), and rendering
// them as HTML and as PDF. The target is a whole report in under 2 s; reading
// the two sides' image maps alone is the baseline the sections build on.
// VELMIRA_BENCH_PROJECT names another project folder to use instead.

#include "LargeProject.h"
#include "core/imagemap/ImageSizes.h"
#include "core/report/ProjectReport.h"
#include "core/report/ReportHtml.h"
#include "core/report/ReportPdf.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace velmira;

void BM_ReadImageMaps(benchmark::State& state)
{
    for (auto _ : state) {
        for (const ProjectSide* side : ProjectSides)
            benchmark::DoNotOptimize(readCompiledImageMap(bench::largeProjectDir(), *side));
    }
}
BENCHMARK(BM_ReadImageMaps)->Unit(benchmark::kMillisecond);

void BM_BuildReport(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildProjectReport(bench::largeProjectDir(), "2027-01-01T00:00:00Z"));
}
BENCHMARK(BM_BuildReport)->Unit(benchmark::kMillisecond);

void BM_RenderHtml(benchmark::State& state)
{
    const auto report = buildProjectReport(bench::largeProjectDir(), "2027-01-01T00:00:00Z");
    if (!report) {
        state.SkipWithError(report.error().message().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(renderReportHtml(*report));
}
BENCHMARK(BM_RenderHtml)->Unit(benchmark::kMillisecond);

void BM_RenderPdf(benchmark::State& state)
{
    const auto report = buildProjectReport(bench::largeProjectDir(), "2027-01-01T00:00:00Z");
    if (!report) {
        state.SkipWithError(report.error().message().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(renderReportPdf(*report));
}
BENCHMARK(BM_RenderPdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
