#include "core/exchange/CandumpReader.h"

#include "core/documents/BusLoad.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace velmira {

namespace {

// Bit 29, just above the 29 identifier bits, so only an eight-digit identifier can carry it.
constexpr std::uint32_t ErrorFrameFlag = 0x20000000u;

// The parts of a frame line that are judged after the line's shape: the
// timestamp and interface go straight into the CandumpLine being built.
struct LogLine
{
    std::string_view id;
    std::uint32_t idValue = 0;
    std::string_view payload; // after '#': the rest of the line, other words included
};

// The word a payload starts: up to the next separator.
std::string_view payloadWord(std::string_view payload);

// Per byte: 1 a separator of words (space, tab, CR), 2 + the value a hex digit.
constexpr std::array<std::uint8_t, 256> CharClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    classes[' '] = classes['\t'] = classes['\r'] = 1;
    for (int c = 0; c < 10; ++c)
        classes[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(2 + c);
    for (int c = 0; c < 6; ++c)
        classes[static_cast<std::size_t>('a' + c)] = classes[static_cast<std::size_t>('A' + c)] =
            static_cast<std::uint8_t>(12 + c);
    return classes;
}();

bool isSpace(char c)
{
    return CharClasses[static_cast<unsigned char>(c)] == 1;
}

bool isBlank(std::string_view line)
{
    return std::ranges::all_of(line, isSpace);
}

int hexDigit(char c)
{
    return CharClasses[static_cast<unsigned char>(c)] - 2;
}

// Eight characters at `text` as one word, the first in the lowest byte.
std::uint64_t eightBytes(const char* text)
{
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text, 8);
    if constexpr (std::endian::native == std::endian::big)
        bytes = std::byteswap(bytes);
    return bytes;
}

// Returned instead of a value by eightDigits() and usualTimestamp(): plain
// numbers come back in a register, where an optional's flag would go through
// memory and stall the next read of it on every line.
constexpr std::uint64_t NotDigits = ~std::uint64_t{0};
constexpr std::int64_t NotUsual = -1;

// The value of eight decimal digits held as by eightBytes(), the first the
// most significant; NotDigits when one of them is no digit. Eight at once: a
// log has a timestamp on each of its millions of lines.
std::uint64_t eightDigits(std::uint64_t bytes)
{
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    if ((bytes & high) != zeros || ((bytes + 0x0606060606060606u) & high) != zeros)
        return NotDigits;
    std::uint64_t value = bytes - zeros;
    value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FFu;
    value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFFu;
    return (value * 10000 + (value >> 32)) & 0xFFFFFFFFu;
}

// The timestamp as candump writes it, "(SSSSSSSSSS.UUUUUU)" at `text`, which
// holds at least 19 characters; NotUsual in any other form.
std::int64_t usualTimestamp(const char* text)
{
    if (text[0] != '(' || text[11] != '.' || text[18] != ')')
        return NotUsual;
    // Seconds: digits 1 to 8, and the last two of digits 3 to 10; the
    // fraction: ".UUUUUU)" with its first and last characters made zeros.
    const std::uint64_t seconds = eightDigits(eightBytes(text + 1));
    const std::uint64_t lastTwo = eightDigits(eightBytes(text + 3));
    const std::uint64_t micro = eightDigits((eightBytes(text + 11) & 0x00FFFFFFFFFFFF00u) | 0x3000000000000030u);
    if (seconds == NotDigits || lastTwo == NotDigits || micro == NotDigits)
        return NotUsual;
    return static_cast<std::int64_t>((seconds * 100 + lastTwo % 100) * 1000000 + micro / 10);
}

// The timestamp in any form candump -l may take, "(S.F)" with up to 12 digits
// of seconds and 9 of fraction (read to the microsecond), from `at` on;
// moves `at` past the ')'.
bool slowTimestamp(const char*& at, const char* end, std::int64_t& timeUs)
{
    if (at == end || *at++ != '(')
        return false;
    std::int64_t seconds = 0;
    const char* digits = at;
    while (at < end && *at >= '0' && *at <= '9') {
        if (at - digits == 12) // more digits than a timestamp has, and more than 64 bits hold
            return false;
        seconds = seconds * 10 + (*at++ - '0');
    }
    if (at == digits)
        return false;
    std::int64_t micro = 0;
    if (at < end && *at == '.') {
        digits = ++at;
        while (at < end && *at >= '0' && *at <= '9') {
            if (at - digits < 6)
                micro = micro * 10 + (*at - '0');
            ++at;
        }
        if (at - digits > 9)
            return false;
        for (auto read = at - digits; read < 6; ++read)
            micro *= 10;
    }
    if (at == end || *at++ != ')')
        return false;
    timeUs = seconds * 1000000 + micro;
    return true;
}

