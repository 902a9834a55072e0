#include "cli/Commands.h"

#include <ostream>

namespace velmira::cli {

int runCheck(Arguments, std::ostream&, std::ostream& err)
{
    err << "velmira-cli: check is not available yet\n";
    return 1;
}

} // namespace velmira::cli
