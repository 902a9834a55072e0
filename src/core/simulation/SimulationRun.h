// One simulation of a project as `velmira-cli simulate` runs it: the images,
// the log, the outputs file, and the tables it writes while the log streams
// through (OutputStream: a file is replaced only once complete).
//
//   image CSV    time_s,byte,value        each input-image byte that changes
//   events       time_s,cob_id,event,detail
//   sent log     candump -l lines on can0, on the log's clock
//   signals CSV  time_s,signal,value      each decoded value that changes
//
// time_s is seconds from time 0 with six decimals. The events of unknown
// identifiers need the count over the whole log, so the other events wait in
// a temporary file until the log is read and are then merged with them.
// Errors name the file and the reason.
#pragma once

#include "core/base/Error.h"
#include "core/simulation/Simulation.h"
#include "core/simulation/SimulationImages.h"

#include <optional>
#include <string>

namespace velmira {

struct SimulationRequest
{
    std::string projectDir;
    std::string logPath;
    std::optional<std::string> outputsPath;
    std::optional<std::string> imageCsv;
    std::optional<std::string> events;
    std::optional<std::string> sentLog;
    std::optional<std::string> signalsCsv;
};

struct SimulationReport
{
    SimulationImages images;
    ReceivedSummary received;
    std::optional<std::uint64_t> sentFrames; // when the sent side was simulated
    std::vector<std::string> warnings;       // of reading the signals file
};

inline constexpr std::string_view ImageCsvHeader = "time_s,byte,value\n";
inline constexpr std::string_view EventsHeader = "time_s,cob_id,event,detail\n";
inline constexpr std::string_view SignalsCsvHeader = "time_s,signal,value\n";

// Appends "12.000345".
void appendSeconds(std::string& out, std::int64_t timeUs);

// "0.100000,0x181,timeout,\n".
std::string eventLine(const SimulationEvent& event);

// Reads the images (which the caller has found up to date), runs both sides
// and writes the outputs the request names.
Result<SimulationReport> runSimulation(const SimulationRequest& request, const SimulationControl& control);

// A run kept in memory for a window: the changes of the input image and of
// the signals, and the events with the unknown identifiers in their places.
// At most MaxRecordedChanges changes and MaxRecordedEvents events are kept, so
// memory stays bounded on a long log; `truncated` tells that some were left out.
struct RecordedChange
{
    std::int64_t timeUs = 0;
    std::size_t key = 0; // the image byte, or the signal's index
    double value = 0;
};

inline constexpr std::size_t MaxRecordedChanges = 4000000;
inline constexpr std::size_t MaxRecordedEvents = 1000000;

struct SimulationRecording
{
    SimulationReport report;
    std::vector<std::string> signalNames; // by index, when the project has signals
    std::vector<double> signalInitial;    // the value each reads from the all-zero image
    std::vector<RecordedChange> imageChanges;
    std::vector<RecordedChange> signalChanges;
    std::vector<SimulationEvent> events;
    bool truncated = false;
};

// Runs the simulation the request names (its table paths are ignored),
// keeping the results; the sent side is counted. The signals are decoded
// when the project has a signals file.
Result<SimulationRecording> recordSimulation(const SimulationRequest& request, const SimulationControl& control);

// The summary: frames read, matched, unknown identifiers with their counts,
// time-outs and DLC mismatches per frame, the bus load per second.
std::string simulationSummaryText(const SimulationReport& report);

} // namespace velmira
