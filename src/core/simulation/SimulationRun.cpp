/*
 * Runs a CAN log through the project's images and passes what changes to a SimulationSink:
 * TableSink turns it into text lines, RecordingSink keeps it in memory. Both entry points load the
 * images and signals, simulate the received side, and then the sent side, which needs the end time
 * the received side found. Unknown identifiers are complete only after the whole log is read, so
 * both paths merge them afterwards by their eventsBefore count. In runSimulation the output
 * streams are committed last, after every table has been written.
 */
#include "core/simulation/SimulationRun.h"

#include "core/base/DelimitedText.h"
#include "core/base/OutputFile.h"
#include "core/exchange/SignalFile.h"
#include "core/exchange/SignalTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velmira {

namespace {

// The largest 64-bit value has 20 digits, so the buffer of 24 cannot run out and the error needs
// no check.
void appendNumber(std::string& out, std::uint64_t value)
{
    char text[24];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

// Lets a unique_ptr close the temporary file on every return path; a file from std::tmpfile is
// deleted when it is closed.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the tables as the changes come; events wait in a temporary file.
class TableSink final : public SimulationSink
{
public:
    // A null pointer means that table was not requested, and its changes are dropped without an
    // error. The sink owns nothing: the streams, the file and the signal list must outlive it.
    TableSink(OutputStream* image, OutputStream* signals, std::FILE* events,
              const std::vector<SimulatedSignal>& signalList)
        : m_image(image), m_signals(signals), m_events(events), m_signalList(signalList)
    {
    }

    Status imageChanged(std::int64_t timeUs, std::uint16_t byte, std::uint8_t value) override
    {
        if (!m_image)
            return {};
        // The same string is reused for each line, so its memory is kept from one change to the
        // next.
        m_line.clear();
        appendSeconds(m_line, timeUs);
        m_line += ',';
        appendNumber(m_line, byte);
        m_line += ',';
        appendNumber(m_line, value);
        m_line += '\n';
        return m_image->write(m_line);
    }

    Status signalChanged(std::int64_t timeUs, std::size_t signal, double value) override
    {
        if (!m_signals)
            return {};
        m_line.clear();
        appendSeconds(m_line, timeUs);
        m_line += ',';
        // The signal arrives as an index into the list given to the constructor, which must be the
        // same list simulateReceived works with.
        appendCsvCell(m_line, m_signalList[signal].signal->name);
        m_line += ',';
        m_line += shortestDecimal(value);
        m_line += '\n';
        return m_signals->write(m_line);
    }

    Status eventOccurred(const SimulationEvent& event) override
    {
        if (!m_events)
            return {};
        const std::string line = eventLine(event);
        // The write is buffered, so a full disk may show up only when runSimulation flushes the
        // file.
        if (std::fwrite(line.data(), 1, line.size(), m_events) != line.size())
            return fail("cannot write the temporary file of the events: " + std::string(std::strerror(errno)));
        return {};
    }

private:
    OutputStream* m_image;
    OutputStream* m_signals;
    std::FILE* m_events;
    const std::vector<SimulatedSignal>& m_signalList;
    std::string m_line;
};

// The events file: the waiting events in their order, each unknown identifier
// put where it first appeared.
Status writeEvents(OutputStream& out, std::FILE* spool, const std::vector<UnknownIdentifier>& unknown)
{
    if (Status written = out.write(EventsHeader); !written)
        return written;
    // The file was just written and stands at its end. C also requires a flush or a repositioning
    // between writing and reading the same stream.
    std::rewind(spool);
    std::size_t nextUnknown = 0;
    std::uint64_t written = 0;
    // Writes the unknown identifiers due before the event with this index. One with eventsBefore 2
    // comes out when two events have been written, so ahead of the third. nextUnknown only moves
    // forward, which needs the list in ascending order of eventsBefore.
    auto unknownBefore = [&](std::uint64_t event) -> Status {
        while (nextUnknown < unknown.size() && unknown[nextUnknown].eventsBefore <= event) {
            if (Status put = out.write(eventLine(unknownEvent(unknown[nextUnknown++]))); !put)
                return put;
        }
        return {};
    };
    // The file is read in pieces, and an event may straddle two of them; line carries the
    // unfinished part over to the next piece.
    std::vector<char> piece(64 * 1024);
    std::string line;
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), spool);
        if (got == 0)
            break;
        std::string_view rest(piece.data(), got);
        while (!rest.empty()) {
            // A newline marks the end of one event and advances the count, so the text of an event
            // must not contain a newline itself.
            const std::size_t end = rest.find('\n');
            if (end == std::string_view::npos) {
                line += rest;
                break;
            }
            line += rest.substr(0, end + 1);
            rest.remove_prefix(end + 1);
            if (Status put = unknownBefore(written); !put)
                return put;
            if (Status put = out.write(line); !put)
                return put;
            line.clear();
            ++written;
        }
    }
    // fread returns 0 both at the end and on failure; only ferror tells them apart.
    if (std::ferror(spool))
        return fail("cannot read the temporary file of the events: " + std::string(std::strerror(errno)));
    // The largest possible index releases the identifiers that first appeared after the last
    // event.
    return unknownBefore(static_cast<std::uint64_t>(-1));
}