// The timestamp, interface, identifier and payload of a frame line, without
// judging the identifier's value or the data: "(SECONDS[.FRACTION])
// INTERFACE ID#PAYLOAD", the seconds at most 12 digits, the fraction at most
// 9 (read to the microsecond), the identifier 3 or 8 hex digits, words after
// the frame ignored. One pass over the line: a log has millions of them.
[[gnu::always_inline]] inline bool parseLine(std::string_view line, LogLine& parsed, CandumpLine& result)
{
    const char* at = line.data();
    const char* const end = at + line.size();
    while (at < end && isSpace(*at))
        ++at;
    const std::int64_t usual = end - at >= 19 ? usualTimestamp(at) : NotUsual;
    if (usual != NotUsual) {
        result.timeUs = usual;
        at += 19;
    } else if (!slowTimestamp(at, end, result.timeUs))
        return false;
    if (at == end || !isSpace(*at))
        return false;
    while (at < end && isSpace(*at))
        ++at;
    const char* interface = at;
    while (at < end && !isSpace(*at))
        ++at;
    const std::string_view interfaceName(interface, static_cast<std::size_t>(at - interface));
    while (at < end && isSpace(*at))
        ++at;
    const char* frame = at;
    std::uint32_t idValue = 0;
    while (at < end && *at != '#' && !isSpace(*at)) {
        const int digit = hexDigit(*at++);
        if (digit < 0)
            return false;
        idValue = idValue << 4 | static_cast<std::uint32_t>(digit);
    }
    const auto idLength = static_cast<std::size_t>(at - frame);
    if (interfaceName.empty() || at == end || *at != '#' || (idLength != 3 && idLength != 8))
        return false;
    ++at;
    result.interface = interfaceName;
    parsed.id = std::string_view(frame, idLength);
    parsed.idValue = idValue;
    parsed.payload = std::string_view(at, static_cast<std::size_t>(end - at));
    return true;
}

std::string_view payloadWord(std::string_view payload)
{
    std::size_t length = 0;
    while (length < payload.size() && !isSpace(payload[length]))
        ++length;
    return payload.substr(0, length);
}

// The gaps between successive frames of one identifier: all of them up to
// MaxSampledGaps, then every second, fourth, ... one, so the sample stays
// spread evenly over the whole log.
class GapSample
{
public:
    // The first frame only sets the reference time. A gap is an absolute difference, so times
    // 1000, 3000, 2500 give gaps 2000 and 500 even though the log steps back.
    void add(std::int64_t timeUs)
    {
        if (m_seen++ > 0)
            addGap(timeUs > m_lastUs ? timeUs - m_lastUs : m_lastUs - timeUs);
        m_lastUs = timeUs;
    }

    // The median gap in whole milliseconds; 0 with no gap.
    std::uint64_t medianMs()
    {
        if (m_gaps.empty())
            return 0;
        // nth_element reorders the gaps, while addGap thins them by position. The median is
        // therefore taken only once all frames are in.
        const std::size_t middle = m_gaps.size() / 2;
        std::ranges::nth_element(m_gaps, m_gaps.begin() + static_cast<std::ptrdiff_t>(middle));
        double median = static_cast<double>(m_gaps[middle]);
        // With an even count, the lower middle value is the largest of those nth_element left
        // before the middle. Gaps of 10000 and 20000 give 15000, thus 15 ms.
        if (m_gaps.size() % 2 == 0) {
            const auto lower = *std::max_element(m_gaps.begin(), m_gaps.begin() + static_cast<std::ptrdiff_t>(middle));
            median = (median + static_cast<double>(lower)) / 2.0;
        }
        return static_cast<std::uint64_t>(std::llround(median / 1000.0));
    }

private:
    // Keeps the invariant that m_gaps[k] is the gap with index k * m_stride. When gap 1024 meets
    // 1024 stored ones, the 512 with even indexes stay, the stride becomes 2, and the new gap is
    // stored as entry 512.
    void addGap(std::int64_t gap)
    {
        if (m_index % m_stride == 0) {
            if (m_gaps.size() == MaxSampledGaps) {
                // Keep the gaps at multiples of twice the stride.
                std::size_t kept = 0;
                for (std::size_t i = 0; i < m_gaps.size(); i += 2)
                    m_gaps[kept++] = m_gaps[i];
                m_gaps.resize(kept);
                m_stride *= 2;
            }
            if (m_index % m_stride == 0)
                m_gaps.push_back(gap);
        }
        ++m_index;
    }

