// Running a bus log through the two compiled images, as the images describe
// the device:
//  - a log frame whose identifier and format equal a received record's copies
//    its data bytes 1 to min(DLC, Dimension) into the input image at the
//    record's image positions (none: not copied); every matching record copies;
//  - a received record with a time-out T > 0 times out when more than T ms
//    pass without a matching frame (counted from time 0 or its last frame) and
//    resumes at the next one;
//  - a sent record with a period P > 0 sends at P, 2P, ... up to the end; one
//    with period 0 sends whenever one of its output bytes changes value; its
//    data are Dimension bytes from the output image (none: 0x00).
// Time 0 is the first frame's timestamp; the simulation ends at the last
// frame's. All times here are microseconds from time 0.
//
// The log is read a chunk at a time and never held: two reader threads parse
// its chunks while the caller's thread simulates them in order, a few chunks
// in flight at most. What is kept is the images, one state per record and per
// signal, and one entry per identifier the project does not know (at most
// MaxUnknownIdentifiers). The sink is called on the caller's thread only. Changes and
// events go to a sink as they happen; what needs the whole log (the count of
// each unknown identifier) comes back in the summary. Long runs report
// progress and stop when the cancel flag is set. Errors name the file and
// the line; malformed log lines are counted and skipped, not errors.
#pragma once

#include "core/base/Error.h"
#include "core/base/InputFile.h"
#include "core/signals/Signal.h"
#include "core/signals/SignalDecoder.h"
#include "core/simulation/SimulationImages.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr std::size_t MaxUnknownIdentifiers = 65536;
// Malformed lines beyond this many are counted, not listed.
inline constexpr std::size_t MaxListedMalformedLines = 20;
inline constexpr std::string_view SimulationCancelledMessage = "simulation cancelled";

enum class SimulationEventKind
{
    Timeout,
    Resumed,
    Dlc,
    Unknown,
};

// "timeout", "resumed", "dlc", "unknown".
const char* eventKindName(SimulationEventKind kind);

struct SimulationEvent
{
    std::int64_t timeUs = 0;
    std::uint32_t id = 0;
    bool extended = false;
    SimulationEventKind kind = SimulationEventKind::Timeout;
    std::string detail; // the DLC seen; for an unknown identifier its count and J1939 match
};

// An identifier and format in the log that no record of the project has.
struct UnknownIdentifier
{
    std::uint32_t id = 0;
    bool extended = false;
    std::int64_t firstUs = 0;
    std::uint64_t count = 0;
    // For a 29-bit identifier: the first record (received, then sent) of the
    // same J1939 parameter group number.
    std::optional<FrameRecord> sameGroup;
    // How many events the sink had received when it first appeared, so that its
    // event can be put in its place afterwards.
    std::uint64_t eventsBefore = 0;
};

// The J1939 parameter group number of a 29-bit identifier: bits 8 to 25, the
// destination byte left out when the PDU format is below 240.
std::uint32_t j1939Group(std::uint32_t id);

// The event of an unknown identifier: "12" or "12; J1939 PGN 0xFEF1 of 0x18FEF100".
SimulationEvent unknownEvent(const UnknownIdentifier& unknown);

struct ReceivedRecordCounts
{
    std::uint64_t frames = 0;
    std::uint64_t timeouts = 0;
    std::uint64_t dlcMismatches = 0; // frames whose DLC differs from the record's Dimension
};

struct ReceivedSummary
{
    std::string logName;
    std::uint64_t lines = 0;
    std::uint64_t dataFrames = 0;
    std::uint64_t remoteFrames = 0;
    std::uint64_t flexibleFrames = 0; // CAN FD
    std::uint64_t errorFrames = 0;
    std::uint64_t malformedLines = 0;
    std::uint64_t earlierFrames = 0;            // stamped before the frame above, counted at its time
    std::vector<std::string> malformed;         // "bus.log: line 12: not a candump -l frame line", the first ones
    std::uint64_t matchedFrames = 0;            // frames of a received record
    std::uint64_t sentRecordFrames = 0;         // frames of a sent record only (the device's own)
    std::vector<UnknownIdentifier> unknown;     // in order of first appearance
    std::vector<ReceivedRecordCounts> received; // per received record
    std::uint64_t events = 0;                   // given to the sink
    bool anyFrame = false;
    std::int64_t startUs = 0; // the first frame's timestamp, on the log's clock
    std::int64_t endUs = 0;   // the last frame's time
    std::uint64_t totalBits = 0;
    std::uint64_t peakSecondBits = 0; // the most bits in one second [k, k+1) from time 0
    std::uint32_t bitRate = 0;
};

// A signal of a received frame that the input image shows whole.
struct SimulatedSignal
{
    const Signal* signal = nullptr; // points into the database given to simulationSignals()
    std::size_t record = 0;         // index into SimulationImages::received
    std::array<std::uint16_t, 8> positions{};
    std::optional<std::size_t> multiplexor; // index into the same list, for a signal of a page
};

// The signals of the received records that the input image holds whole, in
// record order, each message's multiplexor first and then its other signals
// in their order; signals of frame bytes that have no image byte, or lie
// beyond the record's Dimension, are left out, and so is a page's signal
// when its multiplexor is.
std::vector<SimulatedSignal> simulationSignals(const SimulationImages& images, const SignalDatabase& database);

// The value a signal reads from the input image; nothing while another page
// of its multiplexor is shown.
std::optional<double> signalInImage(const std::vector<SimulatedSignal>& signalList, std::size_t index,
                                    const std::vector<std::uint8_t>& image);

class SimulationSink
{
public:
    virtual ~SimulationSink() = default;
    virtual Status imageChanged(std::int64_t timeUs, std::uint16_t byte, std::uint8_t value) = 0;
    virtual Status signalChanged(std::int64_t timeUs, std::size_t signal, double value) = 0;
    // Every event but `unknown`, in time order.
    virtual Status eventOccurred(const SimulationEvent& event) = 0;
};

struct SimulationControl
{
    // Called now and then with the bytes read so far and the log's size.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// The received side: the log through the received records.
Result<ReceivedSummary> simulateReceived(const SimulationImages& images, const std::vector<SimulatedSignal>& signalList,
                                         InputFile& log, const std::string& logName, SimulationSink& sink,
                                         const SimulationControl& control);

struct SentFrame
{
    std::int64_t timeUs = 0;
    std::size_t record = 0; // index into SimulationImages::sent
    FrameData data{};
    int dlc = 0;
};

// The sent side from time 0 to endUs, the output image following `outputs`
// (a CSV "time_s,byte,value" in time order; nullptr: all zero). Returns the
// number of frames sent.
Result<std::uint64_t> simulateSent(const SimulationImages& images, InputFile* outputs, const std::string& outputsName,
                                   std::int64_t endUs, const std::function<Status(const SentFrame&)>& onFrame,
                                   const SimulationControl& control);

// "12.000345": seconds with six decimals.
std::string secondsText(std::int64_t timeUs);

// A sent frame as candump -l writes it on can0, on the log's clock.
std::string sentFrameLine(std::int64_t startUs, const FrameRecord& record, const SentFrame& frame);

} // namespace velmira
