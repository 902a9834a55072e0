// velmira-cli: the headless front end over the core library.

#include "cli/Commands.h"
#include "core/base/MessageText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::string_view Usage = R"(Usage: velmira-cli COMMAND [OPTIONS] ARGUMENT...

Commands:
  compile [--force] PROJECT_DIR
                           compile the project's documents and write
                           PROJECT_DIR/bin/bank1.bin and bank2.bin; a folder
                           holding none of the documents is refused unless
                           --force is given
  check PROJECT_DIR        validate every document of the project as its
                           editor does when OK is pressed; writes nothing
  dump [--json] FILE       decode a bank1.bin or bank2.bin image
  map PROJECT_DIR [--auto [--align]] [--csv FILE] [--svg FILE]
                           show which frame bytes fill the input image and
                           read the output image; exit 1 on a collision or a
                           byte beyond the image size. --auto gives every
                           unmapped frame byte the lowest free image byte and
                           saves both maps; with --align each frame's bytes
                           go together, its 16-bit signals on even and 32-
                           and 64-bit ones on 4-byte image bytes; --csv
                           writes the table, --svg the picture (FILE - is
                           stdout)
  import PROJECT_DIR FILE --received|--sent [--node NAME]
         [--source-address ADDRESS]
                           append the frames of a DBC file, a candump -l log
                           or a CSV of a frame table to the received or sent
                           frames, with a byte-map row of none each, and keep
                           a DBC file's signals in signals.dbc; --node keeps a
                           DBC node's sent or received messages;
                           --source-address sets a J1939 file's source address
  export-tags PROJECT_DIR --format csv|rockwell-csv|l5x|plcopen
              [--module NAME] [-o FILE]
                           write one PLC tag per byte of both EtherNet/IP
                           images (module CanGw unless named) to FILE, or to
                           stdout without -o or with -o -
  export-plc PROJECT_DIR --format l5x|plcopen [--module NAME] [-o FILE]
                           write a typed structure per message with signals,
                           the Structured Text that decodes the input image
                           into them and encodes them into the output image,
                           and the module's connection sheet (module CanGw
                           unless named) to FILE, or to stdout
  signals PROJECT_DIR [--csv FILE]
                           list every signal of every frame with the image
                           bytes that hold it, from the project's signals.dbc;
                           --csv writes the table (- for stdout)
  report PROJECT_DIR -o FILE.html|FILE.pdf
                           write the commissioning report: the settings, the
                           PLC module's connection, the frames with their byte
                           maps and signals, the image map, the check's
                           findings and the size and SHA-256 of the images in
                           bin; one HTML file or a PDF, by FILE's suffix

  diff [--images] [--json] A B
                           what changes on the device from A to B, each a
                           project or an image folder (bank1.bin and
                           bank2.bin, or a bin folder holding them): settings,
                           parameter block, frames added, removed, changed or
                           moved, mapping and image byte owners; --images
                           also compiles projects into a temporary folder and
                           compares the images byte by byte; --json for
                           scripts. Exit 0 when nothing changes on the
                           device, 1 when something does, 2 on an error

  simulate PROJECT_DIR --log FILE [--outputs FILE] [--image-csv FILE]
           [--events FILE] [--sent-log FILE] [--signals-csv FILE]
           [--compile]
                           run a candump -l log through bin/bank1.bin and
                           bank2.bin as they describe the device:
                           --image-csv the input image over time, --events
                           time-outs, DLC changes and unknown identifiers,
                           --sent-log the frames sent for the output image
                           --outputs gives, --signals-csv the decoded
                           signals (FILE - is stdout); images missing or
                           older than a document are refused unless
                           --compile compiles first

Options:
  -h, --help               show this help and exit
  --version                show the version and exit

Exit status: 0 success, 1 failure, 2 usage error.
)";

// Writes everything to the stream; false when it could not be written.
bool writeAll(std::FILE* stream, std::string_view text)
{
    // With an item size of 1, fwrite returns a count of bytes, so a short write shows as a smaller
    // number; empty text compares 0 with 0 and succeeds.
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// What the command reported, with control characters made visible (a value
// of a document must not retitle or clear the terminal); the data files a
// command writes to stdout went there byte for byte already. Standard output
// is checked to the end: output that cannot be written is a failure, never a
// success.
int finish(int status, const std::string& out, const std::string& err)
{
    writeAll(stderr, velmira::printableMessage(err));
    std::fflush(stderr);
    // A successful call need not clear errno, so a value left by the command or by the stderr
    // output would otherwise be reported as the reason for a failure here.
    errno = 0;
    // stdout may be buffered, so a full disk can show up only at the flush; the flush is skipped
    // when the write already fell short.
    const bool written = writeAll(stdout, velmira::printableMessage(out)) && std::fflush(stdout) == 0;
    // The stream's error flag is sticky, so this also catches a failed write the command made
    // straight to stdout earlier. errno may still be 0 then, and the message falls back to "write
    // error".
    if (!written || std::ferror(stdout)) {
        const int error = errno;
        std::fprintf(stderr, "velmira-cli: cannot write output: %s\n", error ? std::strerror(error) : "write error");
        // Replaces the command's own status, even 0 or 2.
        return 1;
    }
    return status;
}

int run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << Usage;
        return 2;
    }
    const std::string_view command = args.front();
    if (command == "-h" || command == "--help" || command == "help") {
        out << Usage;
        return 0;
    }
    if (command == "--version") {
        out << "velmira-cli " << VELMIRA_VERSION << '\n';
        return 0;
    }

    velmira::cli::Arguments rest(args.data() + 1, args.size() - 1);
    int status = 2;
    if (command == "compile")
        status = velmira::cli::runCompile(rest, out, err);
    else if (command == "dump")
        status = velmira::cli::runDump(rest, out, err);
    else if (command == "check")
        status = velmira::cli::runCheck(rest, out, err);
    else if (command == "map")
        status = velmira::cli::runMap(rest, out, err);
    else if (command == "import")
        status = velmira::cli::runImport(rest, out, err);
    else if (command == "export-tags")
        status = velmira::cli::runExportTags(rest, out, err);
    else if (command == "export-plc")
        status = velmira::cli::runExportPlc(rest, out, err);
    else if (command == "signals")
        status = velmira::cli::runSignals(rest, out, err);
    else if (command == "report")
        status = velmira::cli::runReport(rest, out, err);
    else if (command == "diff")
        return velmira::cli::runDiff(rest, out, err); // its 2 is also an unreadable folder: no full usage
    else if (command == "simulate")
        status = velmira::cli::runSimulate(rest, out, err);
    else
        err << "velmira-cli: unknown command '" << command << "'\n\n";

    if (status == 2)
        err << Usage;
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name in argv[0] is skipped, so a bare call gives an empty list. The views point
    // into argv, which lasts as long as the program.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Both streams live outside the try block, so text gathered before an allocation failed is
    // still there for finish().
    std::ostringstream out;
    std::ostringstream err;
    int status = 1;
    bool outOfMemory = false;
    try {
        status = run(args, out, err);
    } catch (const std::bad_alloc&) {
        // What the command held is released by now, so the report can be written.
        outOfMemory = true;
    }
    // This runs after an allocation failure too, so the partial report comes out before the
    // out-of-memory line.
    const int finished = finish(status, out.str(), err.str());
    if (outOfMemory) {
        std::fputs("velmira-cli: out of memory\n", stderr);
        return 1;
    }
    return finished;
}
