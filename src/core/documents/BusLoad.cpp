#include "core/documents/BusLoad.h"

#include "core/base/Text.h"
#include "core/base/TextToInt.h"
#include "core/base/Workspace.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameTable.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace velmira {

namespace {

struct PeriodicFrame
{
    std::size_t row = 0;
    std::string cobId;
    std::uint32_t bits = 0;
    std::int32_t periodMs = 0;
    double bitsPerSecond = 0;
};

std::string percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

} // namespace

std::uint32_t canFrameBits(int dlc, bool extended)
{
    const auto bytes = static_cast<std::uint32_t>(std::clamp(dlc, 0, 8));
    // The stuffed part runs from the start of frame to the end of the CRC:
    // 34 bits (standard) or 54 (extended) plus the data; at worst one stuff
    // bit follows every four bits after the first.
    const std::uint32_t stuffed = (extended ? 54u : 34u) + 8u * bytes;
    return (extended ? 67u : 47u) + 8u * bytes + (stuffed - 1u) / 4u;
}

std::optional<CheckLine> checkSendBusLoad(const std::string& projectDir)
{
    auto bitRate = readCompiledCanBitRate(joinPath(projectDir, CommunicationFileName));
    auto loaded = loadFrameTable(joinPath(projectDir, SentSide.frameFileName), SentSide);
    if (!bitRate || !loaded || *bitRate == 0)
        return std::nullopt;

    const FrameTable& table = loaded->table;
    const std::size_t timerColumn = table.side().timeColumn;
    constexpr std::size_t SendTypeColumn = 3;
    std::vector<PeriodicFrame> frames;
    double total = 0;
    const std::size_t rows = table.frameRowCount();
    for (std::size_t row = 0; row < rows; ++row) {
        if (toUpperAscii(table.cell(row, SendTypeColumn)) == toUpperAscii(SendOnDataChange))
            continue;
        const auto period = textToInt(table.cell(row, timerColumn));
        const auto dimension = textToInt(table.cell(row, DimensionColumn));
        if (!period || *period <= 0 || !dimension)
            continue;
        const bool extended = table.cell(row, TypeColumn) == FrameType29Bits;
        PeriodicFrame frame{row, table.cell(row, CobIdColumn), canFrameBits(*dimension & 0xFF, extended), *period, 0};
        frame.bitsPerSecond = frame.bits * 1000.0 / frame.periodMs;
        total += frame.bitsPerSecond;
        frames.push_back(std::move(frame));
    }
    const double share = total / *bitRate;
    if (share <= BusLoadWarningShare)
        return std::nullopt;

    std::ranges::stable_sort(
        frames, [](const PeriodicFrame& a, const PeriodicFrame& b) { return a.bitsPerSecond > b.bitsPerSecond; });
    std::string text = "the periodic frames load the CAN bus to " + percent(share) + " of " + bitRateText(*bitRate) +
                       " (above " + percent(BusLoadWarningShare) + ", worst case); heaviest:";
    for (std::size_t i = 0; i < std::min<std::size_t>(3, frames.size()); ++i) {
        const PeriodicFrame& frame = frames[i];
        text += (i ? ", row " : " row ") + std::to_string(frame.row + 1) + " Cob_Id " + frame.cobId + " (" +
                std::to_string(frame.bits) + " bits every " + std::to_string(frame.periodMs) + " ms, " +
                percent(frame.bitsPerSecond / *bitRate) + ")";
    }
    return CheckLine{std::string(SendFrameFileName), text, false, true};
}

} // namespace velmira
