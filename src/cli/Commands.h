// The subcommands of velmira-cli. Each returns the process exit status:
// 0 success, 1 a failure reported on stderr, 2 a usage error.
#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace velmira::cli {

using Arguments = std::span<const std::string_view>;

int runCompile(Arguments args, std::ostream& out, std::ostream& err);
int runDump(Arguments args, std::ostream& out, std::ostream& err);
int runCheck(Arguments args, std::ostream& out, std::ostream& err);
int runMap(Arguments args, std::ostream& out, std::ostream& err);
int runImport(Arguments args, std::ostream& out, std::ostream& err);
int runExportTags(Arguments args, std::ostream& out, std::ostream& err);
int runExportPlc(Arguments args, std::ostream& out, std::ostream& err);
int runSignals(Arguments args, std::ostream& out, std::ostream& err);
int runReport(Arguments args, std::ostream& out, std::ostream& err);
// 0 nothing changes on the device, 1 something does, 2 a usage error or a
// folder that cannot be read; prints its own usage.
int runDiff(Arguments args, std::ostream& out, std::ostream& err);
int runSimulate(Arguments args, std::ostream& out, std::ostream& err);

} // namespace velmira::cli
