// The pieces of the simulation below the command line: a signal's value from
// its data bytes, the candump line parser's fast and general timestamp forms,
// a streamed output that replaces a file only once complete, and Cancel.

#include "core/simulation/Simulation.h"

#include "CoreTestSupport.h"
#include "core/base/OutputFile.h"
#include "core/exchange/CandumpReader.h"
#include "core/signals/SignalDecoder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace velmira;
using velmira::test::readFile;
using velmira::test::TempFolder;
using velmira::test::writeFile;

// Builds a signal from its layout alone. With the default factor 1 and offset 0 the physical value
// equals the raw value, so a case that names neither tests just the bit layout and the type.
Signal signal(int start, int length, ByteOrder order, SignalValueType type, double factor = 1, double offset = 0)
{
    Signal s;
    s.name = "S";
    s.startBit = start;
    s.length = length;
    s.byteOrder = order;
    s.valueType = type;
    s.factor = factor;
    s.offset = offset;
    return s;
}

TEST(SignalDecoder, ReadsEveryLayoutAndType)
{
    using enum ByteOrder;
    using enum SignalValueType;
    // The floating-point bytes are copied in the host's order, so the two Intel cases that use
    // them hold on a little-endian host. The float sits in bytes 4 to 7, which is start bit 32;
    // the other bytes stay zero.
    FrameData floats{};
    const float level = -12.5f;
    std::memcpy(floats.data() + 4, &level, 4);
    FrameData doubles{};
    const double pressure = 1013.25;
    std::memcpy(doubles.data(), &pressure, 8);
    // Worked values: bytes F0 AB read as 0xABF0, and 12 bits from bit 4 give 0xABF. Bytes E8 03
    // are 1000, times 0.1 minus 40 gives 60. For Motorola, 0x3C is 0011 1100, so four bits down
    // from bit 5 give 0xF, and a signed 0xFFF is -1, times 0.5 minus 40 gives -40.5.
    struct Case
    {
        const char* name;
        Signal signal;
        FrameData data;
        double value;
    } cases[] = {
        {"intel byte", signal(8, 8, Intel, Unsigned), {0x00, 0x7B}, 123},
        {"intel 16 bits over two bytes", signal(0, 16, Intel, Unsigned), {0x34, 0x12}, 0x1234},
        {"intel 12 bits from bit 4", signal(4, 12, Intel, Unsigned), {0xF0, 0xAB}, 0xABF},
        {"intel signed", signal(0, 12, Intel, Signed), {0xFF, 0x0F}, -1},
        {"intel factor and offset", signal(0, 16, Intel, Unsigned, 0.1, -40), {0xE8, 0x03}, 60},
        // Motorola: start bit 7 of byte 0 is the most significant, then on to byte 1.
        {"motorola 16 bits", signal(7, 16, Motorola, Unsigned), {0x12, 0x34}, 0x1234},
        {"motorola 12 bits from bit 23", signal(23, 12, Motorola, Unsigned), {0, 0, 0xAB, 0xC0}, 0xABC},
        {"motorola signed", signal(23, 12, Motorola, Signed, 0.5, -40), {0, 0, 0xFF, 0xF0}, -40.5},
        {"motorola 4 bits inside a byte", signal(5, 4, Motorola, Unsigned), {0x3C}, 0xF},
        {"float", signal(32, 32, Intel, Float), floats, -12.5},
        {"double", signal(0, 64, Intel, Double), doubles, 1013.25},
        {"64-bit unsigned", signal(0, 64, Intel, Unsigned), {0, 0, 0, 0, 0, 0, 0, 0x80}, 9223372036854775808.0},
    };
    // The comparison is exact, without a tolerance, so a new case needs a value that the scaling
    // yields to the last bit.
    for (const Case& c : cases)
        EXPECT_EQ(physicalSignalValue(c.signal, c.data), c.value) << c.name;
}

