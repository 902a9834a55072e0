// compile on the largest project the editors can produce (500 received
// and 500 sent frames, eight mapped bytes each, every setting given), in process.
// The project is generated into a temporary folder the same way
// make_large_project.py writes it; VELMIRA_BENCH_PROJECT names another folder to use instead.

#include "LargeProject.h"
#include "core/base/AtomicFile.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmira;
using bench::writeLargeProject;

void BM_CompileProject(benchmark::State& state)
{
    fs::path folder;
    bool temporary = false;
    if (const char* given = std::getenv("VELMIRA_BENCH_PROJECT")) {
        folder = given;
    } else {
        char pattern[] = "/tmp/velmira-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        temporary = true;
        if (!writeLargeProject(folder)) {
            state.SkipWithError("cannot write the project");
            return;
        }
    }

    Workspace workspace;
    workspace.projectDir = folder.string();
    ImageCompiler compiler(workspace);
    for (auto _ : state) {
        auto status = compiler.compile();
        if (!status) {
            state.SkipWithError(status.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(compiler.bank2Length());
    }
    state.counters["frames"] = compiler.receivedCount() + compiler.sentCount();
    if (temporary)
        fs::remove_all(folder);
}
BENCHMARK(BM_CompileProject)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