// Takes a fraction, so 0.256 gives "25.6%"; a share above 1 is not capped.
std::string percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

} // namespace

void appendSeconds(std::string& out, std::int64_t timeUs)
{
    // The sign is written apart because a time between -1 s and 0 has a whole part of 0 and would
    // lose it: -500000 gives "-0.500000".
    if (timeUs < 0) {
        out += '-';
        timeUs = -timeUs;
    }
    appendNumber(out, static_cast<std::uint64_t>(timeUs) / 1000000);
    // The digits are filled in from the right over zeros, which keeps the leading ones: 12000345
    // leaves 345 microseconds and gives ".000345". Seven characters are appended, without the
    // terminator.
    char fraction[8] = {'.', '0', '0', '0', '0', '0', '0', '\0'};
    std::uint64_t micro = static_cast<std::uint64_t>(timeUs) % 1000000;
    for (int i = 6; i >= 1; --i) {
        fraction[i] = static_cast<char>('0' + micro % 10);
        micro /= 10;
    }
    out.append(fraction, 7);
}

std::string eventLine(const SimulationEvent& event)
{
    std::string line;
    appendSeconds(line, event.timeUs);
    // The detail is the last cell and may be empty, in which case the line ends with a comma.
    line += ',' + cobIdText(event.id) + ',' + eventKindName(event.kind) + ',';
    appendCsvCell(line, event.detail);
    line += '\n';
    return line;
}

