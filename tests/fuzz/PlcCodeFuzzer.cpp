// The PLC code generator over a fuzzed signals.dbc.
//
// Input: the signals file's text, then (after a separator line) optional
// placement bytes, then optional layouts of 6 bytes each: a start bit
// anywhere (32 bits, little-endian), a length up to 64 and a byte order.
// The file is read as the project reads it; its signals then go two ways:
//  - into a fixed example project, exported in full as L5X and PLCopen XML,
//    whose text must parse as XML;
//  - into one frame per message, with the side, data length, image bytes and
//    image sizes the placement bytes give, from which both dialects generate
//    both routines: their numbers finite, no division by 0, every placed bit
//    inside its image.
// Every signal and every layout also passes the layout helpers, whose bit
// runs must cover the signal's length exactly, one bit after another, within
// the eight data bytes.
#include "FuzzSupport.h"
#include "core/exchange/SignalFile.h"
#include "core/plc/PlcExport.h"
#include "core/signals/SignalLayout.h"

#include <cctype>
#include <pugixml.hpp>

namespace {

using velmira::fuzz::require;
namespace fs = std::filesystem;

// Machine1 with the signals file replaced; copied once.
const std::string& exampleProject()
{
    static const std::string folder = [] {
        const fs::path project = velmira::fuzz::ScratchFolder::instance().path() / "Machine1";
        fs::create_directories(project);
        for (const char* name :
             {"Receive_Frame.xml", "Receive_Info.xml", "Send_Frame.xml", "Send_Info.xml", "pargen.xml"})
            fs::copy_file(fs::path(VELMIRA_SOURCE_DIR) / "examples/Machine1" / name, project / name);
        return project.string();
    }();
    return folder;
}

void checkLayout(const velmira::Signal& signal)
{
    const auto runs = velmira::signalBitRuns(signal);
    const auto bytes = velmira::signalFrameBytes(signal);
    (void)velmira::alignmentWish(signal);
    if (runs.empty())
        return;
    int next = 0;
    std::vector<int> runBytes;
    for (const velmira::BitRun& run : runs) {
        require(run.rawBit == next, "bit runs follow one another", signal.name);
        require(run.length >= 1 && run.firstBit >= 0 && run.firstBit + run.length <= 8,
                "a bit run lies within its byte", signal.name);
        require(run.frameByte >= 0 && run.frameByte < 8, "a bit run lies in the data bytes", signal.name);
        require(run.rawBit / 32 == (run.rawBit + run.length - 1) / 32, "a bit run never crosses raw bit 32",
                signal.name);
        next += run.length;
        if (std::ranges::find(runBytes, run.frameByte) == runBytes.end())
            runBytes.push_back(run.frameByte);
    }
    require(next == signal.length, "the bit runs cover the signal's length", signal.name);
    std::ranges::sort(runBytes);
    require(runBytes == bytes, "the runs and the frame bytes name the same bytes", signal.name);
}

void requireXml(const std::string& text, const char* what)
{
    pugi::xml_document document;
    const auto parsed = document.load_buffer(text.data(), text.size());
    require(parsed, what, parsed.description());
}

// Placement bytes, read one after another; zeros once they run out.
struct Bytes
{
    std::string_view rest;
    std::uint8_t next()
    {
        if (rest.empty())
            return 0;
        const auto byte = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return byte;
    }
};

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether `line` holds `literal` as a whole number, not as part of a longer
// one or of a name (a tag "Infeed" is no infinity, "/ 0.001" no division by 0).
bool holdsLiteral(std::string_view line, std::string_view literal)
{
    for (std::size_t at = line.find(literal); at != std::string_view::npos; at = line.find(literal, at + 1)) {
        const std::size_t end = at + literal.size();
        const bool starts = at == 0 || !isNameChar(line[at - 1]) || !isNameChar(literal.front());
        const bool ends =
            end == line.size() || !(std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == 'E');
        if (starts && ends)
            return true;
    }
    return false;
}

// The routines scale by finite numbers and never divide by 0.
void generateAll(const velmira::SignalCode& code, const std::string& module)
{
    for (const velmira::ProjectSide* side : velmira::ProjectSides) {
        for (const std::string& line : velmira::signalRoutine(code, *side, module)) {
            if (line.find("(*") != std::string::npos)
                continue;
            require(!holdsLiteral(line, "inf.0") && !holdsLiteral(line, "nan.0"), "a routine's numbers are finite",
                    line);
            require(!holdsLiteral(line, "/ 0.0") && !holdsLiteral(line, "/ (-0.0"), "a routine never divides by 0",
                    line);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data, size), 3);
    for (Bytes layouts{parts[2].bytes}; layouts.rest.size() >= 6;) {
        velmira::Signal signal;
        std::uint32_t start = 0;
        for (int shift = 0; shift < 32; shift += 8)
            start |= std::uint32_t(layouts.next()) << shift;
        signal.startBit = static_cast<std::int32_t>(start);
        signal.length = layouts.next() % 66 - 1;
        signal.byteOrder = layouts.next() & 1 ? velmira::ByteOrder::Motorola : velmira::ByteOrder::Intel;
        signal.name = "layout";
        checkLayout(signal);
        velmira::ByteMapEntry entry;
        entry.dimension = 8;
        (void)velmira::imageBytesText(signal, entry);
    }
    auto loaded = velmira::readSignalText(parts[0].bytes, "signals.dbc");
    if (!loaded)
        return 0;
    for (const velmira::SignalMessage& message : loaded->database.messages)
        for (const velmira::Signal& signal : message.signalList)
            checkLayout(signal);

    // The whole export of the example project.
    const std::string& project = exampleProject();
    velmira::fuzz::ScratchFolder::instance().place("Machine1/signals.dbc", parts[0]);
    for (const velmira::PlcFormatInfo& format : velmira::PlcFormats) {
        auto exported = velmira::buildPlcExport(project, format.format, "Converter");
        if (!exported)
            continue;
        requireXml(velmira::renderPlcExport(*exported, format.format, "2027-01-04T12:00:00Z"),
                   "the export is well-formed XML");
    }

    // One frame per message, placed by the fuzz bytes.
    Bytes placement{parts[1].present ? parts[1].bytes : std::string_view()};
    velmira::ProjectSignals frames;
    const std::size_t inputSize = 4u * placement.next();
    const std::size_t outputSize = 4u * placement.next();
    std::size_t rows[2] = {0, 0};
    for (const velmira::SignalMessage& message : loaded->database.messages) {
        velmira::FrameSignals frame;
        const std::uint8_t shape = placement.next();
        const bool sent = shape & 1;
        frame.image = velmira::ProjectSides[sent ? 1 : 0];
        frame.row = rows[sent ? 1 : 0]++;
        frame.id = message.id;
        frame.extended = message.extended;
        frame.entry.dimension = static_cast<std::uint8_t>(parts[1].present ? (shape >> 1) % 9 : 8);
        for (std::size_t n = 0; n < 8; ++n) {
            const std::uint8_t byte = placement.next();
            frame.entry.positions[n] = !parts[1].present ? static_cast<std::uint16_t>(8 * frame.row + n)
                                       : byte == 0xFF    ? velmira::NoImageByte
                                                         : byte;
        }
        frames.frames.push_back(frame);
    }
    velmira::attachSignals(frames, std::move(*loaded));
    for (const velmira::PlcFormatInfo& format : velmira::PlcFormats) {
        const velmira::SignalCode code = velmira::buildSignalCode(
            frames, format.dialect, parts[1].present ? inputSize : 512, parts[1].present ? outputSize : 512);
        for (const velmira::PlcInstance& instance : code.instances) {
            require(instance.structure < code.structures.size(), "an instance has its structure");
            for (const velmira::PlacedSignal& placed : instance.placed) {
                require(placed.member < code.structures[instance.structure].members.size(),
                        "a placed signal has its member");
                const std::size_t imageSize = instance.side->isSent() ? code.outputSize : code.inputSize;
                for (const velmira::BitRun& run : placed.runs)
                    require(static_cast<std::size_t>(run.imageByte) < imageSize, "a placed bit lies in its image");
            }
        }
        generateAll(code, "Converter");
        velmira::PlcExport exported;
        exported.projectName = "Fuzz";
        exported.module = "Converter";
        exported.code = code;
        requireXml(velmira::renderPlcExport(exported, format.format, "2027-01-04T12:00:00Z"),
                   "the export of any placement is well-formed XML");
    }
    return 0;
}
