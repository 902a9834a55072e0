#include "core/exchange/CandumpReader.h"

#include "core/documents/BusLoad.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace velmira {

namespace {

constexpr std::uint32_t ErrorFrameFlag = 0x20000000u;

struct LogLine
{
    std::int64_t timeUs = 0;
    std::string_view interface;
    std::string_view id;
    std::string_view payload; // after '#'
};

bool isHex(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::optional<std::int64_t> timestampUs(std::string_view text)
{
    const std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() || whole.size() > 12 || fraction.size() > 9)
        return std::nullopt;
    std::int64_t seconds = 0;
    auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    if (error != std::errc{} || end != whole.data() + whole.size())
        return std::nullopt;
    std::int64_t micro = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9')
            return std::nullopt;
        micro = micro * 10 + (c - '0');
    }
    if (!std::ranges::all_of(fraction, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return seconds * 1000000 + micro;
}

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at)
            result.push_back(line.substr(at, end - at));
        at = end;
    }
    return result;
}

std::optional<LogLine> parseLine(std::string_view line)
{
    auto parts = words(line);
    if (parts.size() < 3 || parts[0].size() < 3 || parts[0].front() != '(' || parts[0].back() != ')')
        return std::nullopt;
    auto time = timestampUs(parts[0].substr(1, parts[0].size() - 2));
    const std::size_t hash = parts[2].find('#');
    if (!time || hash == std::string_view::npos)
        return std::nullopt;
    LogLine parsed{*time, parts[1], parts[2].substr(0, hash), parts[2].substr(hash + 1)};
    if (!isHex(parsed.id) || (parsed.id.size() != 3 && parsed.id.size() != 8))
        return std::nullopt;
    return parsed;
}

std::uint32_t medianGapMs(std::vector<std::int64_t>& times)
{
    if (times.size() < 2)
        return 0;
    std::ranges::sort(times);
    std::vector<std::int64_t> gaps;
    gaps.reserve(times.size() - 1);
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    const std::size_t middle = gaps.size() / 2;
    std::ranges::nth_element(gaps, gaps.begin() + static_cast<std::ptrdiff_t>(middle));
    double median = static_cast<double>(gaps[middle]);
    if (gaps.size() % 2 == 0) {
        const auto lower = *std::max_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(middle));
        median = (median + static_cast<double>(lower)) / 2.0;
    }
    return static_cast<std::uint32_t>(std::llround(median / 1000.0));
}

} // namespace

bool looksLikeCandump(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!words(line).empty())
            return parseLine(line).has_value();
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return false;
}

Result<CandumpLog> readCandump(std::string_view text, const std::string& fileName)
{
    CandumpLog log;
    std::map<std::pair<std::uint32_t, bool>, std::size_t> index;
    std::vector<std::vector<std::int64_t>> times;
    std::size_t fdFrames = 0;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (words(line).empty())
            continue;
        auto parsed = parseLine(line);
        if (!parsed)
            return fail({.file = fileName, .line = lineNumber, .text = "not a candump -l frame line"});

        std::uint32_t id = 0;
        std::from_chars(parsed->id.data(), parsed->id.data() + parsed->id.size(), id, 16);
        const bool extended = parsed->id.size() == 8;
        if (extended && (id & ErrorFrameFlag) != 0)
            continue;
        id &= extended ? 0x1FFFFFFFu : 0x7FFu;

        std::string_view payload = parsed->payload;
        if (payload.starts_with('#')) {
            ++fdFrames;
            continue;
        }
        auto traffic = std::ranges::find(log.interfaces, parsed->interface, &InterfaceTraffic::name);
        if (traffic == log.interfaces.end()) {
            log.interfaces.push_back({std::string(parsed->interface), 0, 0, parsed->timeUs, parsed->timeUs});
            traffic = std::prev(log.interfaces.end());
        }
        int dlc = 0;
        const bool remote = payload.starts_with('R') || payload.starts_with('r');
        if (!remote) {
            // "_<dlc>" after the data gives a raw DLC code above 8; the data is what counts.
            payload = payload.substr(0, payload.find('_'));
            if (payload.size() % 2 != 0 || payload.size() > 16 || (!payload.empty() && !isHex(payload)))
                return fail(
                    {.file = fileName,
                     .line = lineNumber,
                     .text = "the data \"" + std::string(parsed->payload) + "\" is not 0 to 8 bytes in hexadecimal"});
            dlc = static_cast<int>(payload.size() / 2);
        }
        ++traffic->frames;
        traffic->bits += canFrameBits(dlc, extended);
        traffic->firstUs = std::min(traffic->firstUs, parsed->timeUs);
        traffic->lastUs = std::max(traffic->lastUs, parsed->timeUs);
        if (remote) {
            ++log.remoteFrames;
            continue;
        }

        auto [found, added] = index.try_emplace({id, extended}, log.frames.size());
        if (added) {
            log.frames.push_back({id, extended, dlc, 0, 0});
            times.emplace_back();
        }
        LoggedFrame& frame = log.frames[found->second];
        frame.dlc = std::max(frame.dlc, dlc);
        ++frame.count;
        times[found->second].push_back(parsed->timeUs);
    }
    for (std::size_t i = 0; i < log.frames.size(); ++i)
        log.frames[i].periodMs = medianGapMs(times[i]);
    if (fdFrames > 0)
        log.warnings.push_back(fileName + ": " + std::to_string(fdFrames) + " CAN FD frame(s) left out");
    return log;
}

std::string busLoadText(const InterfaceTraffic& traffic, std::uint32_t bitRate)
{
    const double seconds = static_cast<double>(traffic.lastUs - traffic.firstUs) / 1e6;
    char text[160];
    if (seconds <= 0 || bitRate == 0) {
        std::snprintf(text, sizeof text, "%s: %zu frame(s), too short a log to measure the bus load",
                      traffic.name.c_str(), traffic.frames);
    } else {
        const double load = static_cast<double>(traffic.bits) / (seconds * bitRate) * 100.0;
        std::snprintf(text, sizeof text, "%s: %zu frames in %.3f s, bus load %.1f%% of %g kbit/s (worst case)",
                      traffic.name.c_str(), traffic.frames, seconds, load, bitRate / 1000.0);
    }
    return text;
}

} // namespace velmira