Result<SimulationReport> runSimulation(const SimulationRequest& request, const SimulationControl& control)
{
    SimulationReport report;
    auto images = readSimulationImages(request.projectDir);
    if (!images)
        return std::unexpected(images.error());
    report.images = std::move(*images);

    // signals is built from the loaded database and refers to its signals through pointers, so
    // loaded is declared out here to live as long as the run.
    std::optional<LoadedSignals> loaded;
    std::vector<SimulatedSignal> signals;
    // Signals are loaded only for the signals table; otherwise the list stays empty and nothing is
    // decoded.
    if (request.signalsCsv) {
        auto read = loadProjectSignals(request.projectDir);
        if (!read)
            return std::unexpected(read.error());
        // A requested signals table cannot be filled without signals, so this is an error here,
        // while recordSimulation carries on without them.
        if (!*read)
            return fail("the project has no signals (" + std::string(SignalFileName) + "): nothing to decode");
        loaded = std::move(*read);
        report.warnings = loaded->warnings;
        signals = simulationSignals(report.images, loaded->database);
    }

    // Both inputs are opened before any output, so a wrong input path ends the run before an
    // output stream exists.
    auto log = InputFile::open(request.logPath);
    if (!log)
        return std::unexpected(log.error());
    std::optional<InputFile> outputs;
    if (request.outputsPath) {
        auto opened = InputFile::open(*request.outputsPath);
        if (!opened)
            return std::unexpected(opened.error());
        outputs.emplace(std::move(*opened));
    }

    // Tells three cases apart: an error when opening fails, an empty optional when the table was
    // not requested, and otherwise the open stream.
    auto openOutput = [](const std::optional<std::string>& path) -> Result<std::optional<OutputStream>> {
        if (!path)
            return std::optional<OutputStream>{};
        auto stream = OutputStream::open(*path);
        if (!stream)
            return std::unexpected(stream.error());
        return std::optional<OutputStream>{std::move(*stream)};
    };
    auto imageCsv = openOutput(request.imageCsv);
    auto events = openOutput(request.events);
    auto sentLog = openOutput(request.sentLog);
    auto signalsCsv = openOutput(request.signalsCsv);
    // This tests the outer Result only. A table that was not requested passes, since its Result
    // successfully holds an empty optional.
    for (const auto* opened : {&imageCsv, &events, &sentLog, &signalsCsv}) {
        if (!*opened)
            return std::unexpected(opened->error());
    }
    std::unique_ptr<std::FILE, FileCloser> spool;
    // Without an events table there is no temporary file, and the null pointer makes the sink drop
    // the events.
    if (*events) {
        spool.reset(std::tmpfile());
        if (!spool)
            return fail("cannot create a temporary file for the events: " + std::string(std::strerror(errno)));
    }
    if (*imageCsv) {
        if (Status written = (*imageCsv)->write(ImageCsvHeader); !written)
            return std::unexpected(written.error());
    }
    if (*signalsCsv) {
        if (Status written = (*signalsCsv)->write(SignalsCsvHeader); !written)
            return std::unexpected(written.error());
    }

    // The first star opens the Result, checked above, and the second the optional, so the sink
    // gets a plain pointer to the stream.
    TableSink sink(*imageCsv ? &**imageCsv : nullptr, *signalsCsv ? &**signalsCsv : nullptr, spool.get(), signals);
    const std::string logName = fileNameOf(request.logPath);
    auto received = simulateReceived(report.images, signals, *log, logName, sink, control);
    if (!received)
        return std::unexpected(received.error());
    report.received = std::move(*received);

    if (*events) {
        // Pushes the buffered events out, so that a failed write is noticed before the file is
        // read back.
        if (std::fflush(spool.get()) != 0)
            return fail("cannot write the temporary file of the events: " + std::string(std::strerror(errno)));
        if (Status written = writeEvents(**events, spool.get(), report.received.unknown); !written)
            return std::unexpected(written.error());
    }
    if (*sentLog) {
        // The value -1 stands for a log without frames, which an end time of 0 could not be told
        // from.
        const std::int64_t end = report.received.anyFrame ? report.received.endUs : -1;
        const std::int64_t start = report.received.startUs;
        OutputStream& out = **sentLog;
        const auto& sent = report.images.sent;
        auto frames = simulateSent(
            report.images, outputs ? &*outputs : nullptr,
            request.outputsPath ? fileNameOf(*request.outputsPath) : std::string(), end,
            [&](const SentFrame& frame) { return out.write(sentFrameLine(start, sent[frame.record], frame)); },
            control);
        if (!frames)
            return std::unexpected(frames.error());
        report.sentFrames = *frames;
    }
    // Reached only when every table is complete, so an earlier error returns with nothing
    // committed. The streams are committed in turn, and the first failure stops the rest.
    for (auto* opened : {&imageCsv, &events, &sentLog, &signalsCsv}) {
        if (**opened) {
            if (Status committed = (**opened)->commit(); !committed)
                return std::unexpected(committed.error());
        }
    }
    return report;
}

namespace {

// Reports success even when a limit is reached: the run goes on to the end, so the summary still
// covers the whole log while the recording holds its beginning.
class RecordingSink final : public SimulationSink
{
public:
    explicit RecordingSink(SimulationRecording& recording) : m_recording(recording) {}

