// The signals of a DBC file: how the reader takes them, where their bits lie,
// and how the project's signals file keeps them.
#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/exchange/DbcReader.h"
#include "core/exchange/FrameImport.h"
#include "core/exchange/SignalFile.h"
#include "core/plc/SignalCode.h"
#include "core/signals/SignalLayout.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace velmira {
namespace {

using test::TempFolder;

const std::string DbcCases = VELMIRA_TEST_DATA "/dbc";

// "M", "m1", "m1M" or empty, as the DBC writes it.
std::string muxText(const Signal& signal)
{
    // The page is tested for presence and not for being non-zero, so page 0 gives "m0". A signal
    // that is both on page 1 and a multiplexor gives "m1M".
    std::string text = signal.multiplexPage ? "m" + std::to_string(*signal.multiplexPage) : "";
    return text + (signal.multiplexor ? "M" : "");
}

// Returns the first match in file order, or nullptr when there is none. The pointer leads into
// file, so it must not be used after that DbcFile is gone or its lists have changed.
const Signal* findSignal(const DbcFile& file, std::string_view message, std::string_view name)
{
    for (const DbcMessage& m : file.messages) {
        for (const Signal& signal : m.signalList) {
            if (m.symbol == message && signal.name == name)
                return &signal;
        }
    }
    return nullptr;
}

// One row per signal, found by message and signal name, so the rows need not follow the order of
// the file.
TEST(DbcSignals, readsEveryDefinition)
{
    struct Expected
    {
        const char* message;
        const char* name;
        const char* mux;
        int startBit;
        int length;
        ByteOrder order;
        SignalValueType type;
        // Compared with EXPECT_EQ and no tolerance: the reader must give the same double as the
        // compiler does for the same decimal text.
        double factor, offset, minimum, maximum;
        const char* unit;
        std::vector<std::string> receivers;
        const char* comment;
    };
    using enum ByteOrder;
    using enum SignalValueType;
    // Most limits follow from length, sign and scaling. Torque is 10 bits signed, so -512 * 0.5 -
    // 10 = -266 and 511 * 0.5 - 10 = 245.5; Temperature ends at 4095 * 0.1 - 40 = 369.5. Others
    // show that limits are taken as written: Total keeps 0 and 0. Broken starts at bit 70, beyond
    // an eight-byte frame, and is still read.
    const std::vector<Expected> cases = {
        {"MotorStatus", "Speed", "", 0, 16, Intel, Unsigned, 0.125, 0, 0, 8191.875, "rpm", {"Gateway", "Panel"}, ""},
        {"MotorStatus",
         "Torque",
         "",
         16,
         10,
         Intel,
         Signed,
         0.5,
         -10,
         -266,
         245.5,
         "Nm",
         {"Gateway"},
         "Shaft torque, 10 bits, two's complement"},
        {"MotorStatus",
         "Temperature",
         "",
         39,
         12,
         Motorola,
         Unsigned,
         0.1,
         -40,
         -40,
         369.5,
         "degC",
         {"Gateway"},
         "Winding \"hot spot\"\nover two lines"},
        {"MotorStatus", "State", "", 62, 2, Intel, Unsigned, 1, 0, 0, 3, "", {}, ""},
        {"Measures", "Current", "", 16, 32, Intel, Float, 1, 0, -3.4e38, 3.4e38, "A", {"Gateway"}, ""},
        {"Energy", "Total", "", 0, 64, Intel, Double, 1, 0, 0, 0, "kWh", {"Gateway"}, ""},
        {"Paged", "Page", "M", 0, 8, Intel, Unsigned, 1, 0, 0, 255, "", {"Gateway"}, ""},
        {"Paged", "Voltage", "m0", 8, 16, Intel, Unsigned, 0.01, 0, 0, 655.35, "V", {"Gateway"}, ""},
        {"Paged", "Pressure", "m1", 8, 16, Motorola, Unsigned, 0.1, 0, 0, 6553.5, "bar", {"Panel"}, ""},
        {"Paged", "Broken", "", 70, 8, Intel, Unsigned, 1, 0, 0, 1, "", {"Gateway"}, ""},
        {"Nested", "Inner", "m1M", 4, 4, Intel, Unsigned, 1, 0, 0, 15, "", {"Gateway"}, ""},
        {"Nested", "Leaf", "m2", 8, 8, Intel, Unsigned, 1, 0, 0, 255, "", {"Gateway"}, ""},
    };
    auto read = readDbc(test::readFile(DbcCases + "/signals.dbc"), "signals.dbc");
    ASSERT_TRUE(read) << read.error().message();
    for (const Expected& want : cases) {
        const std::string label = std::string(want.message) + "." + want.name;
        const Signal* got = findSignal(*read, want.message, want.name);
        // Has to stop the test, since the lines below dereference the pointer.
        ASSERT_NE(got, nullptr) << label;
        EXPECT_EQ(muxText(*got), want.mux) << label;
        EXPECT_EQ(got->startBit, want.startBit) << label;
        EXPECT_EQ(got->length, want.length) << label;
        EXPECT_EQ(got->byteOrder, want.order) << label;
        EXPECT_EQ(got->valueType, want.type) << label;
        EXPECT_EQ(got->factor, want.factor) << label;
        EXPECT_EQ(got->offset, want.offset) << label;
        EXPECT_EQ(got->minimum, want.minimum) << label;
        EXPECT_EQ(got->maximum, want.maximum) << label;
        EXPECT_EQ(got->unit, want.unit) << label;
        EXPECT_EQ(got->receivers, want.receivers) << label;
        EXPECT_EQ(got->comment, want.comment) << label;
    }
    // The lookups here are not checked for nullptr; they rely on the loop above, which has already
    // found both signals.
    EXPECT_EQ(findSignal(*read, "MotorStatus", "State")->values,
              (std::vector<SignalValueText>{{0, "Off"}, {1, "Ready"}, {2, "Running"}, {3, "Fault"}}));
    EXPECT_EQ(findSignal(*read, "Paged", "Page")->values,
              (std::vector<SignalValueText>{{0, "Electrical"}, {1, "Hydraulic"}}));
    EXPECT_EQ(read->messages[0].comment, "Motor status, every 10 ms");
    EXPECT_EQ(read->baudRate, 250000u);
    EXPECT_TRUE(read->j1939);
    // The J1939 mark is kept for the file and for each message. The next line confirms that index
    // 2 is the Energy message, so this check speaks about the intended one.
    EXPECT_TRUE(read->messages[2].j1939);
    EXPECT_EQ(read->messages[2].symbol, "Energy");

    // The unreadable signal is left out and named; the extended multiplexing is refused.
    ASSERT_EQ(read->warnings.size(), 2u);
    // Warnings come in file order and name the file and line, which is why they can be compared by
    // index and as whole texts.
    EXPECT_EQ(read->warnings[0],
              "signals.dbc: line 32: message Paged: signal Unreadable has a layout that cannot be read: skipped");
    EXPECT_EQ(read->warnings[1], "signals.dbc: line 56: message Nested: extended multiplexing (SG_MUL_VAL_) is not "
                                 "kept; its signals read as simple multiplexing");
}

TEST(SignalLayout, placesBitsInFrameBytes)
{
    struct Case
    {
        int startBit;
        int length;
        ByteOrder order;
        std::vector<int> bytes;
        // Empty when the signal asks for no alignment. Otherwise the frame byte it starts at and
        // the multiple that byte should land on.
        std::optional<std::pair<int, int>> wish; // frame byte, alignment
    };
    using enum ByteOrder;
    // An Intel signal counts up from its lowest bit: 4|16 covers bits 4 to 19, so bytes 0 to 2. A
    // Motorola start bit is the highest bit, and the signal runs down to bit 0 of its byte and on
    // at bit 7 of the next: 39|12 takes all of byte 4 and the top four bits of byte 5. Only the
    // Intel signals of 16, 32 and 64 bits that start on a byte have a wish, and 64 bits ask for 4,
    // not 8.
    const std::vector<Case> cases = {
        {0, 16, Intel, {0, 1}, std::pair{0, 2}},
        {16, 10, Intel, {2, 3}, std::nullopt},
        {16, 32, Intel, {2, 3, 4, 5}, std::pair{2, 4}},
        {0, 64, Intel, {0, 1, 2, 3, 4, 5, 6, 7}, std::pair{0, 4}},
        {4, 16, Intel, {0, 1, 2}, std::nullopt},
        {62, 2, Intel, {7}, std::nullopt},
        {70, 8, Intel, {8, 9}, std::nullopt},
        {7, 8, Motorola, {0}, std::nullopt},
        {7, 16, Motorola, {0, 1}, std::nullopt},
        {39, 12, Motorola, {4, 5}, std::nullopt},
        {8, 16, Motorola, {1, 2, 3}, std::nullopt},
        {0, 2, Motorola, {0, 1}, std::nullopt},
        // Start bits no file gives: bits before bit 0 lie in no byte, and none near the largest int overflows.
        {-4, 8, Intel, {0}, std::nullopt},
        {-16, 8, Intel, {}, std::nullopt},
        {std::numeric_limits<int>::max() - 2, 8, Intel, {268435455, 268435456}, std::nullopt},
        {std::numeric_limits<int>::max() - 7, 16, Motorola, {268435455, 268435456, 268435457}, std::nullopt},
    };
    for (const Case& c : cases) {
        Signal signal;
        signal.startBit = c.startBit;
        signal.length = c.length;
        signal.byteOrder = c.order;
        // Written as in a DBC file, where @1 is Intel and @0 is Motorola, for example "39|12@0".
        const std::string label =
            std::to_string(c.startBit) + "|" + std::to_string(c.length) + "@" + (c.order == Intel ? "1" : "0");
        EXPECT_EQ(signalFrameBytes(signal), c.bytes) << label;
        // The PLC code's bit runs lie in the same bytes, or there are none when a bit lies beyond the eight.
        std::vector<int> runBytes;
        // Neighbouring runs in the same byte count once. A byte that came back after another one
        // would stay in the list twice and fail the comparison.
        for (const BitRun& run : signalBitRuns(signal))
            if (runBytes.empty() || runBytes.back() != run.frameByte)
                runBytes.push_back(run.frameByte);
        // Sorted because signalFrameBytes is expected in ascending order, while the order of the
        // runs is left open here.
        std::ranges::sort(runBytes);
        // The bytes ascend, so the last one is enough to test the upper end. The start bit needs
        // its own test: -4|8 touches byte 0 and yet must give no runs, as half of its bits lie
        // before the frame.
        const bool inFrame = c.startBit >= 0 && !c.bytes.empty() && c.bytes.back() < 8;
        EXPECT_EQ(runBytes, inFrame ? c.bytes : std::vector<int>{}) << label;
        auto wish = alignmentWish(signal);
        // Both sides must agree on whether there is a wish before either optional is dereferenced.
        ASSERT_EQ(wish.has_value(), c.wish.has_value()) << label;
        if (wish) {
            EXPECT_EQ(wish->frameByte, c.wish->first) << label;
            EXPECT_EQ(wish->alignment, c.wish->second) << label;
        }
    }
}

// Written and read back, a file gives the same definitions, and writing them again the same text.
TEST(SignalFile, roundTripsTheDefinitions)
{
    // The list mixes small cases with larger public files, so names, comments, multiplexing and
    // floating-point values all pass through the writer.
    for (const char* file : {"signals.dbc", "vehicle.dbc", "nodes.dbc", "twins.dbc", "multiline-comment.dbc",
                             "public/open_actuator.dbc", "public/CSS-Electronics-SAE-J1939-DEMO.dbc",
                             "public/motohawk.dbc", "public/floating_point.dbc", "public/multiplex_choices.dbc"}) {
        auto first = readSignalText(test::readFile(DbcCases + "/" + file), file);
        ASSERT_TRUE(first) << file << ": " << first.error().message();
        // The rendered text is not compared with the input, whose spacing and order may differ.
        // Only what it says has to survive.
        const std::string text = renderSignalFile(first->database);
        auto second = readSignalText(text, "signals.dbc");
        ASSERT_TRUE(second) << file << ": " << second.error().message();
        // The first reading may warn about its input, but what the writer produces must be read
        // without any warning. The front() after it is evaluated only on failure, when the list is
        // not empty.
        EXPECT_TRUE(second->warnings.empty()) << file << ": " << second->warnings.front();
        EXPECT_EQ(second->database, first->database) << file << "\n" << text;
        // The written form must be stable, or saving unchanged signals would alter the file.
        EXPECT_EQ(renderSignalFile(second->database), text) << file;
    }
}

TEST(SignalFile, readsAHandEditedFileAsItStands)
{
    TempFolder project;
    // A project without a signals file is not an error: the call succeeds and holds an empty
    // optional. Callers therefore have to test twice, first for failure and then for presence.
    auto none = loadProjectSignals(project.path().string());
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_FALSE(none->has_value());

    // Deliberately irregular: CRLF line ends, a tab before SG_, spaces missing or added around the
    // punctuation, and no VERSION or BU_ line. 384 is 0x180, the identifier looked up below.
    project.write("signals.dbc", "BO_ 384 Pump: 3 Vector__XXX\r\n"
                                 "\tSG_ Flow:8|16@1 + (0.5,0)[0|100]\"l/min\" PLC\r\n"
                                 "CM_ SG_ 384 Flow \"hand-written\";\r\n"
                                 "VAL_ 384 Flow 65535 \"n/a\" ;\r\n");
    auto loaded = loadProjectSignals(project.path().string());
    ASSERT_TRUE(loaded) << loaded.error().message();
    ASSERT_TRUE(loaded->has_value());
    const SignalMessage* pump = (*loaded)->database.find(0x180, false);
    ASSERT_NE(pump, nullptr);
    EXPECT_EQ(pump->dlc, 3);
    // Vector__XXX is the DBC placeholder for no node, so it reads as an empty transmitter and not
    // as a name.
    EXPECT_TRUE(pump->transmitter.empty());
    ASSERT_EQ(pump->signalList.size(), 1u);
    const Signal& flow = pump->signalList[0];
    EXPECT_EQ(flow.startBit, 8);
    EXPECT_EQ(flow.length, 16);
    EXPECT_EQ(flow.factor, 0.5);
    EXPECT_EQ(flow.unit, "l/min");
    // The receiver is kept although no BU_ line declares it.
    EXPECT_EQ(flow.receivers, std::vector<std::string>{"PLC"});
    EXPECT_EQ(flow.comment, "hand-written");
    EXPECT_EQ(flow.values, (std::vector<SignalValueText>{{65535, "n/a"}}));
    // The second argument asks for the extended format. The same number in the other format is a
    // different message and must not be found.
    EXPECT_EQ((*loaded)->database.find(0x180, true), nullptr);
}

// Importing keeps every imported message's signals; importing again replaces
// those of the same identifier and format and keeps the others.
TEST(SignalFile, importStoresAndUpdatesTheMessages)
{
    TempFolder project;
    const std::string dir = project.path().string();
    // twins.dbc brings identifier 0x100 twice, once standard and once extended, which is what
    // makes the format matter in the update below.
    auto first = importFrames(dir, DbcCases + "/twins.dbc", ReceivedSide, {});
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_TRUE(first->signalsWritten);
    EXPECT_EQ(first->signalMessages, 2u);

    // In a DBC file bit 31 marks an extended identifier: 2147483904 is 0x80000100, so ExtFrame is
    // extended 0x100. 512 is 0x200 and new to the project.
    project.write("update.dbc", "VERSION \"\"\nBU_: A\n"
                                "BO_ 2147483904 ExtFrame: 6 A\n SG_ Level : 8|8@1+ (2,0) [0|510] \"%\" A\n"
                                "BO_ 512 Other: 1 A\n SG_ Flag : 0|1@1+ (1,0) [0|1] \"\" A\n");
    auto again = importFrames(dir, dir + "/update.dbc", ReceivedSide, {});
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_TRUE(again->signalsWritten);
    // ExtFrame is already in the project and counts as a duplicate, yet its signals are still
    // brought up to date, as the checks on the stored file show.
    EXPECT_EQ(again->duplicates.size(), 1u);

    auto loaded = loadProjectSignals(dir);
    ASSERT_TRUE(loaded && loaded->has_value());
    const SignalDatabase& kept = (*loaded)->database;
    // Two from the first import and one new; ExtFrame replaces its earlier entry and adds none.
    ASSERT_EQ(kept.messages.size(), 3u);
    const SignalMessage* standard = kept.find(0x100, false);
    const SignalMessage* extended = kept.find(0x100, true);
    ASSERT_TRUE(standard && extended && kept.find(0x200, false));
    // The standard twin shares the number 0x100 with the updated message and has to stay
    // untouched.
    EXPECT_EQ(standard->name, "StdFrame");
    // The list is replaced as a whole, not merged: only the Level signal of update.dbc is left.
    ASSERT_EQ(extended->signalList.size(), 1u);
    EXPECT_EQ(extended->signalList[0].name, "Level");

    // The same file once more changes nothing, so nothing is written.
    const std::string text = project.read("signals.dbc");
    auto same = importFrames(dir, dir + "/update.dbc", ReceivedSide, {});
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->signalsWritten);
    // Compared byte for byte, so a rewrite that went unreported would show if it changed the text.
    EXPECT_EQ(project.read("signals.dbc"), text);
}