// Fraction digits are scaled to microseconds and cut, not rounded: 12.5 gives 12500000, and
// .249713999 gives 249713. A line is malformed when a time has a stray letter or too many digits,
// when no blank follows the bracket, when a three-digit identifier is above 7FF, or when the data
// has an odd number of digits.
TEST(CandumpLineParser, ReadsTheUsualAndTheOtherTimestampForms)
{
    struct Case
    {
        const char* line;
        CandumpLineKind kind;
        // Stays 0 for malformed and blank lines, where the loop below does not compare it.
        std::int64_t timeUs;
    } cases[] = {
        {"(1436509052.249713) can0 181#0102", CandumpLineKind::Data, 1436509052249713},
        {"  (1436509052.249713) can0 181#0102 R", CandumpLineKind::Data, 1436509052249713},
        {"(12.5) vcan1 181#", CandumpLineKind::Data, 12500000},
        {"(12) can0 181#R", CandumpLineKind::Remote, 12000000},
        {"(1436509052.249713999) can0 181##1AA", CandumpLineKind::FlexibleData, 1436509052249713},
        {"(999999999999.000001) can0 18FEF100#11", CandumpLineKind::Data, 999999999999000001},
        {"(1436509052.24971x) can0 181#01", CandumpLineKind::Malformed, 0},
        {"(143650905a.249713) can0 181#01", CandumpLineKind::Malformed, 0},
        {"(14365090521436509905060708.5) can0 181#01", CandumpLineKind::Malformed, 0},
        {"(1436509052.249713)can0 181#01", CandumpLineKind::Malformed, 0},
        {"(1436509052.249713) can0 800#01", CandumpLineKind::Malformed, 0},
        {"(1436509052.249713) can0 181#012", CandumpLineKind::Malformed, 0},
        {"(1436509052.249713) can0 20000080#0000000000000000", CandumpLineKind::ErrorFrame, 1436509052249713},
        {" \t\r", CandumpLineKind::Blank, 0},
    };
    for (const Case& c : cases) {
        const CandumpLine parsed = parseCandumpLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        if (c.kind != CandumpLineKind::Malformed && c.kind != CandumpLineKind::Blank) {
            EXPECT_EQ(parsed.timeUs, c.timeUs) << c.line;
        }
    }
    // Eight identifier digits make the frame extended. Checking the last of the eight data bytes
    // shows that the whole payload was taken over.
    const CandumpLine frame = parseCandumpLine("(1.000000) can0 18FEF100#0102030405060708");
    EXPECT_TRUE(frame.extended);
    EXPECT_EQ(frame.id, 0x18FEF100u);
    EXPECT_EQ(frame.dlc, 8);
    EXPECT_EQ(frame.data[7], 0x08);
    // The reason for a malformed line comes from a separate call, which quotes the offending part
    // as it stands in the line.
    EXPECT_EQ(candumpLineProblem("(1.000000) can0 181#0G"), "the data \"0G\" is not 0 to 8 bytes in hexadecimal");
}

TEST(OutputStream, ReplacesAFileOnlyWhenCommitted)
{
    const TempFolder folder;
    const auto path = folder.path() / "table.csv";
    writeFile(path, "old\n");
    {
        auto stream = OutputStream::open(path);
        ASSERT_TRUE(stream);
        // Far more than the four bytes of the old file, so output that went straight into the
        // target would show up in the read below.
        ASSERT_TRUE(stream->write(std::string(200000, 'x')));
    } // dropped: an error or a cancel
    EXPECT_EQ(readFile(path), "old\n");
    // One entry is left in the folder, table.csv itself, so an uncommitted stream must also clean
    // up after itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";

    auto stream = OutputStream::open(path);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(stream->write("new\n"));
    // The stream is still alive when the file is read next, so the replacement has to happen in
    // commit and not in the destructor.
    ASSERT_TRUE(stream->commit());
    EXPECT_EQ(readFile(path), "new\n");
}

// Accepts each report and drops it, answering with a default Status so that the run goes on. It
// serves the tests that look at the summary, the progress or the error and not at the simulated
// values.
class NoSink final : public SimulationSink
{
public:
    Status imageChanged(std::int64_t, std::uint16_t, std::uint8_t) override { return {}; }
    Status signalChanged(std::int64_t, std::size_t, double) override { return {}; }
    Status eventOccurred(const SimulationEvent&) override { return {}; }
};

