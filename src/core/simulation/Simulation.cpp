/*
 * Replays a candump log against a project's receive records, and works out which frames its send
 * records produce from a table of output bytes. On the received side, two reader threads parse the
 * log in chunks, and one run object takes the lines in file order, writes their bytes into an
 * image and reports bytes, signals and events to a sink. On the sent side, the rows of one time
 * are applied together and turned into frames along with the timers due. Both sides count in
 * microseconds and keep their deadlines in the same heap class. A failed status from the sink or
 * callback ends the run.
 */
#include "core/simulation/Simulation.h"

#include "core/base/TextToInt.h"
#include "core/documents/BusLoad.h"
#include "core/exchange/CandumpReader.h"
#include "core/exchange/SignalTable.h"
#include "core/signals/SignalLayout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velmira {

namespace {

// Sent frames between two looks at the cancel flag.
constexpr std::size_t ProgressFrames = 65536;

bool cancelled(const SimulationControl& control)
{
    // Relaxed order is enough because no other data is read on the strength of this flag; a late
    // view only delays the stop. Without a flag the run cannot be cancelled.
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

// A binary min-heap of records by (time, record index) that can move a
// record's time in place, so a frame costs no allocation. Each entry holds
// its time, so a comparison reads one place.
class RecordHeap
{
public:
    // Every record starts absent. Record numbers must stay below this count, as m_where is indexed
    // without a check.
    explicit RecordHeap(std::size_t records) : m_where(records, Absent) {}

    bool empty() const { return m_heap.empty(); }
    // top, topTime and pop need a heap that is not empty, so callers ask empty() first.
    std::size_t top() const { return m_heap.front().record; }
    std::int64_t topTime() const { return m_heap.front().time; }

    // Adds the record or moves it to another time, earlier or later. At most one of the two sifts
    // moves the entry; the second looks its place up again because the first may have changed it.
    void set(std::size_t record, std::int64_t time)
    {
        if (m_where[record] == Absent) {
            m_where[record] = m_heap.size();
            m_heap.push_back({time, record});
        } else {
            m_heap[m_where[record]].time = time;
        }
        siftUp(m_where[record]);
        siftDown(m_where[record]);
    }

    void pop() { remove(m_heap.front().record); }

    // Fills the gap with the last entry, which may belong above or below it and is therefore
    // sifted both ways. If the removed record was itself the last entry, at equals the new size
    // and nothing is left to place. An absent record is left alone.
    void remove(std::size_t record)
    {
        const std::size_t at = m_where[record];
        if (at == Absent)
            return;
        const Entry last = m_heap.back();
        m_heap.pop_back();
        m_where[record] = Absent;
        if (at < m_heap.size()) {
            place(at, last);
            siftUp(at);
            siftDown(m_where[last.record]);
        }
    }

private:
    static constexpr std::size_t Absent = static_cast<std::size_t>(-1);

    struct Entry
    {
        std::int64_t time;
        std::size_t record;
    };

    // Ties go to the lower record index, so records due at the same time come out in record order
    // and the result does not depend on how the heap was filled.
    static bool before(const Entry& a, const Entry& b)
    {
        return a.time != b.time ? a.time < b.time : a.record < b.record;
    }
    void place(std::size_t at, const Entry& entry)
    {
        m_heap[at] = entry;
        m_where[entry.record] = at;
    }
    // The entry is held aside while its parents move down into the gap, and is written once where
    // the gap ends up. place keeps m_where in step with each move.
    void siftUp(std::size_t at)
    {
        const Entry entry = m_heap[at];
        while (at > 0 && before(entry, m_heap[(at - 1) / 2])) {
            place(at, m_heap[(at - 1) / 2]);
            at = (at - 1) / 2;
        }
        place(at, entry);
    }
    void siftDown(std::size_t at)
    {
        const Entry entry = m_heap[at];
        for (;;) {
            std::size_t child = 2 * at + 1;
            if (child >= m_heap.size())
                break;
            // The earlier of the two children has to rise, or it would end up below a later
            // sibling.
            if (child + 1 < m_heap.size() && before(m_heap[child + 1], m_heap[child]))
                ++child;
            if (!before(m_heap[child], entry))
                break;
            place(at, m_heap[child]);
            at = child;
        }
        place(at, entry);
    }

    std::vector<Entry> m_heap;
    // Each record's index in m_heap, or Absent.
    std::vector<std::size_t> m_where;
};

// A value that reads the same again is no change, a NaN included.
bool sameValue(const std::optional<double>& before, double now)
{
    // NaN needs a test of its own because it compares unequal to itself. A missing earlier value
    // counts as a change.
    return before && (*before == now || (std::isnan(*before) && std::isnan(now)));
}

// The format takes the lowest bit: identifier 0x100 gives 0x200 as a standard frame and 0x201 as
// an extended one, so the two formats cannot collide.
std::uint64_t frameKey(std::uint32_t id, bool extended)
{
    return std::uint64_t{id} << 1 | (extended ? 1u : 0u);
}

// The received records of each identifier and format, and whether a sent record has it.
struct FrameGroup
{
    // Indexes into the received records, ascending; several records may share an identifier.
    std::vector<std::size_t> received;
    bool sent = false;
};

// Finds the records of a frame: 11-bit identifiers through a direct table of group numbers, 29-bit
// ones through an open-addressed hash table. It is built in the constructor and only read
// afterwards, so the pointers that find returns stay valid as long as the index does.
class FrameIndex
{
public:
    explicit FrameIndex(const SimulationImages& images) : m_standard(2048, -1)
    {
        for (std::size_t i = 0; i < images.received.size(); ++i)
            groupOf(images.received[i]).received.push_back(i);
        for (const FrameRecord& record : images.sent)
            groupOf(record).sent = true;
        // The 29-bit identifiers again in an open table at most half full: a
        // lookup per frame must cost little.
        std::size_t slots = 16;
        // Nine identifiers need 18 slots and so get 32. The power of two lets a mask replace the
        // modulo, and the free slots guarantee that a probe for an unknown identifier ends.
        while (slots < 2 * m_extended.size())
            slots *= 2;
        m_slots.assign(slots, Slot{});
        m_slotMask = slots - 1;
        for (const auto& [id, group] : m_extended) {
            // Linear probing: a taken slot sends the entry on to the next one, wrapping at the
            // end. find must walk the same path.
            std::size_t slot = slotOf(id);
            while (m_slots[slot].group >= 0)
                slot = (slot + 1) & m_slotMask;
            m_slots[slot] = {id, static_cast<int>(group)};
        }
    }

    // Returns nullptr when no record has the identifier. A group known only from sent records is
    // returned with an empty received list, which add counts apart.
    const FrameGroup* find(std::uint32_t id, bool extended) const
    {
        if (!extended)
            return m_standard[id & 0x7FF] < 0 ? nullptr : &m_groups[static_cast<std::size_t>(m_standard[id & 0x7FF])];
        for (std::size_t slot = slotOf(id);; slot = (slot + 1) & m_slotMask) {
            const Slot& entry = m_slots[slot];
            // Insertion would have used this free slot before going further, so the identifier
            // cannot lie beyond it.
            if (entry.group < 0)
                return nullptr;
            if (entry.id == id)
                return &m_groups[static_cast<std::size_t>(entry.group)];
        }
    }

private:
    // Finds or creates the group of a record's identifier. Creating one may move m_groups, so the
    // reference holds only until the next call; the constructor uses it at once.
    FrameGroup& groupOf(const FrameRecord& record)
    {
        const std::uint32_t id = recordIdentifier(record);
        if (!recordIsExtended(record)) {
            // Without this branch such an identifier would index beyond the 2048 entries of
            // m_standard.
            if (id > 0x7FF)
                return m_unreachable;
            if (m_standard[id] < 0) {
                m_standard[id] = static_cast<int>(m_groups.size());
                m_groups.emplace_back();
            }
            return m_groups[static_cast<std::size_t>(m_standard[id])];
        }
        // A new identifier is stored with the index of the group appended just below; a known one
        // keeps the index it has.
        auto [found, added] = m_extended.try_emplace(id & 0x1FFFFFFFu, m_groups.size());
        if (added)
            m_groups.emplace_back();
        return m_groups[found->second];
    }

    struct Slot
    {
        std::uint32_t id = 0;
        int group = -1;
    };

    std::size_t slotOf(std::uint32_t id) const
    {
        // A multiplicative hash that wraps at 32 bits. The shift drops the lowest product bits,
        // which depend on nothing but the lowest identifier bits, before the mask picks the slot.
        return static_cast<std::size_t>((id * 0x9E3779B1u) >> 7) & m_slotMask;
    }

    std::vector<int> m_standard;
    std::unordered_map<std::uint32_t, std::size_t> m_extended;
    std::vector<Slot> m_slots;
    std::size_t m_slotMask = 0;
    std::vector<FrameGroup> m_groups;
    FrameGroup m_unreachable; // an 11-bit record above 7FF: no frame on the bus has it
};

// The first extended record of the same J1939 group, received records before sent ones, or
// nothing. The search is linear, but unknown runs it just once for each new extended identifier.
std::optional<FrameRecord> recordOfGroup(const SimulationImages& images, std::uint32_t id)
{
    const std::uint32_t group = j1939Group(id);
    for (const auto* side : {&images.received, &images.sent}) {
        for (const FrameRecord& record : *side) {
            if (recordIsExtended(record) && j1939Group(recordIdentifier(record) & 0x1FFFFFFFu) == group)
                return record;
        }
    }
    return std::nullopt;
}

// A parsed line as the reader thread hands it over: what the simulation
// needs, in 24 bytes, so that a batch crosses between the threads cheaply.
struct LoggedLine
{
    std::int64_t timeUs = 0;
    std::uint32_t id = 0;
    CandumpLineKind kind = CandumpLineKind::Blank;
    bool extended = false;
    std::uint8_t dlc = 0;
    FrameData data{};
};
// The enum's size counts here too: a four-byte CandumpLineKind would push the members to 26 bytes
// and the struct to 32.
static_assert(sizeof(LoggedLine) == 24);

// The received side of a run: add takes the lines in log order, then finish is called once.
// Images, signals and sink are held by reference and must outlive the run. Times inside are
// relative to the first frame, and the stamp of that frame is kept in the summary.
class ReceivedRun
{
public:
    ReceivedRun(const SimulationImages& images, const std::vector<SimulatedSignal>& signals, const std::string& logName,
                SimulationSink& sink)
        : m_images(images), m_signals(signals), m_sink(sink), m_index(images), m_deadlines(images.received.size()),
          m_deadline(images.received.size(), 0), m_image(65536, 0), m_lastDlc(images.received.size()),
          m_timedOut(images.received.size(), false), m_signalValues(signals.size()),
          m_signalMarks(signals.size(), false)
    {
        m_summary.logName = logName;
        m_summary.received.resize(images.received.size());
        m_summary.bitRate = images.parameters.CanBitRate;
        for (int dlc = 0; dlc <= 8; ++dlc) {
            m_frameBits[0][dlc] = canFrameBits(dlc, false);
            m_frameBits[1][dlc] = canFrameBits(dlc, true);
        }
        // Starting from the configured length, the first frame raises a DLC event only if it
        // differs from the record.
        for (std::size_t r = 0; r < images.received.size(); ++r)
            m_lastDlc[r] = images.received[r].Dimension;
        // Which signals each image byte feeds; a signal of a page also
        // follows its multiplexor's bytes.
        for (std::size_t s = 0; s < signals.size(); ++s) {
            // positions is indexed without a check, which relies on simulationSignals having let
            // through only signals whose bytes all lie in their record.
            auto addBytes = [&](const SimulatedSignal& owner) {
                for (int byte : signalFrameBytes(*owner.signal))
                    m_byteSignals[owner.positions[static_cast<std::size_t>(byte)]].push_back(s);
            };
            addBytes(signals[s]);
            // A byte that carries bits of both the signal and its multiplexor lists s twice; the
            // marks in copy absorb that.
            if (signals[s].multiplexor)
                addBytes(signals[*signals[s].multiplexor]);
            // The value on the all-zero image is the baseline, so a signal is first reported when
            // it departs from it. A signal of a page other than 0 starts without a value and is
            // reported as soon as its page appears.
            m_signalValues[s] = signalInImage(signals, s, m_image);
        }
    }

    // One line of the log, parsed; `problem` says why a malformed one is no frame.
    Status add(const LoggedLine& parsed, std::size_t number, std::string_view problem)
    {
        ++m_summary.lines;
        // Blank, malformed and error lines return before the clock is touched, so they neither
        // start the time axis nor move it.
        switch (parsed.kind) {
        case CandumpLineKind::Blank:
            return {};
        case CandumpLineKind::Malformed:
            malformed(number, problem);
            return {};
        case CandumpLineKind::ErrorFrame:
            ++m_summary.errorFrames;
            return {};
        case CandumpLineKind::FlexibleData:
        case CandumpLineKind::Remote:
        case CandumpLineKind::Data:
            break;
        }
        // The first frame sets time zero and arms every record that has a time-out, so a record
        // that never arrives is reported too. A TimeOut of 100 falls due at 100000 microseconds.
        if (!m_summary.anyFrame) {
            m_summary.anyFrame = true;
            m_summary.startUs = parsed.timeUs;
            for (std::size_t r = 0; r < m_images.received.size(); ++r) {
                if (m_images.received[r].TimeOut > 0) {
                    m_deadline[r] = std::int64_t{m_images.received[r].TimeOut} * 1000;
                    m_deadlines.set(r, m_deadline[r]);
                }
            }
        }
        // A frame stamped before the one above it (two interfaces, a clock
        // step) counts at that one's time, so time never runs back.
        std::int64_t time = parsed.timeUs - m_summary.startUs;
        if (time < m_summary.endUs) {
            ++m_summary.earlierFrames;
            time = m_summary.endUs;
        }
        // Time-outs go out ahead of this frame's own effects to keep the sink's calls in time
        // order. One due exactly now is held back, since this frame may be the one awaited.
        if (Status fired = fireTimeouts(time, false); !fired)
            return fired;
        m_summary.endUs = time;
        // Such a frame advances the clock but adds no bits to the bus load and reaches no record.
        if (parsed.kind == CandumpLineKind::FlexibleData) {
            ++m_summary.flexibleFrames;
            return {};
        }
        // A DLC above 8 uses the entry for 8, the last in the table.
        countBits(time, m_frameBits[parsed.extended ? 1 : 0][parsed.dlc > 8 ? 8 : parsed.dlc]);
        if (parsed.kind == CandumpLineKind::Remote) {
            ++m_summary.remoteFrames;
            return {};
        }
        ++m_summary.dataFrames;
        const FrameGroup* group = m_index.find(parsed.id, parsed.extended);
        if (!group)
            return unknown(parsed, time, number);
        // The identifier is known from the send side alone: nothing is copied, and it is not
        // listed as unknown.
        if (group->received.empty()) {
            ++m_summary.sentRecordFrames;
            return {};
        }
        ++m_summary.matchedFrames;
        return copy(*group, parsed, time);
    }

    // Fires the time-outs still due, including those exactly at the last frame's time, and moves
    // the summary out, so the run is spent afterwards.
    Result<ReceivedSummary> finish()
    {
        if (m_summary.anyFrame) {
            if (Status fired = fireTimeouts(m_summary.endUs, true); !fired)
                return std::unexpected(fired.error());
        }
        // The last second was never closed by a later frame, so it is compared with the peak here.
        m_summary.peakSecondBits = std::max(m_summary.peakSecondBits, m_secondBits);
        return std::move(m_summary);
    }

private:
    // Only the first MaxListedMalformedLines messages are kept, which bounds the summary for a
    // file that is no log at all; the count runs on.
    void malformed(std::size_t number, std::string_view problem)
    {
        if (m_summary.malformed.size() < MaxListedMalformedLines)
            m_summary.malformed.push_back(
                Error{.file = m_summary.logName, .line = number, .text = std::string(problem)}.message());
        ++m_summary.malformedLines;
    }

    // Sums the bits of whole seconds counted from the first frame, and relies on times that never
    // decrease. A frame at 2300000 closes the open second and starts the one ending at 3000000.
    // Seconds without a frame are skipped, as zero bits cannot raise the peak.
    void countBits(std::int64_t time, std::uint32_t bits)
    {
        if (time >= m_secondEnd) {
            m_summary.peakSecondBits = std::max(m_summary.peakSecondBits, m_secondBits);
            m_secondBits = 0;
            m_secondEnd = (time / 1000000 + 1) * 1000000;
        }
        m_secondBits += bits;
        m_summary.totalBits += bits;
    }

    Status event(std::int64_t time, const FrameRecord& record, SimulationEventKind kind, std::string detail = {})
    {
        ++m_summary.events;
        return m_sink.eventOccurred(
            {time, recordIdentifier(record), recordIsExtended(record), kind, std::move(detail)});
    }

    // The time-outs before `time` (up to and including it at the end). The
    // heap holds each waiting record at a deadline no later than its real one
    // (a frame only moves the real one, in m_deadline), so a frame costs a
    // store, and a record is put back at its real deadline only when it comes
    // to the top.
    Status fireTimeouts(std::int64_t time, bool atEnd)
    {
        while (!m_deadlines.empty() && (m_deadlines.topTime() < time || (atEnd && m_deadlines.topTime() <= time))) {
            const std::size_t r = m_deadlines.top();
            const std::int64_t at = m_deadline[r];
            // The entry is out of date because frames have moved the real deadline. Armed at
            // 100000 with a 100 ms time-out and a last frame at 90000, the record goes back in at
            // 190000 and the loop looks at the new top.
            if (m_deadlines.topTime() != at) {
                m_deadlines.set(r, at);
                continue;
            }
            // Off the heap, the record cannot time out again during the same silence; copy puts it
            // back when a frame arrives.
            m_deadlines.pop();
            m_timedOut[r] = true;
            ++m_summary.received[r].timeouts;
            // The event carries the deadline, not the time of the frame that made it come to
            // light.
            if (Status told = event(at, m_images.received[r], SimulationEventKind::Timeout); !told)
                return told;
        }
        return {};
    }

    // Lists each unknown identifier once, with its first time and a running count. The list is
    // bounded: one identifier more than MaxUnknownIdentifiers ends the run with an error that
    // names the line.
    Status unknown(const LoggedLine& parsed, std::int64_t time, std::size_t number)
    {
        auto [found, added] =
            m_unknownIndex.try_emplace(frameKey(parsed.id, parsed.extended), m_summary.unknown.size());
        if (added) {
            if (m_summary.unknown.size() == MaxUnknownIdentifiers)
                return fail({.file = m_summary.logName,
                             .line = number,
                             .text = "more than " + std::to_string(MaxUnknownIdentifiers) +
                                     " identifiers that the project does not know"});
            // The count starts at 0 and is raised below, for the first frame as for later ones.
            // The number of events reported so far is stored with the entry, since no event goes
            // to the sink here.
            UnknownIdentifier entry{parsed.id, parsed.extended, time, 0, std::nullopt, m_summary.events};
            if (parsed.extended)
                entry.sameGroup = recordOfGroup(m_images, parsed.id);
            m_summary.unknown.push_back(std::move(entry));
        }
        ++m_summary.unknown[found->second].count;
        return {};
    }

    // Applies one data frame to each received record of its identifier, then reports in a fixed
    // order: the records' events, the changed image bytes by position, the changed signals by
    // index. Bytes are gathered over all records first, so a position that two records share is
    // reported once, with its final value.
    Status copy(const FrameGroup& group, const LoggedLine& parsed, std::int64_t time)
    {
        m_touched.clear();
        for (std::size_t r : group.received) {
            const FrameRecord& record = m_images.received[r];
            ReceivedRecordCounts& counts = m_summary.received[r];
            ++counts.frames;
            // The shorter of frame and record decides: a 4-byte frame leaves bytes 4 to 7 of an
            // 8-byte record as they were.
            const int length = std::min<int>(parsed.dlc, record.Dimension);
            for (int k = 0; k < length; ++k) {
                const std::uint16_t position = record.BytePos[static_cast<std::size_t>(k)];
                const std::uint8_t value = parsed.data[static_cast<std::size_t>(k)];
                // Most frames repeat the bytes they last brought: only a change is kept.
                if (position == NoImageByte || m_image[position] == value)
                    continue;
                // Only the first old value of a position is kept, so that the comparison below is
                // with the image before this frame, even when the frame writes the position twice.
                if (std::ranges::find(m_touched, position, &Touched::position) == m_touched.end())
                    m_touched.push_back({position, m_image[position]});
                m_image[position] = value;
            }
            // Kept aside because it is needed twice: for the event, and for putting the record
            // back into the heap it left when it timed out.
            const bool resumed = m_timedOut[r];
            if (resumed) {
                if (Status told = event(time, record, SimulationEventKind::Resumed); !told)
                    return told;
            }
            // Mismatches are counted against the record, while the event below marks a change from
            // the previous frame. Three 6-byte frames in a row for an 8-byte record give three
            // mismatches but one event.
            if (parsed.dlc != record.Dimension)
                ++counts.dlcMismatches;
            if (parsed.dlc != m_lastDlc[r]) {
                m_lastDlc[r] = parsed.dlc;
                if (Status told = event(time, record, SimulationEventKind::Dlc, std::to_string(parsed.dlc)); !told)
                    return told;
            }
            if (record.TimeOut > 0) {
                m_deadline[r] = time + std::int64_t{record.TimeOut} * 1000;
                if (resumed)
                    m_deadlines.set(r, m_deadline[r]);
            }
            m_timedOut[r] = false;
        }
        // At most 8 bytes per record: an insertion sort.
        for (std::size_t i = 1; i < m_touched.size(); ++i) {
            for (std::size_t j = i; j > 0 && m_touched[j - 1].position > m_touched[j].position; --j)
                std::swap(m_touched[j - 1], m_touched[j]);
        }
        m_marked.clear();
        for (const Touched& byte : m_touched) {
            // The position was changed and changed back within this frame, so there is nothing to
            // report.
            if (m_image[byte.position] == byte.before)
                continue;
            if (Status told = m_sink.imageChanged(time, byte.position, m_image[byte.position]); !told)
                return told;
            if (m_byteSignals.empty())
                continue;
            if (auto feeds = m_byteSignals.find(byte.position); feeds != m_byteSignals.end()) {
                for (std::size_t s : feeds->second) {
                    // A signal spread over several changed bytes is listed once and evaluated
                    // once, after all bytes are in place.
                    if (!m_signalMarks[s]) {
                        m_signalMarks[s] = true;
                        m_marked.push_back(s);
                    }
                }
            }
        }
        // Index order puts a multiplexor ahead of the signals of its pages, as simulationSignals
        // lists it first.
        std::ranges::sort(m_marked);
        for (std::size_t s : m_marked) {
            m_signalMarks[s] = false;
            const auto value = signalInImage(m_signals, s, m_image);
            // A signal whose page is not showing has no value and keeps its last one, so it stays
            // silent if its page returns with the same value.
            if (!value || sameValue(m_signalValues[s], *value))
                continue;
            m_signalValues[s] = value;
            if (Status told = m_sink.signalChanged(time, s, *value); !told)
                return told;
        }
        return {};
    }

    // An image position written by the current frame, with the value it had before that frame.
    struct Touched
    {
        std::uint16_t position;
        std::uint8_t before;
    };

    const SimulationImages& m_images;
    const std::vector<SimulatedSignal>& m_signals;
    SimulationSink& m_sink;
    FrameIndex m_index;
    RecordHeap m_deadlines;
    std::vector<std::int64_t> m_deadline; // per received record: when it times out
    std::vector<std::uint8_t> m_image;
    std::vector<int> m_lastDlc;
    std::vector<bool> m_timedOut;
    std::vector<std::optional<double>> m_signalValues;
    std::vector<bool> m_signalMarks;
    // From an image position to the signals to evaluate again when it changes.
    std::unordered_map<std::uint16_t, std::vector<std::size_t>> m_byteSignals;
    // From a frameKey to the index in m_summary.unknown.
    std::unordered_map<std::uint64_t, std::size_t> m_unknownIndex;
    // Working lists of copy, kept as members so that their storage is reused from frame to frame.
    std::vector<Touched> m_touched;
    std::vector<std::size_t> m_marked;
    std::uint32_t m_frameBits[2][9]{};  // by format and DLC
    std::int64_t m_secondEnd = 1000000; // the end of the second being counted
    std::uint64_t m_secondBits = 0;
    ReceivedSummary m_summary;
};

// "12.5" as microseconds; seconds with up to six decimals, not negative.
std::optional<std::int64_t> parseSeconds(std::string_view text)
{
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Twelve digits of seconds stay below 10^18 microseconds, which fits 64 bits. Both ".5" and
    // "5." are refused.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 6 ||
        (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    std::int64_t seconds = 0;
    auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    if (error != std::errc{} || end != whole.data() + whole.size() || seconds < 0)
        return std::nullopt;
    std::int64_t micro = 0;
    // Missing decimals count as zeros, so the fraction of "12.5" becomes 500000 and the result
    // 12500000.
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9')
            return std::nullopt;
        micro = micro * 10 + (c - '0');
    }
    return seconds * 1000000 + micro;
}

// A decimal number from 0 to maximum. Empty text, trailing characters and values out of range give
// nothing, and from_chars itself takes no leading plus or space.
std::optional<long> parseWhole(std::string_view text, long maximum)
{
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0 || value > maximum)
        return std::nullopt;
    return value;
}

// The carriage return is dropped at the end only, so that files with CRLF line ends read like the
// others.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The output image as large as the parameter block says, but never beyond
// what a record's 16-bit position can name: a damaged image must not make
// the simulation take gigabytes.
std::size_t outputImageBytes(const SimulationImages& images)
{
    // With this limit the highest index is NoImageByte - 1, so the test "position < size" also
    // turns away the marker for an unmapped byte.
    return std::min<std::size_t>(images.parameters.NumByteOut, NoImageByte);
}

// The sent side of a run: row takes the table line by line, and finish sends what is due up to
// endUs. Records with a timer wait in the heap; the others are listed under the output bytes they
// carry. The images and the callback are held by reference and must outlive the run.
class SentRun
{
public:
    SentRun(const SimulationImages& images, std::int64_t endUs, const std::function<Status(const SentFrame&)>& onFrame)
        : m_images(images), m_endUs(endUs), m_onFrame(onFrame), m_image(outputImageBytes(images), 0),
          m_byteRecords(outputImageBytes(images)), m_timers(images.sent.size())
    {
        for (std::size_t r = 0; r < images.sent.size(); ++r) {
            const FrameRecord& record = images.sent[r];
            // A record is sent either by timer or on change, not both: with a timer, a changed
            // byte alone does not send it. The first send comes one full period after time 0.
            if (record.TimerSend > 0) {
                m_timers.set(r, std::int64_t{record.TimerSend} * 1000);
                continue;
            }
            for (std::size_t k = 0; k < record.Dimension; ++k) {
                const std::uint16_t position = record.BytePos[k];
                // A record that maps the same byte twice is still listed once under it.
                if (position < m_byteRecords.size() &&
                    std::ranges::find(m_byteRecords[position], r) == m_byteRecords[position].end())
                    m_byteRecords[position].push_back(r);
            }
        }
    }

