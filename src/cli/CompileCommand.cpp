#include "cli/Commands.h"
#include "core/base/Comon.h"
#include "core/compiler/Usavebincc.h"
#include "core/documents/ByteMap.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace velmira::cli {

int runCompile(Arguments args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1 || args[0].empty() || (args[0].size() > 1 && args[0].front() == '-')) {
        err << "velmira-cli: compile takes one argument, the project folder\n\n";
        return 2;
    }

    Workspace workspace;
    workspace.ProjectDir = std::string(args[0]);
    std::error_code error;
    if (!std::filesystem::is_directory(workspace.ProjectDir, error)) {
        err << "velmira-cli: " << workspace.ProjectDir << " is not a folder\n";
        return 1;
    }
    workspace.set_files();

    // A map whose rows no longer match its frames still compiles, but bytes may land in the wrong frame.
    for (const std::string& warning : projectMapRowCountWarnings(workspace.ProjectDir))
        err << "warning: " << warning << '\n';

    Usavebincc compiler(workspace);
    if (Status compiled = compiler.Compile_Project(); !compiled) {
        err << "velmira-cli: " << compiled.error().message << '\n';
        return 1;
    }
    if (Status written = compiler.Write_Images(); !written) {
        err << "velmira-cli: " << written.error().message << '\n';
        return 1;
    }

    out << workspace.ProjectDir << ": " << compiler.receivedCount() << " frames received, " << compiler.sentCount()
        << " frames sent; " << Bank1FileName << ' ' << compiler.Bank1Image().size() << " bytes, " << Bank2FileName
        << ' ' << compiler.Bank2Length() << " bytes\n";
    return 0;
}

} // namespace velmira::cli
