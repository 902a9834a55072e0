/*
 * Joins frame rows, byte maps and the signals file, and turns the result into tables and texts
 * about where signals lie in the images. readFrameSignals() loads the signals, reads the frames of
 * both sides and links the two through attachSignals(); the render functions walk the joined
 * frames. frameByteSignals() turns the same data round, from signals to the data bytes that carry
 * them, and the note and description functions work on that form. Frame rows count from 0 in the
 * code and from 1 in the texts.
 */
#include "core/exchange/SignalTable.h"

#include "core/base/ProjectFiles.h"
#include "core/base/TextToInt.h"
#include "core/documents/FrameDocuments.h"
#include "core/documents/XmlDocument.h"
#include "core/signals/SignalLayout.h"

#include <charconv>
#include <cstdio>

namespace velmira {

namespace {

std::string csvField(std::string_view text)
{
    // Only a comma, a quote or a line break forces quoting, and a quote inside is doubled: the
    // unit in" becomes "in""".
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
    // A page number wins over the multiplexor mark, so a signal with both shows its page. Page 0
    // gives "0", as the test asks whether a page exists and not whether it is nonzero.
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
    // Without a format or precision, to_chars() writes the fewest digits that read back exactly
    // and ignores the locale, so 0.1 stays "0.1" with a point. The longest double takes 24
    // characters, which the buffer holds.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string("0");
}

std::string imageBytesText(const Signal& signal, const ByteMapEntry& entry)
{
    std::string text;
    for (int byte : signalFrameBytes(signal)) {
        if (!text.empty())
            text += ';';
        // byte counts from 0 but inUse() takes 1 to 8. The test for byte < 8 comes first because
        // it guards both lookups that follow. With bytes 0 and 1 carrying a signal and only byte 0
        // mapped, to image byte 4, the text is "4;-".
        const bool mapped =
            byte < 8 && entry.inUse(byte + 1) && entry.positions[static_cast<std::size_t>(byte)] != NoImageByte;
        text += mapped ? std::to_string(entry.positions[static_cast<std::size_t>(byte)]) : "-";
    }
    return text;
}

namespace {

// The Type text of every record of a frame document, in record order; empty where a record has none.
Result<std::vector<std::string>> frameTypes(const std::string& framePath, const ProjectSide& side)
{
    std::vector<std::string> types;
    auto present = documentExists(framePath);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return types;
    auto document = loadDocument(framePath);
    if (!document)
        return std::unexpected(document.error());
    // A record without a Type still adds an entry, because the caller finds a type by row number
    // and a gap would shift those after it.
    for (XmlElement record : childElements(childElement(documentRoot(**document), side.frameList)))
        types.push_back(attributeText(record, TypeAttribute).value_or(std::string()));
    return types;
}

} // namespace

Result<ProjectSignals> readProjectFrames(const std::string& projectDir)
{
    ProjectSignals project;
    for (const ProjectSide* side : {&ReceivedSide, &SentSide}) {
        // The frames as the byte-map editors and the image compiler read them: every record, in order.
        const ByteMapPaths paths = byteMapPaths(projectDir, *side);
        auto state = openByteMap(paths, *side);
        if (!state)
            return std::unexpected(state.error());
        auto types = frameTypes(paths.frames, *side);
        if (!types)
            return std::unexpected(types.error());
        // Entry, identifier and type of a frame share one row number, so the loop stops at the
        // shorter of the two lists it indexes unchecked.
        for (std::size_t row = 0; row < state->entries.size() && row < state->lines.size(); ++row) {
            // The identifier and format the image compiler gives the device.
            const auto id = textToInt(state->lines[row]);
            // A skipped row leaves no trace in frames, but row keeps the table's count: if row 1
            // has no usable identifier, rows 0 and 2 follow each other. Code must therefore go by
            // FrameSignals::row, not by the index in frames.
            if (!id || *id < 0)
                continue;
            // A row beyond the list of types, as when the frame document is missing, counts as 11
            // bits.
            const bool extended = row < types->size() && (*types)[row] == FrameType29Bits;
            project.frames.push_back(
                {side, row, static_cast<std::uint32_t>(*id), extended, state->entries[row], nullptr});
        }
    }
    return project;
}

void attachSignals(ProjectSignals& project, std::optional<LoadedSignals> loaded)
{
    // The file must be in its final place before pointers into it are taken. Replacing signalFile
    // later without this function would leave the frames pointing at the old messages.
    project.signalFile = std::move(loaded);
    for (FrameSignals& frame : project.frames)
        frame.message = project.signalFile ? project.signalFile->database.find(frame.id, frame.extended) : nullptr;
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
        for (const Signal& signal : frame.message->signalList) {
            csv += std::string(frame.image->imageName) + "," + cobIdText(frame.id) + "," +
                   std::to_string(frame.row + 1) + "," + csvField(signal.name) + "," + muxText(signal) + "," +
                   std::to_string(signal.startBit) + "," + std::to_string(signal.length) + "," +
                   byteOrderName(signal.byteOrder) + "," + valueTypeName(signal.valueType) + "," +
                   shortestDecimal(signal.factor) + "," + shortestDecimal(signal.offset) + "," + csvField(signal.unit) +
                   "," + imageBytesText(signal, frame.entry) + "\n";
        }
    }
    return csv;
}

std::vector<ByteSignals> frameByteSignals(const ProjectSignals& project, const ProjectSide& image, std::size_t frames)
{
    std::vector<ByteSignals> signals(frames);
    for (const FrameSignals& frame : project.frames) {
        // Sides are told apart by address, so image must be ReceivedSide or SentSide itself; a
        // copy would match no frame. Rows past the caller's count are dropped, as they have no
        // slot in the result.
        if (frame.image != &image || !frame.message || frame.row >= frames)
            continue;
        for (const Signal& signal : frame.message->signalList) {
            // A signal is listed at each byte it touches: 16 Intel bits from bit 0 on appear at
            // bytes 0 and 1.
            for (int byte : signalFrameBytes(signal)) {
                if (byte < 8)
                    signals[frame.row][static_cast<std::size_t>(byte)].push_back(
                        {signal.name, signal.startBit, signal.length, signal.byteOrder});
            }
        }
    }
    return signals;
}

std::vector<ByteSignals> readFrameByteSignals(const std::string& projectDir, const ProjectSide& image,
                                              std::size_t frames)
{
    auto project = readFrameSignals(projectDir);
    // The list keeps its full length on an error, so callers can index it by frame row either way.
    if (!project)
        return std::vector<ByteSignals>(frames);
    return frameByteSignals(*project, image, frames);
}

namespace {

std::string joinedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

std::string signalNamesText(const std::vector<CarriedSignal>& carried)
{
    std::string text;
    for (const CarriedSignal& signal : carried)
        text += (text.empty() ? "" : ", ") + signal.name;
    return text;
}

std::string signalBitsText(const std::vector<CarriedSignal>& carried)
{
    std::string text;
    for (const CarriedSignal& signal : carried)
        text += (text.empty() ? "" : "\n") + signal.name + ": start bit " + std::to_string(signal.startBit) + ", " +
                std::to_string(signal.length) + (signal.length == 1 ? " bit, " : " bits, ") +
                byteOrderName(signal.byteOrder);
    return text;
}

FrameNotes frameSignalNotes(const std::vector<ByteSignals>& byteSignals)
{
    FrameNotes notes;
    notes.reserve(byteSignals.size());
    for (const ByteSignals& frame : byteSignals) {
        std::vector<std::string> names;
        for (const auto& onByte : frame) {
            for (const CarriedSignal& signal : onByte) {
                // A signal over several bytes would turn up once per byte, so a name already
                // collected is skipped. The names come in the order of the first data byte that
                // carries them.
                if (std::ranges::find(names, signal.name) == names.end())
                    names.push_back(signal.name);
            }
        }
        notes.push_back(joinedNames(names));
    }
    return notes;
}

std::string byteDescriptionWithSignals(const ImageByte& byte, const std::vector<ByteSignals>& byteSignals)
{
    std::string text = byteDescription(byte);
    for (const ImageByteOwner& owner : byte.owners) {
        // The owners come from the map and the signals from the caller, so row and byte are
        // checked before they serve as indexes; data byte 1 sits at index 0.
        if (owner.frame >= byteSignals.size() || owner.frameByte < 1 || owner.frameByte > 8)
            continue;
        const auto& carried = byteSignals[owner.frame][static_cast<std::size_t>(owner.frameByte - 1)];
        if (!carried.empty())
            text += "\nSignals of row " + std::to_string(owner.frame + 1) + " byte " + std::to_string(owner.frameByte) +
                    ": " + signalNamesText(carried);
    }
    return text;
}

std::string renderSignalList(const ProjectSignals& project)
{
    std::string text;
    for (const FrameSignals& frame : project.frames) {
        text += std::string(frame.image->imageName) + " row " + std::to_string(frame.row + 1) + " " +
                cobIdText(frame.id) + (frame.extended ? " (29 bits)" : " (11 bits)");
        if (!frame.message) {
            text += ": no message in " + std::string(SignalFileName) + "\n";
            continue;
        }
        text += ": message " + frame.message->name + ", " + std::to_string(frame.message->signalList.size()) +
                " signal(s)\n";
        for (const Signal& signal : frame.message->signalList) {
            const std::string mux = muxText(signal);
            // M marks the signal that selects the page, and a number becomes "page 3"; other
            // signals get no brackets.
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
