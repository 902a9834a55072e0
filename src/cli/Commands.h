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
int runSignals(Arguments args, std::ostream& out, std::ostream& err);
int runSimulate(Arguments args, std::ostream& out, std::ostream& err);

} // namespace velmira::cli