TEST(Simulation, StopsWhenCancelledAndReportsProgress)
{
    const TempFolder folder;
    std::string log;
    // Adding 100000 keeps the fraction at six digits. The last line, n = 49999, is stamped
    // 149.100999, and the times never run backwards.
    for (int n = 0; n < 50000; ++n)
        log += "(" + std::to_string(100 + n / 1000) + "." + std::to_string(100000 + n % 1000) + ") can0 181#01\n";
    writeFile(folder.path() / "bus.log", log);
    SimulationImages images;
    images.received.push_back(FrameRecord{.CobId = 0x181, .TimeOut = 10, .Dimension = 1});
    NoSink sink;

    auto file = InputFile::open(folder.path() / "bus.log");
    ASSERT_TRUE(file);
    std::uint64_t lastDone = 0;
    SimulationControl control;
    // The callback counts bytes: done may not fall, total is the size of the log, and the last
    // report must reach that size. It writes to lastDone by reference, so that variable has to
    // outlive the runs.
    control.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_GE(done, lastDone);
        EXPECT_EQ(total, log.size());
        lastDone = done;
    };
    auto whole = simulateReceived(images, {}, *file, "bus.log", sink, control);
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_EQ(whole->matchedFrames, 50000u);
    EXPECT_EQ(lastDone, log.size());

    // Set before the run starts, so no timing is involved. The progress callback stays in place
    // with lastDone at the full size, so a report of fewer bytes from this second run would fail
    // its check.
    std::atomic<bool> cancel{true};
    control.cancel = &cancel;
    auto again = InputFile::open(folder.path() / "bus.log");
    ASSERT_TRUE(again);
    auto stopped = simulateReceived(images, {}, *again, "bus.log", sink, control);
    ASSERT_FALSE(stopped);
    // Cancelling ends in an error with a fixed message, not in a partial summary.
    EXPECT_EQ(stopped.error().message(), SimulationCancelledMessage);
}

// A log of several chunks: lines cut by a chunk's end, malformed lines far
// into the log named with their numbers, a last line without a line end, and
// a line too long, which stops the run with its number.
TEST(Simulation, CountsLinesAcrossTheChunksOfALongLog)
{
    const TempFolder folder;
    std::string log;
    std::size_t lines = 0;
    std::vector<std::size_t> malformed;
    for (int n = 0; n < 120000; ++n) {
        ++lines;
        if (n % 25000 == 24999) {
            log += "bad line " + std::string(static_cast<std::size_t>(n % 7), 'x') + "\n";
            malformed.push_back(lines);
            continue;
        }
        // Lines of varying length, so chunk ends fall anywhere in them.
        log += "(" + std::to_string(100 + n / 1000) + "." + std::to_string(100000 + n % 1000) + ") can0 " +
               (n % 3 ? std::string("181#") + std::string(static_cast<std::size_t>(2 * (n % 9)), '1')
                      : std::string("18FEF100#0102")) +
               "\n";
    }
    log += "(300.000000) can0 181#01"; // no line end
    ++lines;
    writeFile(folder.path() / "bus.log", log);
    // Guards the premise of the test: a log that shrank below 3 MiB might no longer span several
    // chunks.
    ASSERT_GT(log.size(), 3u << 20);
    SimulationImages images;
    images.received.push_back(FrameRecord{.CobId = 0x181, .Dimension = 8});
    NoSink sink;
    auto file = InputFile::open(folder.path() / "bus.log");
    ASSERT_TRUE(file);
    auto summary = simulateReceived(images, {}, *file, "bus.log", sink, {});
    ASSERT_TRUE(summary) << summary.error().message();
    EXPECT_EQ(summary->lines, lines);
    // Frames with identifier 18FEF100 count as data frames too, although no image here receives
    // them.
    EXPECT_EQ(summary->dataFrames, lines - malformed.size());
    // Time runs from the first frame: 300.000000 minus 100.100000 is 199.9 seconds, or 199900000
    // microseconds.
    EXPECT_EQ(summary->endUs, 200000000 - 100000);
    ASSERT_EQ(summary->malformed.size(), malformed.size());
    for (std::size_t i = 0; i < malformed.size(); ++i)
        EXPECT_EQ(summary->malformed[i],
                  "bus.log: line " + std::to_string(malformed[i]) + ": not a candump -l frame line");

    // A line too long, in the middle of the second chunk.
    std::string longLine = log.substr(0, (3u << 19) - 10);
    // Counted before the cut line is dropped, which changes nothing, as the resize keeps the text
    // up to the last line end. The line too long is therefore number before + 1.
    const std::size_t before = static_cast<std::size_t>(std::count(longLine.begin(), longLine.end(), '\n'));
    longLine.resize(longLine.rfind('\n') + 1);
    longLine += std::string(5000, '(') + "\n(1.0) can0 181#01\n";
    writeFile(folder.path() / "long.log", longLine);
    auto longFile = InputFile::open(folder.path() / "long.log");
    ASSERT_TRUE(longFile);
    auto refused = simulateReceived(images, {}, *longFile, "long.log", sink, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "long.log: line " + std::to_string(before + 1) + ": the line is longer than 4096 bytes");
}

} // namespace
