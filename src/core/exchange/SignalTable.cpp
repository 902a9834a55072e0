#include "core/exchange/SignalTable.h"

#include "core/base/ProjectFiles.h"
#include "core/exchange/FrameImport.h"
#include "core/signals/SignalLayout.h"

#include <charconv>
#include <cstdio>

namespace velmira {

namespace {

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string muxText(const Signal& signal)
{
    if (signal.multiplexPage)
        return std::to_string(*signal.multiplexPage);
    return signal.multiplexor ? "M" : "";
}

} // namespace

std::string cobIdText(std::uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", id);
    return text;
}

std::string shortestDecimal(double value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string("0");
}

std::string imageBytesText(const Signal& signal, const ByteMapEntry& entry)
{
    std::string text;
    for (int byte : signalFrameBytes(signal)) {
        if (!text.empty())
            text += ';';
        const bool mapped =
            byte < 8 && entry.inUse(byte + 1) && entry.positions[static_cast<std::size_t>(byte)] != NoImageByte;
        text += mapped ? std::to_string(entry.positions[static_cast<std::size_t>(byte)]) : "-";
    }
    return text;
}

Result<ProjectSignals> readProjectFrames(const std::string& projectDir)
{
    ProjectSignals project;
    for (const ImageSide* side : {&InputImage, &OutputImage}) {
        const FrameTableSide& tableSide = side == &InputImage ? ReceiveFrameTable : SendFrameTable;
        auto loaded = loadFrameTable(joinPath(projectDir, tableSide.fileName), tableSide);
        if (!loaded)
            return std::unexpected(loaded.error());
        auto state = openByteMap(imagePaths(projectDir, *side), *side->maps);
        if (!state)
            return std::unexpected(state.error());
        const std::size_t rows = std::min(loaded->table.frameRowCount(), state->entries.size());
        for (std::size_t row = 0; row < rows; ++row) {
            auto key = frameKey(loaded->table, row);
            if (!key)
                continue;
            project.frames.push_back({side, row, key->first, key->second, state->entries[row], nullptr});
        }
    }
    return project;
}

void attachSignals(ProjectSignals& project, std::optional<LoadedSignals> signals)
{
    project.signals = std::move(signals);
    for (FrameSignals& frame : project.frames)
        frame.message = project.signals ? project.signals->database.find(frame.id, frame.extended) : nullptr;
}

Result<ProjectSignals> readFrameSignals(const std::string& projectDir)
{
    auto signals = loadProjectSignals(projectDir);
    if (!signals)
        return std::unexpected(signals.error());
    auto project = readProjectFrames(projectDir);
    if (!project)
        return std::unexpected(project.error());
    attachSignals(*project, std::move(*signals));
    return project;
}

std::string renderSignalCsv(const ProjectSignals& project)
{
    std::string csv = "image,cob_id,frame,signal,mux,start_bit,length,byte_order,type,factor,offset,unit,image_bytes\n";
    for (const FrameSignals& frame : project.frames) {
        if (!frame.message)
            continue;
        for (const Signal& signal : frame.message->signals) {
            csv += std::string(frame.image->name) + "," + cobIdText(frame.id) + "," + std::to_string(frame.row + 1) +
                   "," + csvField(signal.name) + "," + muxText(signal) + "," + std::to_string(signal.startBit) + "," +
                   std::to_string(signal.length) + "," + byteOrderName(signal.byteOrder) + "," +
                   valueTypeName(signal.valueType) + "," + shortestDecimal(signal.factor) + "," +
                   shortestDecimal(signal.offset) + "," + csvField(signal.unit) + "," +
                   imageBytesText(signal, frame.entry) + "\n";
        }
    }
    return csv;
}

std::string renderSignalList(const ProjectSignals& project)
{
    std::string text;
    for (const FrameSignals& frame : project.frames) {
        text += std::string(frame.image->name) + " row " + std::to_string(frame.row + 1) + " " + cobIdText(frame.id) +
                (frame.extended ? " (29 bits)" : " (11 bits)");
        if (!frame.message) {
            text += ": no message in " + std::string(SignalFileName) + "\n";
            continue;
        }
        text +=
            ": message " + frame.message->name + ", " + std::to_string(frame.message->signals.size()) + " signal(s)\n";
        for (const Signal& signal : frame.message->signals) {
            const std::string mux = muxText(signal);
            text += "  " + signal.name + (mux.empty() ? "" : " [" + (mux == "M" ? mux : "page " + mux) + "]") + ": " +
                    std::to_string(signal.startBit) + "|" + std::to_string(signal.length) + " " +
                    byteOrderName(signal.byteOrder) + " " + valueTypeName(signal.valueType) + ", factor " +
                    shortestDecimal(signal.factor) + ", offset " + shortestDecimal(signal.offset) +
                    (signal.unit.empty() ? "" : " " + signal.unit) + "; image bytes " +
                    imageBytesText(signal, frame.entry) + "\n";
        }
    }
    return text;
}

} // namespace velmira
