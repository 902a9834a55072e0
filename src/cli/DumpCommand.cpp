#include "cli/Commands.h"

#include <ostream>

namespace velmira::cli {

int runDump(Arguments, std::ostream&, std::ostream& err)
{
    err << "velmira-cli: dump is not available yet\n";
    return 1;
}

} // namespace velmira::cli
