/*
 * Places the unmapped bytes of each frame as one block in the image, at the start that aligns the
 * most values. autoMapAligned() marks the occupied image bytes and then takes the frames in order:
 * runOf() packs a frame into a run, alignedCount() scores each possible start, and the chosen
 * block is marked as occupied. Earlier frames thus choose first, and the result depends on frame
 * order. The work is done on a copy of the entries, returned together with the notes.
 */
#include "core/imagemap/AlignedAutoMap.h"

#include <algorithm>
#include <array>
#include <optional>

namespace velmira {

namespace {

// Where each unmapped data byte of a frame goes: its index among them, or -1.
struct FrameRun
{
    std::vector<int> unmapped;          // 0-based data bytes, ascending
    std::array<int, 8> index{};         // data byte -> index in unmapped, or -1
    std::vector<AlignmentRequest> wish; // the requests whose bytes all lie in the run, in a row
};

// Bytes that are mapped or not in use drop out, so the run has no holes: with only data bytes 2 to
// 5 unmapped, data byte 4 has index 2.
FrameRun runOf(const ByteMapEntry& entry, const std::vector<AlignmentRequest>& requests)
{
    FrameRun run;
    run.index.fill(-1);
    for (int n = 1; n <= 8; ++n) {
        if (entry.inUse(n) && entry.positions[static_cast<std::size_t>(n - 1)] == NoImageByte) {
            run.index[static_cast<std::size_t>(n - 1)] = static_cast<int>(run.unmapped.size());
            run.unmapped.push_back(n - 1);
        }
    }
    for (const AlignmentRequest& request : requests) {
        const int last = request.frameByte + request.bytes - 1;
        // An alignment below 2 holds at every start and could not influence the choice; leaving it
        // out also keeps a zero away from the modulo in alignedCount().
        if (request.frameByte < 0 || last > 7 || request.alignment < 2)
            continue;
        const int first = run.index[static_cast<std::size_t>(request.frameByte)];
        // Indices rise by one per unmapped byte, so comparing both ends is enough. Four bytes
        // starting at index 2 must end at index 5; a mapped byte between them would make it 4.
        if (first >= 0 && run.index[static_cast<std::size_t>(last)] == first + request.bytes - 1)
            run.wish.push_back(request);
    }
    return run;
}

// Tests where the value itself lands, not where the run starts: with start 3, a value at index 1
// sits on image byte 4 and meets an alignment of 4.
std::size_t alignedCount(const FrameRun& run, std::size_t start)
{
    return static_cast<std::size_t>(std::ranges::count_if(run.wish, [&](const AlignmentRequest& request) {
        const std::size_t at = start + static_cast<std::size_t>(run.index[static_cast<std::size_t>(request.frameByte)]);
        return at % static_cast<std::size_t>(request.alignment) == 0;
    }));
}

} // namespace

AlignedAutoMap autoMapAligned(const ProjectSide& side, const ByteMapState& state,
                              const std::vector<std::vector<AlignmentRequest>>& requests)
{
    const std::size_t size = imageSize(state.imageSize);
    std::vector<bool> taken(size, false);
    for (const ByteMapEntry& entry : state.entries) {
        for (std::uint16_t position : entry.positions) {
            // Positions beyond the image occupy nothing in it and would index past the end of
            // `taken`.
            if (position != NoImageByte && position < size)
                taken[position] = true;
        }
    }
    // The device reads its CAN polls from the poll byte: no frame byte is placed there.
    if (state.pollByte && *state.pollByte < size)
        taken[*state.pollByte] = true;
    AlignedAutoMap result{state.entries, 0, {}};
    static const std::vector<AlignmentRequest> none;
    for (std::size_t k = 0; k < result.entries.size(); ++k) {
        ByteMapEntry& entry = result.entries[k];
        const FrameRun run = runOf(entry, k < requests.size() ? requests[k] : none);
        const std::size_t length = run.unmapped.size();
        if (length == 0)
            continue;
        const std::string label =
            "row " + std::to_string(k + 1) + " Cob_Id " + (k < state.lines.size() ? state.lines[k] : std::string());
        // The free run whose start aligns the most values; the lowest such start.
        std::optional<std::size_t> best;
        std::size_t bestCount = 0;
        std::size_t freeSoFar = 0; // free bytes ending at `end`
        for (std::size_t end = 0; end < size; ++end) {
            freeSoFar = taken[end] ? 0 : freeSoFar + 1;
            // Too few free bytes in a row end here; a longer free stretch is tried at each start
            // inside it as `end` advances.
            if (freeSoFar < length)
                continue;
            const std::size_t start = end + 1 - length;
            const std::size_t count = alignedCount(run, start);
            // The strict comparison keeps the lowest start on a tie. With byte 0 taken and one
            // 2-byte value of alignment 2, start 1 is noted with count 0, then start 2 replaces it
            // with count 1.
            if (!best || count > bestCount) {
                best = start;
                bestCount = count;
            }
            // No later start can beat a full score. A frame without wishes has a full score of 0,
            // so it gets the first run that fits.
            if (bestCount == run.wish.size())
                break;
        }
        // Only this frame is passed over; a shorter one after it may still find room.
        if (!best) {
            result.notes.push_back(label + ": no free run of " + std::to_string(length) + " bytes left in the " +
                                   std::string(side.imageName) + " image; left unmapped");
            continue;
        }
        // Marking the bytes at once keeps the following frames off them.
        for (std::size_t i = 0; i < length; ++i) {
            entry.positions[static_cast<std::size_t>(run.unmapped[i])] = static_cast<std::uint16_t>(*best + i);
            taken[*best + i] = true;
        }
        result.assigned += length;
        for (const AlignmentRequest& request : run.wish) {
            const std::size_t at =
                *best + static_cast<std::size_t>(run.index[static_cast<std::size_t>(request.frameByte)]);
            if (at % static_cast<std::size_t>(request.alignment) != 0)
                result.notes.push_back(label + ": " + request.name + " starts at image byte " + std::to_string(at) +
                                       ", not on a multiple of " + std::to_string(request.alignment));
        }
    }
    return result;
}

} // namespace velmira
