#include "cli/Commands.h"

#include <ostream>

namespace velmira::cli {

int runCompile(Arguments, std::ostream&, std::ostream& err)
{
    err << "velmira-cli: compile is not available yet\n";
    return 1;
}

} // namespace velmira::cli