    // Checks one row and adds it to the open group. Rows of the same time are held until a later
    // time or finish closes the group, so they take effect together.
    Status row(std::string_view line, std::size_t number, const std::string& name)
    {
        auto refuse = [&](std::string text) { return fail({.file = name, .line = number, .text = std::move(text)}); };
        line = trimmed(line);
        if (line.empty())
            return {};
        // The header is optional, and recognised only on the first line in exactly this spelling.
        if (number == 1 && line == "time_s,byte,value")
            return {};
        std::array<std::string_view, 3> cells;
        std::size_t count = 0;
        for (std::size_t at = 0;;) {
            const std::size_t comma = line.find(',', at);
            // Refuses a fourth cell before it could be written past the array's end.
            if (count == cells.size())
                return refuse("a row is time_s,byte,value");
            cells[count++] = trimmed(line.substr(at, comma == std::string_view::npos ? line.size() - at : comma - at));
            if (comma == std::string_view::npos)
                break;
            at = comma + 1;
        }
        if (count != 3)
            return refuse("a row is time_s,byte,value");
        const auto time = parseSeconds(cells[0]);
        if (!time)
            return refuse("time_s \"" + std::string(cells[0]) + "\" is not seconds from 0 with up to 6 decimals");
        const auto byte = parseWhole(cells[1], 65535);
        if (!byte || static_cast<std::size_t>(*byte) >= m_image.size())
            return refuse("byte \"" + std::string(cells[1]) + "\" is not a byte of the output image (0 to " +
                          std::to_string(static_cast<long>(m_image.size()) - 1) + ")");
        const auto value = parseWhole(cells[2], 255);
        if (!value)
            return refuse("value \"" + std::string(cells[2]) + "\" is not 0 to 255");
        if (m_groupTime && *time < *m_groupTime)
            return refuse("the rows are not in time order");
        // Rows after the end are still checked, then dropped without touching the open group.
        if (*time > m_endUs)
            return {};
        // The open group has to be applied before this row joins m_rows, which holds the rows of a
        // single time.
        if (m_groupTime && *time > *m_groupTime) {
            if (Status sent = group(); !sent)
                return sent;
        }
        m_groupTime = *time;
        m_rows.push_back({static_cast<std::uint16_t>(*byte), static_cast<std::uint8_t>(*value)});
        return {};
    }

