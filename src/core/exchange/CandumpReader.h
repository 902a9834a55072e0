// A reader for bus logs written by `candump -l`: one frame per line,
// "(1436509052.249713) can0 18FEF100#0102030405060708". parseCandumpLine()
// reads one line; the import below and the simulation both read through it.
//
// Every distinct identifier and format seen becomes one frame, with the
// largest data length seen and the median gap between its successive frames
// as its period. Remote frames ("123#R") and error frames are counted but give
// no frame; CAN FD frames ("123##1...") are left out with a warning. The bits
// each interface carried are summed at their worst-case length, so the bus
// load can be told for any bit rate.
//
// A day's log is hundreds of MB: a file is read line by line, and what is kept
// per frame is bounded (the median is taken over at most MaxSampledGaps gaps,
// sampled evenly from a longer log), so memory stays bounded whatever the
// file's size. A line that is none of these, a line longer than
// MaxCandumpLineBytes, a standard identifier above 7FF, or more than
// MaxLoggedFrames frames or MaxLoggedInterfaces interfaces is an error naming
// the file and the line.
#pragma once

#include "core/base/Error.h"
#include "core/base/InputFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

struct LoggedFrame
{
    std::uint32_t id = 0;
    bool extended = false;
    int dlc = 0;                // the largest seen
    std::uint64_t periodMs = 0; // the median gap in whole milliseconds; 0 when seen once
    std::size_t count = 0;
};

struct InterfaceTraffic
{
    std::string name;
    std::size_t frames = 0; // every frame on the wire, remote frames included
    std::uint64_t bits = 0; // worst-case bits of those frames
    std::int64_t firstUs = 0;
    std::int64_t lastUs = 0;
};

struct CandumpLog
{
    std::vector<LoggedFrame> frames; // in the order they first appear
    std::vector<InterfaceTraffic> interfaces;
    std::size_t remoteFrames = 0;
    std::vector<std::string> warnings;
};

inline constexpr std::size_t MaxCandumpLineBytes = 4096;
inline constexpr std::size_t MaxLoggedFrames = 4096;
inline constexpr std::size_t MaxLoggedInterfaces = 256;
inline constexpr std::size_t MaxSampledGaps = 1024;

// What one line of a log holds.
enum class CandumpLineKind : std::uint8_t
{
    Blank,        // empty or only spaces
    Data,         // a classic data frame
    Remote,       // "123#R"
    FlexibleData, // a CAN FD frame, "123##1..."
    ErrorFrame,   // an error frame (the error flag in an 8-digit identifier)
    Malformed,    // none of these; candumpLineProblem() says why
};

// One line, parsed in place: `interface` points into the line.
struct CandumpLine
{
    CandumpLineKind kind = CandumpLineKind::Blank;
    std::int64_t timeUs = 0; // the timestamp in microseconds
    std::string_view interface;
    std::uint32_t id = 0; // without the extended flag
    bool extended = false;
    int dlc = 0; // data bytes; 0 for a remote frame
    std::array<std::uint8_t, 8> data{};
};

// Parses one line (without its '\n'); never fails: a line that is no frame
// comes back Malformed.
CandumpLine parseCandumpLine(std::string_view line);

// Why a Malformed line is no frame: "not a candump -l frame line", ...
std::string candumpLineProblem(std::string_view line);

// True when the first line that is not empty looks like a candump -l line.
bool looksLikeCandump(std::string_view text);

// A log already in memory.
Result<CandumpLog> readCandump(std::string_view text, const std::string& fileName);

// The log in `file`, read line by line; `fileName` labels messages.
Result<CandumpLog> readCandumpFile(InputFile& file, const std::string& fileName);

// "can0: 1200 frames in 12.000 s, bus load 34.5% of 500 kbit/s (worst case)".
std::string busLoadText(const InterfaceTraffic& traffic, std::uint32_t bitRate);

} // namespace velmira