    std::int64_t m_lastUs = 0;
    std::uint64_t m_seen = 0;
    std::uint64_t m_index = 0; // of the next gap
    std::uint64_t m_stride = 1;
    std::vector<std::int64_t> m_gaps;
};

// Builds the log from its lines, one at a time.
class LogBuilder
{
public:
    explicit LogBuilder(const std::string& fileName) : m_fileName(fileName) {}

    Status add(std::string_view line, std::size_t lineNumber)
    {
        if (line.size() > MaxCandumpLineBytes)
            return fail(lineTooLong(m_fileName, lineNumber, MaxCandumpLineBytes));
        CandumpLine parsed = parseCandumpLine(line);
        auto refuse = [&](std::string text) {
            return fail({.file = m_fileName, .line = lineNumber, .text = std::move(text)});
        };
        switch (parsed.kind) {
        case CandumpLineKind::Blank:
        case CandumpLineKind::ErrorFrame:
            return {};
        case CandumpLineKind::Malformed:
            return refuse(candumpLineProblem(line));
        case CandumpLineKind::FlexibleData:
            ++m_fdFrames;
            return {};
        case CandumpLineKind::Data:
        case CandumpLineKind::Remote:
            break;
        }
        const bool extended = parsed.extended;
        const std::uint32_t id = parsed.id;
        const int dlc = parsed.dlc;
        const bool remote = parsed.kind == CandumpLineKind::Remote;
        auto traffic = std::ranges::find(m_log.interfaces, parsed.interface, &InterfaceTraffic::name);
        if (traffic == m_log.interfaces.end()) {
            if (m_log.interfaces.size() == MaxLoggedInterfaces)
                return refuse("more than " + std::to_string(MaxLoggedInterfaces) + " interfaces");
            m_log.interfaces.push_back({std::string(parsed.interface), 0, 0, parsed.timeUs, parsed.timeUs});
            traffic = std::prev(m_log.interfaces.end());
        }
        ++traffic->frames;
        traffic->bits += canFrameBits(dlc, extended);
        traffic->firstUs = std::min(traffic->firstUs, parsed.timeUs);
        traffic->lastUs = std::max(traffic->lastUs, parsed.timeUs);
        if (remote) {
            ++m_log.remoteFrames;
            return {};
        }

        auto found = m_index.find({id, extended});
        if (found == m_index.end()) {
            if (m_log.frames.size() == MaxLoggedFrames)
                return refuse("more than " + std::to_string(MaxLoggedFrames) + " distinct frames");
            found = m_index.emplace(std::pair{id, extended}, m_log.frames.size()).first;
            m_log.frames.push_back({id, extended, dlc, 0, 0});
            m_gaps.emplace_back();
        }
        LoggedFrame& frame = m_log.frames[found->second];
        frame.dlc = std::max(frame.dlc, dlc);
        ++frame.count;
        m_gaps[found->second].add(parsed.timeUs);
        return {};
    }

    CandumpLog finish()
    {
        for (std::size_t i = 0; i < m_log.frames.size(); ++i)
            m_log.frames[i].periodMs = m_gaps[i].medianMs();
        if (m_fdFrames > 0)
            m_log.warnings.push_back(m_fileName + ": " + std::to_string(m_fdFrames) + " CAN FD frame(s) left out");
        return std::move(m_log);
    }

private:
    // Only a reference: the caller's string must outlive the builder.
    const std::string& m_fileName;
    CandumpLog m_log;
    std::map<std::pair<std::uint32_t, bool>, std::size_t> m_index;
    std::vector<GapSample> m_gaps;
    std::size_t m_fdFrames = 0;
};

} // namespace