    Result<std::uint64_t> finish()
    {
        // No later row closes the last group, so it is done here.
        if (m_groupTime) {
            if (Status sent = group(); !sent)
                return std::unexpected(sent.error());
        }
        // timersBefore excludes its limit; the extra microsecond lets a timer due exactly at endUs
        // go out.
        if (Status sent = timersBefore(m_endUs + 1); !sent)
            return std::unexpected(sent.error());
        return m_sent;
    }

private:
    // Builds the frame from the image as it stands at this moment, so callers decide by their
    // order whether old or new bytes are sent. A position outside the image sends 0.
    Status send(std::int64_t time, std::size_t r)
    {
        const FrameRecord& record = m_images.sent[r];
        SentFrame frame{time, r, {}, record.Dimension};
        for (std::size_t k = 0; k < record.Dimension; ++k) {
            const std::uint16_t position = record.BytePos[k];
            frame.data[k] = position < m_image.size() ? m_image[position] : 0;
        }
        ++m_sent;
        return m_onFrame(frame);
    }

    // Every timer send before `time`, each time's in record order.
    Status timersBefore(std::int64_t time)
    {
        while (!m_timers.empty() && m_timers.topTime() < time) {
            const std::size_t r = m_timers.top();
            const std::int64_t at = m_timers.topTime();
            // The next send is one period after the due time, so the schedule cannot drift: a
            // TimerSend of 20 falls due at 20000, 40000 and 60000. Only periods above 0 enter the
            // heap, which is why the loop ends.
            m_timers.set(r, at + std::int64_t{m_images.sent[r].TimerSend} * 1000);
            if (Status sent = send(at, r); !sent)
                return sent;
        }
        return {};
    }

