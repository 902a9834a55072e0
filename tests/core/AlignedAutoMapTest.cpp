// The aligned auto-map: each frame in one run of free image bytes, at the start
// that aligns most of its values, never spread and never moving a set byte.
#include "core/imagemap/AlignedAutoMap.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

// Builds byte maps in memory, runs the aligned auto-map on them and compares the result as short
// text. Each Frame of a case becomes one entry of a ByteMapState, with its alignment requests at
// the same index in a separate list. positions() turns the entries that come back into a line such
// as 0/2 3 4 5. The main test then feeds the result in again to show that a second run changes
// nothing.
struct Frame
{
    int dimension;
    std::vector<std::pair<int, std::uint16_t>> set; // 1-based data byte, image byte
    std::vector<AlignmentRequest> requests;
};

// The image bytes of every in-use data byte, "n" for none: "2 3/n n".
std::string positions(const std::vector<ByteMapEntry>& entries)
{
    std::string text;
    for (const ByteMapEntry& entry : entries) {
        text += text.empty() ? "" : "/";
        // Positions past the frame's dimension are not in use and are left out of the text.
        for (int n = 1; n <= entry.dimension; ++n) {
            const std::uint16_t v = entry.positions[static_cast<std::size_t>(n - 1)];
            text += (n > 1 ? " " : "") + (v == NoImageByte ? std::string("n") : std::to_string(v));
        }
    }
    return text;
}

TEST(AlignedAutoMap, placesEachFrameInOneAlignedRun)
{
    struct Case
    {
        const char* name;
        std::int32_t size;
        std::vector<Frame> frames;
        std::string expected;
        std::vector<std::string> notes;
    };
    // The first number is a data byte counted from 0, whereas Frame::set counts from 1.
    const AlignmentRequest word0{0, 2, 2, "signal A"};
    const AlignmentRequest word1{1, 2, 2, "signal B"};
    const AlignmentRequest word3{3, 2, 2, "signal C"};
    const AlignmentRequest dword2{2, 4, 4, "signal D"};
    // Where requests contradict, an even start suits only signal A while an odd one suits B and C,
    // so the frame goes to 1 and A is named. In the full image, bytes 4, 8, 10 and 11 are free: no
    // run of 3, but 10 and 11 still take the last frame.
    const std::vector<Case> cases = {
        {"a 16-bit value skips an odd start", 20, {{1, {{1, 0}}, {}}, {4, {}, {word0}}}, "0/2 3 4 5", {}},
        {"a 32-bit value at data byte 2 lands on a multiple of 4", 20, {{6, {}, {dword2}}}, "2 3 4 5 6 7", {}},
        {"contradicting values: most of them win, the rest are named",
         20,
         {{6, {}, {word0, word1, word3}}},
         "1 2 3 4 5 6",
         {"row 1 Cob_Id 0x101: signal A starts at image byte 1, not on a multiple of 2"}},
        {"no free run is left: the frame stays unmapped, never spread",
         12,
         {{8, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 6}, {7, 7}, {8, 9}}, {}}, {3, {}, {}}, {2, {}, {}}},
         "0 1 2 3 5 6 7 9/n n n/10 11",
         {"row 2 Cob_Id 0x102: no free run of 3 bytes left in the input image; left unmapped"}},
        {"set bytes stay, the others run together", 20, {{4, {{1, 15}}, {word1}}}, "15 0 1 2", {}},
        {"a value split by a set byte asks nothing", 20, {{4, {{2, 9}}, {word0}}}, "0 9 1 2", {}},
    };
    for (const Case& c : cases) {
        ByteMapState state;
        state.imageSize = c.size;
        std::vector<std::vector<AlignmentRequest>> requests;
        for (std::size_t k = 0; k < c.frames.size(); ++k) {
            const Frame& frame = c.frames[k];
            ByteMapEntry entry;
            entry.dimension = static_cast<std::uint8_t>(frame.dimension);
            for (auto [byte, position] : frame.set)
                entry.positions[static_cast<std::size_t>(byte - 1)] = position;
            // Pastes decimal digits behind the prefix, so the first row reads 0x101 as in the
            // notes.
            state.lines.push_back("0x" + std::to_string(101 + k));
            state.entries.push_back(entry);
            // State lines, entries and requests must grow together, as the index ties them to one
            // row.
            requests.push_back(frame.requests);
        }
        const AlignedAutoMap mapped = autoMapAligned(ReceivedSide, state, requests);
        EXPECT_EQ(positions(mapped.entries), c.expected) << c.name;
        EXPECT_EQ(mapped.notes, c.notes) << c.name;

        // A second run finds nothing left to place.
        state.entries = mapped.entries;
        const AlignedAutoMap again = autoMapAligned(ReceivedSide, state, requests);
        EXPECT_EQ(positions(again.entries), c.expected) << c.name;
        // This holds for the frame without room too: it stays unmapped and counts as nothing
        // assigned.
        EXPECT_EQ(again.assigned, 0u) << c.name;
    }
}

TEST(AlignedAutoMap, neverPlacesAFrameByteOnThePollByte)
{
    ByteMapState state;
    state.imageSize = 6;
    // With byte 1 taken, byte 0 is too short a run for 3 bytes, so the frame starts at 2.
    state.pollByte = 1;
    ByteMapEntry entry;
    entry.dimension = 3;
    state.lines.push_back("0x201");
    state.entries.push_back(entry);
    const AlignedAutoMap mapped = autoMapAligned(SentSide, state, {{}});
    EXPECT_EQ(positions(mapped.entries), "2 3 4");
    EXPECT_TRUE(mapped.notes.empty());
}

} // namespace
} // namespace velmira