// The frame table, its byte map and the signals file are one save: a write
// that fails anywhere in it (the disk full after so many bytes) leaves all
// three as they were.
TEST(SignalFile, aFailedImportWritesNoneOfTheThreeFiles)
{
    TempFolder project;
    const std::string dir = project.path().string();
    // A successful import first, so all three files exist with known content that a partial write
    // could damage.
    ASSERT_TRUE(importFrames(dir, DbcCases + "/twins.dbc", ReceivedSide, {}));
    const std::vector<std::string> files{"Receive_Frame.xml", "Receive_Info.xml", "signals.dbc"};
    std::vector<std::string> before;
    for (const std::string& file : files)
        before.push_back(project.read(file));
    // The size of the three files as they stand, used as the largest budget below.
    std::size_t total = 0;
    for (const std::string& bytes : before)
        total += bytes.size();

    // The budgets move the failure along the save: before the first byte, within the first 40
    // bytes, a little past the old size of the frame table, and after as many bytes as all three
    // files held before. nodes.dbc adds messages, so even the last one is expected to run out.
    for (std::size_t budget : {std::size_t{0}, std::size_t{40}, before[0].size() + 20, total}) {
        setWriteFaultAfterBytes(budget);
        auto refused = importFrames(dir, DbcCases + "/nodes.dbc", ReceivedSide, {});
        // Cleared before anything is checked. The fault is set outside this test's own objects, so
        // left in place it would also hit the next import and whatever test writes after this one.
        setWriteFaultAfterBytes(std::nullopt);
        EXPECT_FALSE(refused) << "budget " << budget;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(project.read(files[i]), before[i]) << files[i] << ", budget " << budget;
    }
    // The same import without the fault must go through. That shows the refusals came from the
    // failed writes and not from nodes.dbc, and that they left nothing behind that blocks a later
    // save.
    auto done = importFrames(dir, DbcCases + "/nodes.dbc", ReceivedSide, {});
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_TRUE(done->signalsWritten);
    EXPECT_EQ(done->signalMessages, 4u);
}

} // namespace
} // namespace velmira