    // The rows of one time: timers before it, then the changes, then at that
    // time the timers due and the frames whose bytes changed, in record order.
    Status group()
    {
        const std::int64_t time = *m_groupTime;
        // These timers were due while the old bytes still stood, so they must be sent before a row
        // is applied.
        if (Status sent = timersBefore(time); !sent)
            return sent;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> before;
        for (const auto& [byte, value] : m_rows) {
            // Remembers a byte as it was before the first row of this time. Rows that take it from
            // 0 to 5 and back to 0 leave no change and send nothing.
            if (std::ranges::find(before, byte, &std::pair<std::uint16_t, std::uint8_t>::first) == before.end())
                before.emplace_back(byte, m_image[byte]);
            m_image[byte] = value;
        }
        m_rows.clear();
        std::vector<std::size_t> due;
        for (const auto& [byte, old] : before) {
            if (m_image[byte] != old)
                due.insert(due.end(), m_byteRecords[byte].begin(), m_byteRecords[byte].end());
        }
        // Testing for equality is enough, as timersBefore has left nothing earlier in the heap.
        while (!m_timers.empty() && m_timers.topTime() == time) {
            const std::size_t r = m_timers.top();
            m_timers.set(r, time + std::int64_t{m_images.sent[r].TimerSend} * 1000);
            due.push_back(r);
        }
        std::ranges::sort(due);
        // A record with several changed bytes is in the list several times but sends one frame.
        due.erase(std::unique(due.begin(), due.end()), due.end());
        for (std::size_t r : due) {
            if (Status sent = send(time, r); !sent)
                return sent;
        }
        return {};
    }

