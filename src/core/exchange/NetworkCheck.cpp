/*
 * Compares a project's CAN frames with its signals file, its compiled bit rate and its image maps,
 * and turns each mismatch into a CheckLine. checkNetwork() loads the signals and frames, joins
 * them with attachSignals() and then runs its checks on the joined project; a source that cannot
 * be read drops the checks that need it rather than raising an error. checkProjectAndNetwork()
 * puts these lines after those of checkProject(), and compileFindings() reduces the combined list
 * to plain text. No state is kept between calls, so every call reads the project's files again.
 */
#include "core/exchange/NetworkCheck.h"

#include "core/base/ProjectFiles.h"
#include "core/documents/CommunicationSettings.h"
#include "core/exchange/SignalTable.h"
#include "core/imagemap/ImageMap.h"
#include "core/imagemap/ImageMapExport.h"
#include "core/signals/SignalLayout.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace velmira {

namespace {

// Whole kilobits print without a fraction, others with one rounded decimal: 500000 gives "500
// kbit/s" and 83333 gives "83.3 kbit/s".
std::string kbits(std::uint32_t bitRate)
{
    char text[32];
    if (bitRate % 1000 == 0)
        std::snprintf(text, sizeof text, "%u kbit/s", bitRate / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f kbit/s", bitRate / 1000.0);
    return text;
}

// Rows are stored from 0 and shown from 1, so frame.row 4 reads "row 5".
std::string frameLabel(const FrameSignals& frame)
{
    return std::string(!frame.image->isSent() ? "received" : "sent") + " row " + std::to_string(frame.row + 1) +
           " Cob_Id " + cobIdText(frame.id);
}

std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Every finding of checkNetwork() is built here, so they all carry the same two flags.
CheckLine warning(std::string_view file, std::string text)
{
    return {std::string(file), std::move(text), false, true};
}

// The message's data length, signals beyond the frame's bytes, and data bytes that carry a signal but no image byte.
void checkFrameSignals(const FrameSignals& frame, std::vector<CheckLine>& lines)
{
    // The caller must have tested frame.message, which is dereferenced here without a check.
    const SignalMessage& message = *frame.message;
    const int dimension = frame.entry.dimension;
    if (message.dlc != dimension)
        lines.push_back(warning(
            SignalFileName, frameLabel(frame) + ": message " + message.name + " has " + std::to_string(message.dlc) +
                                " data bytes, but the frame's Dimension is " + std::to_string(dimension)));
    std::map<int, std::vector<std::string>> unmapped; // data byte (1-based) -> signals
    for (const Signal& signal : message.signalList) {
        const std::vector<int> bytes = signalFrameBytes(signal);
        // Byte numbers count from 0 and back() is taken as the highest, so this relies on
        // signalFrameBytes() returning them in ascending order. With a Dimension of 4, a signal in
        // bytes 3 and 4 has back() 4 and is reported as needing 5 data bytes.
        if (!bytes.empty() && bytes.back() >= dimension)
            lines.push_back(warning(SignalFileName, frameLabel(frame) + ": signal " + signal.name + " needs " +
                                                        std::to_string(bytes.back() + 1) +
                                                        " data bytes, beyond the frame's " +
                                                        std::to_string(dimension)));
        for (int byte : bytes) {
            // Bytes past the Dimension were reported above and are not repeated here. The limit of
            // 8 keeps the index within the eight data bytes of an entry, whatever the Dimension
            // says.
            if (byte < dimension && byte < 8 && frame.entry.positions[static_cast<std::size_t>(byte)] == NoImageByte)
                unmapped[byte + 1].push_back(signal.name);
        }
    }
    if (unmapped.empty())
        return;
    std::vector<std::string> bytes;
    std::vector<std::string> names;
    // The map iterates by key, so the data bytes are listed in ascending order. A signal that
    // spans several unmapped bytes stands under each of them, and the search below names it once.
    for (const auto& [byte, signals] : unmapped) {
        bytes.push_back(std::to_string(byte));
        for (const std::string& name : signals) {
            if (std::ranges::find(names, name) == names.end())
                names.push_back(name);
        }
    }
    lines.push_back(
        warning(SignalFileName, frameLabel(frame) + ": data byte" + (bytes.size() == 1 ? " " : "s ") + listed(bytes) +
                                    (bytes.size() == 1 ? " carries signal" : " carry signal") +
                                    (names.size() == 1 ? " " : "s ") + listed(names) + " but no image byte"));
}

} // namespace

std::vector<CheckLine> checkNetwork(const std::string& projectDir)
{
    std::vector<CheckLine> lines;
    // A signals file that fails to load becomes a warning instead of ending the check; a project
    // without one holds an empty optional, which is no failure.
    auto signals = loadProjectSignals(projectDir);
    if (!signals)
        lines.push_back(warning(SignalFileName, signals.error().messageUnder(SignalFileName)));
    auto project = readProjectFrames(projectDir);
    // Nothing below can run without the frames, so only a warning about the signals file, if there
    // was one, is returned.
    if (!project)
        return lines;
    // After a failed load the frames are joined with no signals, so the duplicate, mapping and
    // poll byte checks still run. The signals are moved out, so they must be read through the
    // project from here on.
    attachSignals(*project, signals ? std::move(*signals) : std::nullopt);

    if (project->signalFile) {
        for (const std::string& text : project->signalFile->warnings)
            lines.push_back(warning(SignalFileName, text));
        for (const FrameSignals& frame : project->frames) {
            if (frame.message)
                checkFrameSignals(frame, lines);
        }
        const std::uint32_t baudRate = project->signalFile->database.baudRate;
        auto bitRate = readCompiledCanBitRate(joinPath(projectDir, CommunicationFileName));
        // The rates are compared only when both are known: a baudRate of 0 or an unreadable
        // compiled rate skips the check.
        if (baudRate != 0 && bitRate && *bitRate != baudRate)
            lines.push_back(warning(SignalFileName, "the DBC's Baudrate is " + kbits(baudRate) +
                                                        ", but the project's CAN bit rate is " + kbits(*bitRate)));
    }

    // The key includes the format, so 0x181 with 11 bits and 0x181 with 29 bits do not clash.
    // emplace() keeps the first received row of an identifier, and that is the row the warning
    // names.
    std::map<std::pair<std::uint32_t, bool>, const FrameSignals*> received;
    for (const FrameSignals& frame : project->frames) {
        if (!frame.image->isSent()) {
            received.emplace(std::pair{frame.id, frame.extended}, &frame);
            continue;
        }
        // A sent frame is matched only against received frames already passed in this loop, so the
        // check depends on received frames standing first in project->frames.
        if (auto same = received.find({frame.id, frame.extended}); same != received.end())
            lines.push_back(warning(SendFrameFileName, "row " + std::to_string(frame.row + 1) + " Cob_Id " +
                                                           cobIdText(frame.id) +
                                                           (frame.extended ? " (29 bits)" : " (11 bits)") +
                                                           " is also received (" + std::string(ReceiveFrameFileName) +
                                                           " row " + std::to_string(same->second->row + 1) +
                                                           "): two transmitters of one identifier collide on the bus"));
    }
    for (const FrameSignals& frame : project->frames) {
        // A frame with a Dimension of 0 has no data bytes, so there is nothing to map.
        if (!frame.image->isSent() || frame.entry.dimension == 0)
            continue;
        bool mapped = false;
        // One byte that is both in use and mapped is enough. inUse() counts from 1 and positions
        // from 0, so n = 3 reads positions[2].
        for (int n = 1; n <= 8; ++n)
            mapped = mapped ||
                     (frame.entry.inUse(n) && frame.entry.positions[static_cast<std::size_t>(n - 1)] != NoImageByte);
        if (!mapped)
            lines.push_back(warning(SendInfoFileName, "row " + std::to_string(frame.row + 1) + " Cob_Id " +
                                                          cobIdText(frame.id) +
                                                          ": no data byte is mapped, so the PLC sets nothing the "
                                                          "frame carries"));
    }
    // The same poll byte rule as `map`, from the same image map.
    for (const ProjectSide* side : ProjectSides) {
        auto map = readImageMap(projectDir, *side);
        // An unreadable image map skips this side only; the other is still checked.
        if (!map)
            continue;
        const ImageByte* poll = pollByteOf(*map);
        // A poll byte matters here only when frame bytes share it; without owners no frame data is
        // displaced.
        if (poll && !poll->owners.empty())
            lines.push_back(warning(
                side->mapFileName, *pollByteLine(*map) + ": the PLC writes this byte for the CAN polls, so " +
                                       (poll->owners.size() == 1 ? "that frame byte sends" : "those frame bytes send") +
                                       " the poll value instead of data"));
    }
    return lines;
}

std::vector<CheckLine> checkProjectAndNetwork(const std::string& projectDir)
{
    // Cycle times are keyed by identifier and format like the frames. Messages with a cycle time
    // of 0 are left out, and a failed load leaves the map empty without a line here, because
    // checkNetwork() reports it.
    KnownCycleTimes cycleTimes;
    if (auto signals = loadProjectSignals(projectDir); signals && *signals) {
        for (const SignalMessage& message : (*signals)->database.messages) {
            if (message.cycleTimeMs != 0)
                cycleTimes[{message.id, message.extended}] = message.cycleTimeMs;
        }
    }
    std::vector<CheckLine> lines = checkProject(projectDir, cycleTimes);
    std::vector<CheckLine> network = checkNetwork(projectDir);
    lines.insert(lines.end(), network.begin(), network.end());
    return lines;
}

std::vector<std::string> compileFindings(const std::string& projectDir)
{
    std::vector<std::string> findings;
    for (const CheckLine& line : checkProjectAndNetwork(projectDir)) {
        // Lines that are neither failures nor warnings are dropped, and so is any line filed under
        // BinFolderName, even a failed one.
        if ((line.failed || line.warning) && line.file != BinFolderName)
            findings.push_back(line.file + ": " + line.text);
    }
    return findings;
}

} // namespace velmira
