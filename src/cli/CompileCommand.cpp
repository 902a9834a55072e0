#include "cli/Commands.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/XmlDocument.h"
#include "core/exchange/NetworkCheck.h"
#include "core/imagemap/ImageSizes.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace velmira::cli {

namespace {

std::string frames(std::int32_t count)
{
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

} // namespace

int runCompile(Arguments args, std::ostream& out, std::ostream& err)
{
    bool force = false;
    std::optional<std::string_view> folder;
    for (std::string_view arg : args) {
        if (arg == "--force" && !force)
            force = true;
        else if (!folder && !arg.empty() && !(arg.size() > 1 && arg.front() == '-'))
            folder = arg;
        else
            folder = std::string_view();
    }
    if (!folder || folder->empty()) {
        err << "velmira-cli: compile takes one argument, the project folder, and an optional --force\n\n";
        return 2;
    }

    Workspace workspace;
    workspace.projectDir = std::string(*folder);
    std::error_code error;
    if (!std::filesystem::is_directory(workspace.projectDir, error)) {
        err << "velmira-cli: " << workspace.projectDir << " is not a folder\n";
        return 1;
    }
    // A folder such as / would have its images written into whatever its bin leads to.
    if (!force && !holdsProject(workspace.projectDir)) {
        err << "velmira-cli: " << workspace.projectDir
            << " holds none of the project documents; give --force to compile it anyway\n";
        return 1;
    }
    workspace.setDocumentPaths();
    // The compiler and the check below read the same documents.
    const DocumentReuse readOnce;

    ImageCompiler compiler(workspace);
    if (Status built = compiler.compileAndWrite(); !built) {
        err << "velmira-cli: " << built.error().message() << '\n';
        return 1;
    }

    if (auto missing = imageSizesMissing(workspace.projectDir); missing && *missing)
        err << "warning: " << MissingImageSizesMessage << '\n';
    // The device gets what an editor would refuse or shows otherwise; say so without stopping.
    for (const std::string& finding : compileFindings(workspace.projectDir))
        err << "warning: " << finding << '\n';
    out << workspace.projectDir << ": " << frames(compiler.receivedCount()) << " received, "
        << frames(compiler.sentCount()) << " sent; " << Bank1FileName << ' ' << compiler.bank1Image().size()
        << " bytes, " << Bank2FileName << ' ' << compiler.bank2Length() << " bytes\n";
    return 0;
}

} // namespace velmira::cli