    const SimulationImages& m_images;
    std::int64_t m_endUs;
    const std::function<Status(const SentFrame&)>& m_onFrame;
    std::vector<std::uint8_t> m_image;
    std::vector<std::vector<std::size_t>> m_byteRecords; // on-change records per output byte
    RecordHeap m_timers;
    std::optional<std::int64_t> m_groupTime;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> m_rows; // of the time m_groupTime
    std::uint64_t m_sent = 0;
};

// The log parsed on reader threads, handed over in order. The file is cut
// into chunks; each reader takes every n-th chunk, reads it (and as much
// past its end as finishes its last line) and parses the lines that start in
// it, so parsing, the costliest part, runs on several cores while the
// simulation takes the chunks in turn. At most a few chunks are in flight,
// so memory stays bounded whatever the log's length.
struct ParsedBatch
{
    std::vector<LoggedLine> lines;      // every line starting in the chunk, blank ones too
    std::vector<std::string> problems;  // of the malformed lines, in order
    std::optional<std::size_t> tooLong; // the index of a line longer than MaxCandumpLineBytes, which ends the log
    std::uint64_t bytesDone = 0;        // of the log, after this chunk
};

// Chunk c belongs to reader c % Readers, so each reader's queue is in order by itself and next
// only has to alternate between the queues. A single thread may call next. The log must outlive
// the pipeline, and both readers call its readAt concurrently.
class ChunkPipeline
{
public:
    // The division rounds up: a log of 2.5 MiB makes 3 chunks, an empty one none.
    explicit ChunkPipeline(InputFile& log) : m_log(log), m_chunks((log.size() + ChunkBytes - 1) / ChunkBytes)
    {
        for (std::size_t w = 0; w < Readers; ++w)
            m_readers[w].thread = std::thread([this, w] { read(w); });
    }

