/*
 * Builds a byte-by-byte picture of an image from the positions that frame bytes name, and gives
 * free image bytes to frame bytes that have none. buildImageMap() and autoMap() work on values in
 * memory, while readImageMap() and autoMapProject() fetch those values through openByteMap()
 * first. Both cores limit the size setting with imageSize() and treat NoImageByte as "not mapped".
 * Frame bytes count from 1 to 8 but index the positions array from 0, hence the n - 1 in each
 * loop.
 */
#include "core/imagemap/ImageMap.h"

#include "core/base/AtomicFile.h"
#include "core/base/Workspace.h"

#include <algorithm>
#include <map>

namespace velmira {

std::string_view stateName(ImageByteState state)
{
    switch (state) {
    case ImageByteState::Free:
        return "free";
    case ImageByteState::Used:
        return "used";
    case ImageByteState::Shared:
        return "shared";
    case ImageByteState::Collision:
        return "collision";
    case ImageByteState::Beyond:
        return "beyond";
    }
    return "free";
}

std::size_t imageSize(std::int32_t numByteMax)
{
    // Clamping comes before the cast because a negative setting would turn into a huge size_t: -5
    // gives 0. With NoImageByte as the upper limit, the highest index stays one below it, so the
    // marker never names a real byte.
    return static_cast<std::size_t>(std::clamp<std::int32_t>(numByteMax, 0, NoImageByte));
}

ImageMap buildImageMap(const ProjectSide& side, const ByteMapState& state)
{
    ImageMap map;
    // Only the address is kept, so the side must outlive the map.
    map.side = &side;
    map.numByteMax = state.imageSize;
    const std::size_t size = imageSize(state.imageSize);
    map.bytes.resize(size);
    for (std::size_t b = 0; b < size; ++b)
        map.bytes[b].position = static_cast<std::uint32_t>(b);
    if (state.pollByte && *state.pollByte < size)
        map.bytes[*state.pollByte].poll = true;
    // Keyed by position, so that frame bytes naming the same position share one entry and the
    // entries come out in ascending order.
    std::map<std::uint32_t, std::vector<ImageByteOwner>> beyond;

    // The lists may differ in length; a frame lacking either its line or its entry is skipped,
    // while a missing mnemonic just becomes empty text.
    const std::size_t frames = std::min(state.lines.size(), state.entries.size());
    for (std::size_t k = 0; k < frames; ++k) {
        const ByteMapEntry& entry = state.entries[k];
        for (int n = 1; n <= 8; ++n) {
            const std::uint16_t v = entry.positions[static_cast<std::size_t>(n - 1)];
            if (v == NoImageByte)
                continue;
            ImageByteOwner owner{k, n, state.lines[k], k < state.mnemonics.size() ? state.mnemonics[k] : std::string()};
            if (v < size)
                map.bytes[v].owners.push_back(std::move(owner));
            else
                beyond[v].push_back(std::move(owner));
        }
    }

    ImageTotals& totals = map.totals;
    totals.size = size;
    for (ImageByte& byte : map.bytes) {
        // Totals count image bytes, not owners: three frame bytes on position 5 add one to shared
        // or collisions.
        if (byte.owners.empty()) {
            byte.state = ImageByteState::Free;
            ++totals.free;
        } else if (byte.owners.size() == 1) {
            byte.state = ImageByteState::Used;
            ++totals.used;
        } else if (side.refusesCollisions) {
            byte.state = ImageByteState::Collision;
            ++totals.collisions;
        } else {
            byte.state = ImageByteState::Shared;
            ++totals.shared;
        }
    }
    // Appended only after the loop above, which would otherwise overwrite Beyond and add these
    // bytes to the in-image totals. From here on an index equals its position only below size.
    for (auto& [position, owners] : beyond)
        map.bytes.push_back({position, ImageByteState::Beyond, std::move(owners)});
    totals.beyond = beyond.size();
    return map;
}

const ImageByte* pollByteOf(const ImageMap& map)
{
    // The result points into map.bytes, so it is valid only while the map lives and that vector is
    // unchanged.
    auto poll = std::ranges::find_if(map.bytes, &ImageByte::poll);
    return poll == map.bytes.end() ? nullptr : &*poll;
}

Result<ImageMap> readImageMap(const std::string& projectDir, const ProjectSide& side)
{
    auto state = openByteMap(byteMapPaths(projectDir, side), side);
    if (!state)
        return std::unexpected(state.error());
    return buildImageMap(side, *state);
}

Result<AutoMapResult> autoMap(const ProjectSide& side, std::int32_t numByteMax,
                              const std::vector<ByteMapEntry>& entries, std::optional<std::uint16_t> pollByte)
{
    const std::size_t size = imageSize(numByteMax);
    std::vector<bool> taken(size, false);
    // The PLC writes the poll byte itself; a frame byte there would be sent the poll counter.
    if (pollByte && *pollByte < size)
        taken[*pollByte] = true;
    std::size_t toMap = 0;
    for (const ByteMapEntry& entry : entries) {
        for (int n = 1; n <= 8; ++n) {
            const std::uint16_t v = entry.positions[static_cast<std::size_t>(n - 1)];
            // A set position reserves its byte even if the frame byte is not in use. One beyond
            // the image is neither reserved nor counted, and stays as it is.
            if (v != NoImageByte && v < size)
                taken[v] = true;
            else if (v == NoImageByte && entry.inUse(n))
                ++toMap;
        }
    }
    const std::size_t free = static_cast<std::size_t>(std::ranges::count(taken, false));
    // With 6 bytes, 0 and 2 named and 3 polled, three are free: three unmapped bytes get 1, 4 and
    // 5, a fourth is refused.
    if (toMap > free)
        return fail({.file = std::string(side.mapFileName),
                     .text = std::to_string(toMap) + " bytes to map, but only " + std::to_string(free) +
                             " free bytes in the " + std::string(side.imageName) + " image of " + std::to_string(size) +
                             " bytes (" + std::string(side.sizeElement()) + ")"});

    AutoMapResult result{entries, 0};
    std::size_t next = 0;
    for (ByteMapEntry& entry : result.entries) {
        for (int n = 1; n <= 8; ++n) {
            auto& position = entry.positions[static_cast<std::size_t>(n - 1)];
            if (position != NoImageByte || !entry.inUse(n))
                continue;
            // Needs no bounds check only because the count above used the same condition as this
            // loop and proved enough free bytes. next never goes back, since everything below it
            // is taken.
            while (taken[next])
                ++next;
            taken[next] = true;
            position = static_cast<std::uint16_t>(next);
            ++result.assigned;
        }
    }
    return result;
}

std::size_t unmappedFrameBytes(const std::vector<ByteMapEntry>& entries)
{
    std::size_t count = 0;
    for (const ByteMapEntry& entry : entries) {
        for (int n = 1; n <= 8; ++n) {
            // Same test as in autoMap(), so a position beyond the image counts as mapped here too.
            if (entry.positions[static_cast<std::size_t>(n - 1)] == NoImageByte && entry.inUse(n))
                ++count;
        }
    }
    return count;
}

std::string nothingToMapText(const ProjectSide& side)
{
    return "Nothing to map: every data byte in use already has a byte of the " + std::string(side.imageName) +
           " image.";
}

Result<ProjectAutoMap> autoMapProject(const std::string& projectDir)
{
    std::vector<std::pair<ByteMapPaths, std::string>> documents;
    ProjectAutoMap counts;
    for (const ProjectSide* side : ProjectSides) {
        ByteMapPaths paths = byteMapPaths(projectDir, *side);
        auto state = openByteMap(paths, *side);
        if (!state)
            return std::unexpected(state.error());
        auto mapped = autoMap(*side, state->imageSize, state->entries, state->pollByte);
        if (!mapped)
            return std::unexpected(mapped.error());
        (side->isSent() ? counts.output : counts.input) = mapped->assigned;
        // Saving waits until both sides have succeeded, so a refusal on the second leaves the
        // first unwritten. A side with nothing to map still joins the save, with a count of 0.
        documents.emplace_back(std::move(paths), renderByteMap(*side, mapped->entries));
    }
    std::vector<FileContent> files;
    for (const auto& [paths, text] : documents)
        files.push_back({paths.map, text});
    if (auto saved = saveFilesLocked(files); !saved)
        return std::unexpected(saved.error());
    return counts;
}

} // namespace velmira