    Status imageChanged(std::int64_t timeUs, std::uint16_t byte, std::uint8_t value) override
    {
        // Image bytes are widened to double so that both kinds of change share RecordedChange,
        // with the byte's position as the key.
        keep(m_recording.imageChanges, {timeUs, byte, static_cast<double>(value)});
        return {};
    }
    Status signalChanged(std::int64_t timeUs, std::size_t signal, double value) override
    {
        keep(m_recording.signalChanges, {timeUs, signal, value});
        return {};
    }
    Status eventOccurred(const SimulationEvent& event) override
    {
        if (m_recording.events.size() < MaxRecordedEvents)
            m_recording.events.push_back(event);
        else
            m_recording.truncated = true;
        return {};
    }

private:
    void keep(std::vector<RecordedChange>& changes, const RecordedChange& change)
    {
        // The limit covers both lists together: 3,000,000 image changes and 1,000,000 signal
        // changes fill it, and the next change of either kind is left out.
        if (m_recording.imageChanges.size() + m_recording.signalChanges.size() < MaxRecordedChanges)
            changes.push_back(change);
        else
            m_recording.truncated = true;
    }

    SimulationRecording& m_recording;
};

} // namespace

Result<SimulationRecording> recordSimulation(const SimulationRequest& request, const SimulationControl& control)
{
    SimulationRecording recording;
    SimulationReport& report = recording.report;
    auto images = readSimulationImages(request.projectDir);
    if (!images)
        return std::unexpected(images.error());
    report.images = std::move(*images);
    auto loaded = loadProjectSignals(request.projectDir);
    if (!loaded)
        return std::unexpected(loaded.error());
    std::vector<SimulatedSignal> signals;
    // A project without signals is still recorded, with empty signal lists.
    if (*loaded) {
        report.warnings = (*loaded)->warnings;
        signals = simulationSignals(report.images, (*loaded)->database);
        // The image has 65536 bytes, one for each position a 16-bit byte number can name. Each
        // signal's starting value is read from it, or set to 0 when it yields none.
        const std::vector<std::uint8_t> zero(65536, 0);
        for (std::size_t s = 0; s < signals.size(); ++s) {
            // Names and starting values are added in the order of signals, so the key of a signal
            // change indexes both lists.
            recording.signalNames.push_back(signals[s].signal->name);
            recording.signalInitial.push_back(signalInImage(signals, s, zero).value_or(0));
        }
    }
    auto log = InputFile::open(request.logPath);
    if (!log)
        return std::unexpected(log.error());
    RecordingSink sink(recording);
    auto received = simulateReceived(report.images, signals, *log, fileNameOf(request.logPath), sink, control);
    if (!received)
        return std::unexpected(received.error());
    report.received = std::move(*received);

    // The unknown identifiers in their places among the other events.
    std::vector<SimulationEvent> merged;
    merged.reserve(recording.events.size() + report.received.unknown.size());
    std::size_t next = 0;
    // An identifier with eventsBefore 2 is placed after events 0 and 1. The size is tested too,
    // because eventsBefore can exceed the number of events kept once the recording is truncated.
    for (const UnknownIdentifier& unknown : report.received.unknown) {
        while (next < recording.events.size() && next < unknown.eventsBefore)
            merged.push_back(std::move(recording.events[next++]));
        merged.push_back(unknownEvent(unknown));
    }
    // Events after the last unknown identifier's first appearance follow unchanged.
    while (next < recording.events.size())
        merged.push_back(std::move(recording.events[next++]));
    recording.events = std::move(merged);

    std::optional<InputFile> outputs;
    if (request.outputsPath) {
        auto opened = InputFile::open(*request.outputsPath);
        if (!opened)
            return std::unexpected(opened.error());
        outputs.emplace(std::move(*opened));
    }
    // The callback discards each frame, since only the returned number is kept. As in
    // runSimulation, -1 stands for a log without frames.
    auto frames = simulateSent(
        report.images, outputs ? &*outputs : nullptr,
        request.outputsPath ? fileNameOf(*request.outputsPath) : std::string(),
        report.received.anyFrame ? report.received.endUs : -1, [](const SentFrame&) { return Status{}; }, control);
    if (!frames)
        return std::unexpected(frames.error());
    report.sentFrames = *frames;
    return recording;
}