    // The flag is set under the lock so that a reader between its test and its wait cannot miss
    // the wake-up. A reader in the middle of a chunk finishes it before it is joined.
    ~ChunkPipeline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        for (Reader& reader : m_readers)
            reader.thread.join();
    }

    // The threads hold a pointer to this object, so it must stay where it is.
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // The next chunk's lines; nothing after the last chunk.
    Result<std::optional<ParsedBatch>> next()
    {
        // m_next is used by the calling thread alone and needs no lock.
        if (m_next == m_chunks)
            return std::optional<ParsedBatch>{};
        Reader& reader = m_readers[m_next % Readers];
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !reader.ready.empty() || reader.finished; });
        // A finished reader that still owes this chunk has stopped on an error; whatever it queued
        // before that has been handed out first. After a batch with tooLong set, next must not be
        // called again, because that reader ends without an error to return.
        if (reader.ready.empty())
            return std::unexpected(reader.status.error());
        ParsedBatch batch = std::move(reader.ready.front());
        reader.ready.pop_front();
        ++m_next;
        lock.unlock();
        // Wakes a reader that waits for room in its queue.
        m_changed.notify_all();
        return std::optional<ParsedBatch>(std::move(batch));
    }

private:
    static constexpr std::size_t ChunkBytes = 1 << 20;
    static constexpr std::size_t Readers = 2;
    // At most four parsed batches are queued, besides those being parsed or simulated.
    static constexpr std::size_t ChunksInFlight = 2; // per reader

    // One thread's share: it fills ready, the simulation empties it, and status and finished are
    // set when the thread ends, all under m_mutex.
    struct Reader
    {
        std::thread thread;
        std::deque<ParsedBatch> ready;
        Status status;
        bool finished = false;
    };

    // Fills `buffer` from `offset`; false with the error in `status`.
    bool fill(std::size_t offset, std::vector<char>& buffer, Status& status)
    {
        // A read may bring fewer bytes than asked for, so reading goes on until the buffer is
        // full.
        for (std::size_t got = 0; got < buffer.size();) {
            auto read = m_log.readAt(offset + got, std::span<char>(buffer.data() + got, buffer.size() - got));
            if (!read) {
                status = std::unexpected(read.error());
                return false;
            }
            // End of file before the buffer is full: the buffer shrinks to the bytes that are
            // there, and parseChunk goes by its new size.
            if (*read == 0) {
                buffer.resize(got);
                break;
            }
            got += *read;
        }
        return true;
    }

    // The text of a problem is worked out for malformed lines alone and kept apart, which keeps
    // LoggedLine small. The n-th problem belongs to the n-th malformed line, and simulateReceived
    // pairs them by that order.
    void parseInto(ParsedBatch& batch, std::string_view line)
    {
        const CandumpLine parsed = parseCandumpLine(line);
        // Field by field into place: a whole entry built aside and copied
        // would be read back before its parts had landed.
        LoggedLine& logged = batch.lines.emplace_back();
        logged.timeUs = parsed.timeUs;
        logged.id = parsed.id;
        logged.kind = parsed.kind;
        logged.extended = parsed.extended;
        logged.dlc = static_cast<std::uint8_t>(parsed.dlc);
        logged.data = parsed.data;
        if (parsed.kind == CandumpLineKind::Malformed)
            batch.problems.push_back(candumpLineProblem(line));
    }

    // The lines that start in chunk `chunk`.
    bool parseChunk(std::size_t chunk, std::vector<char>& buffer, ParsedBatch& batch, Status& status)
    {
        const std::size_t size = m_log.size();
        const std::size_t start = chunk * ChunkBytes;
        const std::size_t stop = std::min(start + ChunkBytes, size);
        const std::size_t from = start > 0 ? start - 1 : 0; // the byte before tells whether a line starts here
        // Reads past the chunk by one longest line and its line end, so that a line starting on
        // the chunk's last byte can be completed here.
        buffer.resize(std::min(stop + MaxCandumpLineBytes + 1, size) - from);
        if (!fill(from, buffer, status))
            return false;
        const char* const data = buffer.data();
        std::size_t at = start - from;
        const std::size_t end = std::min(stop - from, buffer.size()); // lines starting before this are ours
        // No line end just before the chunk means it opens inside a line that belongs to an
        // earlier chunk, so that remainder is skipped.
        if (start > 0 && data[0] != '\n') {
            const void* newline = std::memchr(data + at, '\n', end - at);
            // One line covers the whole chunk, so none starts in it. The empty batch is still
            // handed over, since next expects one for every chunk.
            if (!newline) {
                batch.bytesDone = stop;
                return true;
            }
            // If that line end is the chunk's last byte, at equals end and the following line is
            // left to the next chunk, whose reader sees the same byte before its start.
            at = static_cast<std::size_t>(static_cast<const char*>(newline) - data) + 1;
        }
        // A first guess of 40 bytes a line, about 26000 lines; with shorter lines the vector
        // grows.
        batch.lines.reserve(ChunkBytes / 40);
        while (at < end) {
            const std::size_t available = buffer.size() - at;
            // The search stops after the longest allowed line and its end, so an overlong line is
            // noticed without scanning on.
            const void* found = std::memchr(data + at, '\n', std::min(available, MaxCandumpLineBytes + 1));
            std::size_t length = 0;
            if (found) {
                length = static_cast<std::size_t>(static_cast<const char*>(found) - (data + at));
            } else if (from + buffer.size() == size && available <= MaxCandumpLineBytes) {
                length = available; // the last line, without a line end
            } else {
                // The lines before the overlong one stay in the batch and are still simulated.
                batch.tooLong = batch.lines.size();
                break;
            }
            parseInto(batch, std::string_view(data + at, length));
            // Steps over the line end; after a last line without one, at lies beyond end and the
            // loop stops.
            at += length + 1;
        }
        batch.bytesDone = stop;
        return true;
    }

    // The body of a reader thread: reader 0 takes chunks 0, 2, 4 and reader 1 takes 1, 3, 5.
    // Parsing runs outside the lock, which covers only the queue and the flags.
    void read(std::size_t index)
    {
        Reader& reader = m_readers[index];
        std::vector<char> buffer;
        Status status;
        for (std::size_t chunk = index; chunk < m_chunks; chunk += Readers) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return reader.ready.size() < ChunksInFlight || m_stopped; });
                if (m_stopped)
                    break;
            }
            ParsedBatch batch;
            if (!parseChunk(chunk, buffer, batch, status))
                break;
            // Noted before the batch is moved into the queue.
            const bool last = batch.tooLong.has_value();
            {
                const std::lock_guard lock(m_mutex);
                reader.ready.push_back(std::move(batch));
            }
            m_changed.notify_all();
            if (last)
                break;
        }
        {
            // Every way out of the loop leads here, so next cannot wait for a reader that has
            // gone.
            const std::lock_guard lock(m_mutex);
            reader.status = std::move(status);
            reader.finished = true;
        }
        m_changed.notify_all();
    }

    InputFile& m_log;
    const std::size_t m_chunks;
    std::size_t m_next = 0; // the chunk the simulation takes next
    std::mutex m_mutex;
    // Serves both directions, room in a queue and a batch ready, which is why waits test a
    // condition and wake-ups go to all.
    std::condition_variable m_changed;
    bool m_stopped = false;
    std::array<Reader, Readers> m_readers; // last: their threads start once everything above exists
};

} // namespace

