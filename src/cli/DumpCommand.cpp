#include "cli/Commands.h"
#include "core/base/AtomicFile.h"
#include "core/base/InputFile.h"
#include "core/base/MessageText.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageDump.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmira::cli {

int runDump(Arguments args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::optional<std::string> path;
    for (std::string_view arg : args) {
        if (arg == "--json" && !json) {
            json = true;
        } else if (!path && !arg.empty() && arg.front() != '-') {
            path = std::string(arg);
        } else {
            err << "velmira-cli: dump takes an optional --json and one image file\n\n";
            return 2;
        }
    }
    if (!path) {
        err << "velmira-cli: dump needs an image file\n\n";
        return 2;
    }

    const std::filesystem::path image(*path);
    const std::string name = image.filename().string();
    if (name == Bank1FileName || name == Bank2FileName) {
        auto interrupted = interruptedSavePending(image.parent_path() / Bank1FileName);
        if (!interrupted || *interrupted) {
            err << "velmira-cli: " << name << ": "
                << (interrupted ? std::string(InterruptedImagesMessage) : interrupted.error().message()) << '\n';
            return 1;
        }
    }

    auto present = inputExists(*path);
    if (present && !*present) {
        err << "velmira-cli: cannot read " << *path << '\n';
        return 1;
    }
    auto file = present ? InputFile::open(*path) : Result<InputFile>(std::unexpected(present.error()));
    if (!file) {
        err << "velmira-cli: " << file.error().message() << '\n';
        return 1;
    }
    auto kind = imageKindOf(name, file->size());
    if (!kind) {
        err << "velmira-cli: " << kind.error() << '\n';
        return 1;
    }
    std::vector<std::uint8_t> bytes(file->size());
    if (auto read = file->read({reinterpret_cast<char*>(bytes.data()), bytes.size()}); !read) {
        err << "velmira-cli: " << read.error().message() << '\n';
        return 1;
    }

    const ImageDescription description = describeImage(name, *kind, bytes, json ? DumpFormat::Json : DumpFormat::Text);
    out << description.listing;
    if (description.problem) {
        err << "velmira-cli: " << *description.problem << '\n';
        return 1;
    }
    return 0;
}

} // namespace velmira::cli