namespace {

// Parses the line; `problem`, when given, receives why a malformed line is no frame.
CandumpLine parse(std::string_view line, std::string* problem)
{
    CandumpLine result;
    if (isBlank(line))
        return result;
    result.kind = CandumpLineKind::Malformed;
    LogLine parsed;
    if (!parseLine(line, parsed, result)) {
        if (problem)
            *problem = "not a candump -l frame line";
        return result;
    }
    const std::uint32_t value = parsed.idValue;
    const bool extended = parsed.id.size() == 8;
    if (!extended && value > 0x7FFu) {
        if (problem)
            *problem =
                "the standard identifier " + std::string(parsed.id) + " is above 7FF: not a candump -l frame line";
        return result;
    }
    result.extended = extended;
    result.id = value & (extended ? 0x1FFFFFFFu : 0x7FFu);
    if (extended && (value & ErrorFrameFlag) != 0) {
        result.kind = CandumpLineKind::ErrorFrame;
        return result;
    }
    const std::string_view rest = parsed.payload;
    if (rest.starts_with('#')) {
        result.kind = CandumpLineKind::FlexibleData;
        return result;
    }
    if (rest.starts_with('R') || rest.starts_with('r')) {
        result.kind = CandumpLineKind::Remote;
        return result;
    }
    // The usual data: hex pairs up to the end of the word, decoded as they are found.
    // The bytes are gathered in one word and stored at once: eight single
    // stores would stall the reader of the whole array.
    std::size_t at = 0;
    int bytes = 0;
    std::uint64_t packed = 0;
    while (bytes < 8 && at + 1 < rest.size()) {
        const int high = hexDigit(rest[at]);
        const int low = hexDigit(rest[at + 1]);
        if (high < 0 || low < 0)
            break;
        packed |= static_cast<std::uint64_t>(high << 4 | low) << (8 * bytes++);
        at += 2;
    }
    if constexpr (std::endian::native == std::endian::big)
        packed = std::byteswap(packed);
    std::memcpy(result.data.data(), &packed, sizeof packed);
    if (at == rest.size() || isSpace(rest[at])) {
        result.dlc = bytes;
        result.kind = CandumpLineKind::Data;
        return result;
    }
    // "_<dlc>" after the data gives a raw DLC code above 8; the data is what counts.
    const std::string_view word = payloadWord(rest);
    const std::string_view payload = word.substr(0, word.find('_'));
    if (payload.size() % 2 != 0 || payload.size() > 16 || payload.size() != at) {
        if (problem)
            *problem = "the data \"" + std::string(word) + "\" is not 0 to 8 bytes in hexadecimal";
        return result;
    }
    result.dlc = bytes;
    result.kind = CandumpLineKind::Data;
    return result;
}

} // namespace

CandumpLine parseCandumpLine(std::string_view line)
{
    return parse(line, nullptr);
}

std::string candumpLineProblem(std::string_view line)
{
    std::string problem;
    parse(line, &problem);
    return problem;
}

bool looksLikeCandump(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!isBlank(line)) {
            LogLine parsed;
            CandumpLine result;
            return parseLine(line, parsed, result);
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return false;
}

Result<CandumpLog> readCandump(std::string_view text, const std::string& fileName)
{
    LogBuilder log(fileName);
    for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
        const std::size_t end = text.find('\n');
        if (Status added = log.add(text.substr(0, end), lineNumber); !added)
            return std::unexpected(added.error());
        // A last line without a newline consumes the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return log.finish();
}

Result<CandumpLog> readCandumpFile(InputFile& file, const std::string& fileName)
{
    LogBuilder log(fileName);
    if (Status read = readLines(file, MaxCandumpLineBytes, fileName,
                                [&log](std::string_view line, std::size_t number) { return log.add(line, number); });
        !read)
        return std::unexpected(read.error());
    return log.finish();
}

std::string busLoadText(const InterfaceTraffic& traffic, std::uint32_t bitRate)
{
    // A single frame, or frames that share one time, give a span of 0; the branch below then
    // avoids dividing by it.
    const double seconds = static_cast<double>(traffic.lastUs - traffic.firstUs) / 1e6;
    char text[160];
    if (seconds <= 0 || bitRate == 0) {
        std::snprintf(text, sizeof text, "%s: %zu frame(s), too short a log to measure the bus load",
                      traffic.name.c_str(), traffic.frames);
    } else {
        // 1080000 bits in 12 s at 500000 bit/s give 1080000 / 6000000 * 100 = 18.0%.
        const double load = static_cast<double>(traffic.bits) / (seconds * bitRate) * 100.0;
        std::snprintf(text, sizeof text, "%s: %zu frames in %.3f s, bus load %.1f%% of %g kbit/s (worst case)",
                      traffic.name.c_str(), traffic.frames, seconds, load, bitRate / 1000.0);
    }
    return text;
}

} // namespace velmira
