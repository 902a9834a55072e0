/*
 * Turns the signals of each frame into alignment requests and feeds them to the aligned auto-map
 * of both images. Requests are gathered per side into a list indexed by frame row, which is the
 * shape the mapper takes. The project-wide function maps both sides in memory first and saves the
 * two documents in one call at the end.
 */
#include "core/exchange/SignalAutoMap.h"

#include "core/base/AtomicFile.h"
#include "core/exchange/SignalTable.h"
#include "core/signals/SignalLayout.h"

namespace velmira {

std::vector<AlignmentRequest> alignmentRequests(const SignalMessage& message)
{
    std::vector<AlignmentRequest> requests;
    for (const Signal& signal : message.signalList) {
        // Signals for which alignmentWish() gives nothing add no request. The length turns from
        // bits into bytes here: a 32-bit signal asks for 4.
        if (auto wish = alignmentWish(signal))
            requests.push_back({wish->frameByte, signal.length / 8, wish->alignment, "signal " + signal.name});
    }
    return requests;
}

namespace {

std::vector<std::vector<AlignmentRequest>> requestsOf(const ProjectSignals& project, const ProjectSide& image,
                                                      std::size_t frames)
{
    // Starts with one empty list per frame, so frames without a message keep their place and the
    // index stays the row.
    std::vector<std::vector<AlignmentRequest>> requests(frames);
    for (const FrameSignals& frame : project.frames) {
        // Sides are told apart by address, so callers must pass ReceivedSide or SentSide itself; a
        // copy would match no frame. The row test keeps frames past the requested count from
        // writing outside the list.
        if (frame.image == &image && frame.message && frame.row < frames)
            requests[frame.row] = alignmentRequests(*frame.message);
    }
    return requests;
}

} // namespace

std::vector<std::vector<AlignmentRequest>> readAlignmentRequests(const std::string& projectDir,
                                                                 const ProjectSide& image, std::size_t frames)
{
    auto project = readFrameSignals(projectDir);
    // A read error yields the same shape as a project without signals, so callers can index by row
    // without a check.
    if (!project)
        return std::vector<std::vector<AlignmentRequest>>(frames);
    return requestsOf(*project, image, frames);
}

Result<AlignedProjectAutoMap> alignedAutoMapProject(const std::string& projectDir)
{
    auto project = readFrameSignals(projectDir);
    if (!project)
        return std::unexpected(project.error());
    AlignedProjectAutoMap counts;
    std::vector<std::pair<std::string, std::string>> documents;
    for (const ProjectSide* side : {&ReceivedSide, &SentSide}) {
        ByteMapPaths paths = byteMapPaths(projectDir, *side);
        auto state = openByteMap(paths, *side);
        if (!state)
            return std::unexpected(state.error());
        // One request list is made per entry of the opened map, which keeps both in step even if
        // the frame list is longer.
        AlignedAutoMap mapped = autoMapAligned(*side, *state, requestsOf(*project, *side, state->entries.size()));
        (side->isSent() ? counts.output : counts.input) = mapped.assigned;
        for (std::string& note : mapped.notes)
            counts.notes.push_back(std::string(side->mapFileName) + ": " + std::move(note));
        documents.emplace_back(paths.map, renderByteMap(*side, mapped.entries));
    }
    std::vector<FileContent> files;
    for (const auto& [path, text] : documents)
        files.push_back({path, text});
    // Nothing is written before this point, so an error on the second side leaves the first side's
    // document as it was.
    if (auto saved = saveFilesLocked(files); !saved)
        return std::unexpected(saved.error());
    return counts;
}

} // namespace velmira