const char* eventKindName(SimulationEventKind kind)
{
    switch (kind) {
    case SimulationEventKind::Timeout:
        return "timeout";
    case SimulationEventKind::Resumed:
        return "resumed";
    case SimulationEventKind::Dlc:
        return "dlc";
    case SimulationEventKind::Unknown:
        return "unknown";
    }
    return "";
}

// The parameter group number is the 18 bits above the source address. If its second byte is below
// 240, the low byte is a destination address and is cleared, so messages to different nodes share
// a group: 0x18EF1234 gives 0xEF00, while 0x18FEF100 gives 0xFEF1.
std::uint32_t j1939Group(std::uint32_t id)
{
    std::uint32_t group = (id >> 8) & 0x3FFFFu;
    if (((group >> 8) & 0xFFu) < 240)
        group &= 0x3FF00u;
    return group;
}

// Makes one event of an unknown identifier, placed at its first appearance. The detail starts with
// the total count, so it is right only once the whole log has been counted.
SimulationEvent unknownEvent(const UnknownIdentifier& unknown)
{
    std::string detail = std::to_string(unknown.count);
    if (unknown.sameGroup) {
        char text[64];
        std::snprintf(text, sizeof text, "; J1939 PGN 0x%04X of ", j1939Group(unknown.id));
        detail += text + cobIdText(recordIdentifier(*unknown.sameGroup));
    }
    return {unknown.firstUs, unknown.id, unknown.extended, SimulationEventKind::Unknown, std::move(detail)};
}

// Lists the signals that can be followed, for each received record whose message the database
// knows; two records with one identifier each get their own entries. The entries point into the
// database, which must outlive the list and stay unchanged. Multiplexor indexes refer to positions
// in this list, so it must not be reordered.
std::vector<SimulatedSignal> simulationSignals(const SimulationImages& images, const SignalDatabase& database)
{
    std::vector<SimulatedSignal> signals;
    for (std::size_t r = 0; r < images.received.size(); ++r) {
        const FrameRecord& record = images.received[r];
        const SignalMessage* message = database.find(recordIdentifier(record) & 0x1FFFFFFFu, recordIsExtended(record));
        if (!message)
            continue;
        // A signal counts only if each byte it touches lies in the record and is mapped to the
        // image; otherwise part of its value would be missing.
        auto whole = [&](const Signal& signal) {
            const auto bytes = signalFrameBytes(signal);
            return signal.length > 0 && signal.length <= 64 && std::ranges::all_of(bytes, [&](int byte) {
                       return byte >= 0 && byte < record.Dimension &&
                              record.BytePos[static_cast<std::size_t>(byte)] != NoImageByte;
                   });
        };
        // A signal of a page is shown only with its multiplexor, which tells the page.
        std::optional<std::size_t> multiplexor;
        // Multiplexors get a pass of their own, because a signal of a page may stand before its
        // multiplexor in the file yet needs its index. With more than one, the last is used.
        for (const Signal& signal : message->signalList) {
            if (signal.multiplexor && whole(signal)) {
                multiplexor = signals.size();
                signals.push_back({&signal, r, record.BytePos, std::nullopt});
            }
        }
        for (const Signal& signal : message->signalList) {
            if (signal.multiplexor || !whole(signal) || (signal.multiplexPage && !multiplexor))
                continue;
            signals.push_back(
                {&signal, r, record.BytePos, signal.multiplexPage ? multiplexor : std::optional<std::size_t>{}});
        }
    }
    return signals;
}