std::string simulationSummaryText(const SimulationReport& report)
{
    const ReceivedSummary& log = report.received;
    // Error frames are left out of this total and appear only in the line of ignored frames.
    std::string text =
        log.logName + ": " + std::to_string(log.dataFrames + log.remoteFrames + log.flexibleFrames) + " frames read";
    if (log.anyFrame)
        text += " in " + secondsText(log.endUs) + " s";
    text += "\n";
    // This line and the next two appear only when they have something to report, while the
    // matched, unknown, time-out and DLC lines are written even at zero.
    if (log.remoteFrames + log.flexibleFrames + log.errorFrames > 0)
        text += "  ignored: " + std::to_string(log.remoteFrames) + " remote, " + std::to_string(log.flexibleFrames) +
                " CAN FD, " + std::to_string(log.errorFrames) + " error frame(s)\n";
    if (log.earlierFrames > 0)
        text += "  " + std::to_string(log.earlierFrames) +
                " frame(s) stamped before the frame above, counted at its time\n";
    if (log.malformedLines > 0)
        text += "  skipped: " + std::to_string(log.malformedLines) + " malformed line(s)\n";
    text += "matched: " + std::to_string(log.matchedFrames) + " frames of " +
            std::to_string(report.images.received.size()) + " received record(s)\n";
    if (log.sentRecordFrames > 0)
        text += "frames of sent records in the log: " + std::to_string(log.sentRecordFrames) + "\n";
    text += "unknown identifiers: " + std::to_string(log.unknown.size()) + "\n";
    for (const UnknownIdentifier& unknown : log.unknown)
        text += "  " + cobIdText(unknown.id) + (unknown.extended ? " (29-bit): " : " (11-bit): ") +
                std::to_string(unknown.count) + " frame(s)\n";
    std::uint64_t timeouts = 0;
    std::uint64_t mismatches = 0;
    for (const ReceivedRecordCounts& counts : log.received) {
        timeouts += counts.timeouts;
        mismatches += counts.dlcMismatches;
    }
    text += "time-outs: " + std::to_string(timeouts) + "\n";
    // The counts run parallel to the received records of the images, so the index r finds the
    // identifier belonging to a count.
    for (std::size_t r = 0; r < log.received.size(); ++r) {
        if (log.received[r].timeouts > 0)
            text += "  " + cobIdText(recordIdentifier(report.images.received[r])) + ": " +
                    std::to_string(log.received[r].timeouts) + "\n";
    }
    text += "DLC mismatches: " + std::to_string(mismatches) + " frame(s)\n";
    for (std::size_t r = 0; r < log.received.size(); ++r) {
        if (log.received[r].dlcMismatches > 0)
            text += "  " + cobIdText(recordIdentifier(report.images.received[r])) + ": " +
                    std::to_string(log.received[r].dlcMismatches) + " of " + std::to_string(log.received[r].frames) +
                    " frame(s)\n";
    }
    // Without a known bit rate or any frame there is no load to state, and the divisions below
    // would have no meaning.
    if (log.bitRate > 0 && log.anyFrame) {
        // The duration counts as at least one second, so a short burst does not inflate the mean:
        // 50000 bits in 0.2 s at 500000 bit/s give 10.0%, not 50.0%.
        const double seconds = std::max<double>(static_cast<double>(log.endUs) / 1e6, 1.0);
        const double mean = static_cast<double>(log.totalBits) / (seconds * log.bitRate);
        const double peak = static_cast<double>(log.peakSecondBits) / log.bitRate;
        char rate[32];
        // %g drops needless zeros: 500000 reads "500 kbit/s" and 83300 reads "83.3 kbit/s".
        std::snprintf(rate, sizeof rate, "%g kbit/s", log.bitRate / 1000.0);
        text += "bus load per second: peak " + percent(peak) + ", mean " + percent(mean) + " of " + rate +
                " (worst case)\n";
    }
    // The line is missing when the sent side was not simulated; a simulated side that sent nothing
    // reads "sent: 0 frames".
    if (report.sentFrames)
        text += "sent: " + std::to_string(*report.sentFrames) + " frames\n";
    return text;
}

} // namespace velmira
