// Matching frames between two versions: by side and identifier, an
// identifier held twice in order, and "moved" only for frames whose place
// among the frames both versions hold changed.

#include "core/diff/FolderDiff.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmira {
namespace {

// Image sources of received frames with these identifiers, in this order, each with a timeout.
DiffSource receivedFrames(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& frames)
{
    DiffSource source;
    source.kind = DiffSourceKind::Images;
    for (std::size_t row = 0; row < frames.size(); ++row) {
        FrameRecord record;
        record.CobId = frames[row].first;
        record.TimeOut = frames[row].second;
        record.Dimension = 1;
        source.frames.push_back({&ReceivedSide, row, record, {}});
    }
    return source;
}

// "moved 0x3" / "changed 0x1" / "added 0x5" / "removed 0x2", in the diff's order.
std::vector<std::string> changesOf(const FolderDiff& diff)
{
    std::vector<std::string> changes;
    for (const FrameChange& change : diff.frames)
        changes.push_back(std::string(frameChangeName(change.kind)) + " " + change.frame.id() +
                          (change.moved && change.kind == FrameChangeKind::Changed ? " moved" : ""));
    return changes;
}

TEST(FolderDiff, MatchesFramesByIdentifierAndFindsWhichMoved)
{
    using Frames = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const struct
    {
        const char* name;
        Frames before;
        Frames after;
        std::vector<std::string> changes;
        bool device;
    } cases[] = {
        {"same", {{1, 10}, {2, 10}}, {{1, 10}, {2, 10}}, {}, false},
        {"one moved to the top",
         {{1, 10}, {2, 10}, {3, 10}, {4, 10}},
         {{4, 10}, {1, 10}, {2, 10}, {3, 10}},
         {"moved 0x004"},
         false},
        {"reversed", {{1, 10}, {2, 10}, {3, 10}}, {{3, 10}, {2, 10}, {1, 10}}, {"moved 0x003", "moved 0x002"}, false},
        {"inserted and removed shift no one",
         {{1, 10}, {2, 10}, {3, 10}},
         {{9, 10}, {1, 10}, {3, 10}},
         {"added 0x009", "removed 0x002"},
         true},
        {"changed and moved", {{1, 10}, {2, 10}}, {{2, 20}, {1, 10}}, {"changed 0x002 moved"}, true},
        // Another format is another frame.
        {"format", {{1, 10}}, {{1 | ExtendedFrameBit, 10}}, {"removed 0x001", "added 0x00000001"}, true},
        // An identifier held twice: first with first, second with second.
        {"held twice", {{1, 10}, {1, 20}}, {{1, 10}, {1, 30}}, {"changed 0x001"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderDiff diff = diffSources(receivedFrames(c.before), receivedFrames(c.after));
        EXPECT_EQ(changesOf(diff), c.changes);
        EXPECT_EQ(diff.deviceChanges(), c.device);
    }
}

} // namespace
} // namespace velmira