// The physical value of a signal as the image holds it now, or nothing while its multiplexor
// selects another page.
std::optional<double> signalInImage(const std::vector<SimulatedSignal>& signals, std::size_t index,
                                    const std::vector<std::uint8_t>& image)
{
    // Puts the frame's data bytes together again from the image; bytes the record does not map
    // stay zero.
    auto frameData = [&](const SimulatedSignal& signal) {
        FrameData data{};
        for (std::size_t k = 0; k < data.size(); ++k) {
            const std::uint16_t position = signal.positions[k];
            if (position != NoImageByte && position < image.size())
                data[k] = image[position];
        }
        return data;
    };
    const SimulatedSignal& signal = signals[index];
    // A signal and its multiplexor come from the same record, so this one frame serves both.
    const FrameData data = frameData(signal);
    if (signal.multiplexor) {
        const Signal& multiplexor = *signals[*signal.multiplexor].signal;
        // multiplexPage can be read unchecked because simulationSignals sets a multiplexor only
        // for signals that have a page.
        if (rawSignalValue(multiplexor, data) != *signal.signal->multiplexPage)
            return std::nullopt;
    }
    return physicalSignalValue(*signal.signal, data);
}

// Simulates on the calling thread while the pipeline parses ahead, so the sink is called from this
// thread alone. The first error, from the log, the sink or a cancellation, ends the run, and the
// pipeline's destructor then stops and joins the readers. The sink may by then have received part
// of the results.
Result<ReceivedSummary> simulateReceived(const SimulationImages& images, const std::vector<SimulatedSignal>& signals,
                                         InputFile& log, const std::string& logName, SimulationSink& sink,
                                         const SimulationControl& control)
{
    ReceivedRun run(images, signals, logName, sink);
    const std::uint64_t total = log.size();
    ChunkPipeline pipeline(log);
    std::size_t number = 1;
    for (;;) {
        auto batch = pipeline.next();
        if (!batch)
            return std::unexpected(batch.error());
        if (!*batch)
            break;
        const ParsedBatch& lines = **batch;
        std::size_t problem = 0;
        // number runs on across the batches, since a batch does not know where in the log its
        // lines stand.
        for (std::size_t i = 0; i < lines.lines.size(); ++i, ++number) {
            const LoggedLine& line = lines.lines[i];
            const std::string_view why = line.kind == CandumpLineKind::Malformed
                                             ? std::string_view(lines.problems[problem++])
                                             : std::string_view();
            if (Status added = run.add(line, number, why); !added)
                return std::unexpected(added.error());
        }
        // The lines before it have been simulated by now, so number stands exactly at the overlong
        // line.
        if (lines.tooLong)
            return std::unexpected(lineTooLong(logName, number, MaxCandumpLineBytes));
        // Looked at once per batch, which is about every MiB of log.
        if (cancelled(control))
            return fail(std::string(SimulationCancelledMessage));
        if (control.progress)
            control.progress(std::min<std::uint64_t>(lines.bytesDone, total), total);
    }
    // An empty log has no batch, so this is its only progress call.
    if (control.progress)
        control.progress(total, total);
    return run.finish();
}

// Returns the number of frames sent. With outputs null the image stays zero and only records with
// a timer send.
Result<std::uint64_t> simulateSent(const SimulationImages& images, InputFile* outputs, const std::string& outputsName,
                                   std::int64_t endUs, const std::function<Status(const SentFrame&)>& onFrame,
                                   const SimulationControl& control)
{
    std::uint64_t frames = 0;
    // Wrapping the callback lets a long stretch of timer sends be cancelled even when no row
    // arrives in between. run keeps only a reference to it, so it must be declared first.
    const std::function<Status(const SentFrame&)> counted = [&](const SentFrame& frame) -> Status {
        if (++frames % ProgressFrames == 0 && cancelled(control))
            return fail(std::string(SimulationCancelledMessage));
        return onFrame(frame);
    };
    SentRun run(images, endUs, counted);
    if (outputs) {
        Status read =
            readLines(*outputs, MaxCandumpLineBytes, outputsName,
                      [&](std::string_view line, std::size_t number) { return run.row(line, number, outputsName); });
        if (!read)
            return std::unexpected(read.error());
    }
    return run.finish();
}

// Seconds with exactly six decimals: 1500000 gives "1.500000" and -250000 gives "-0.250000".
std::string secondsText(std::int64_t timeUs)
{
    char text[40];
    const bool negative = timeUs < 0;
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(timeUs) : static_cast<std::uint64_t>(timeUs);
    std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1000000),
                  static_cast<unsigned long long>(magnitude % 1000000));
    return text;
}

// One line in candump's log format: identifier 0x123 with the bytes 01 FF at 1.5 s gives
// "(1.500000) can0 123#01FF". Extended identifiers are padded to eight digits, standard ones to
// three, and the digit count is what tells a reader the format.
std::string sentFrameLine(std::int64_t startUs, const FrameRecord& record, const SentFrame& frame)
{
    // With eight data bytes and the longest time text, a line takes 54 characters.
    char text[96];
    const bool extended = recordIsExtended(record);
    int at = std::snprintf(text, sizeof text, "(%s) can0 %0*X#", secondsText(startUs + frame.timeUs).c_str(),
                           extended ? 8 : 3, recordIdentifier(record) & (extended ? 0x1FFFFFFFu : 0x7FFu));
    for (int k = 0; k < frame.dlc && at > 0; ++k)
        at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), "%02X",
                            frame.data[static_cast<std::size_t>(k)]);
    return std::string(text) + "\n";
}

} // namespace velmira
