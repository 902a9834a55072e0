/*
 * Adds up the bits per second that the periodic frames of both frame documents put on the CAN bus
 * and turns a high total into one warning line. checkBusLoad reads the compiled bit rate and both
 * frame tables, skips rows without a usable period or length, and costs the others with
 * canFrameBits. The total is compared with the bit rate before any text is built. The kept frames
 * are then sorted by load so that the message can name the heaviest.
 */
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
    // Zero-based row in its own side's table; the message prints it plus one.
    std::size_t row = 0;
    std::string cobId;
    std::uint32_t bits = 0;
    double periodMs = 0;
    double bitsPerSecond = 0;
    bool sent = true;
};

// Whole milliseconds as a number, a third of a TimeOut to one decimal.
std::string milliseconds(double value)
{
    char text[32];
    // A value that survives the round trip through an integer prints without decimals: 20 gives
    // "20", while a TimeOut of 100 divided by 3 gives "33.3".
    if (value == static_cast<double>(static_cast<std::int64_t>(value)))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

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
    // With 8 data bytes a standard frame has 34 + 64 = 98 stuffed bits, so 97 / 4 = 24 stuff bits
    // and 47 + 64 + 24 = 135 in all. An extended one comes to 67 + 64 + 29 = 160.
    return (extended ? 67u : 47u) + 8u * bytes + (stuffed - 1u) / 4u;
}

std::optional<CheckLine> checkBusLoad(const std::string& projectDir, const KnownCycleTimes& cycleTimes)
{
    auto bitRate = readCompiledCanBitRate(joinPath(projectDir, CommunicationFileName));
    auto sent = loadFrameTable(joinPath(projectDir, SentSide.frameFileName), SentSide);
    auto received = loadFrameTable(joinPath(projectDir, ReceivedSide.frameFileName), ReceivedSide);
    // The zero test also protects the divisions by the bit rate further down.
    if (!bitRate || !sent || !received || *bitRate == 0)
        return std::nullopt;

    std::vector<PeriodicFrame> frames;
    double total = 0;
    bool anySent = false;
    bool anyReceived = false;
    for (const FrameTable* table : {&sent->table, &received->table}) {
        const bool isSent = table == &sent->table;
        const std::size_t timeColumn = table->side().timeColumn;
        constexpr std::size_t SendTypeColumn = 3;
        for (std::size_t row = 0; row < table->frameRowCount(); ++row) {
            if (isSent && toUpperAscii(table->cell(row, SendTypeColumn)) == toUpperAscii(SendOnDataChange))
                continue;
            const auto time = textToInt(table->cell(row, timeColumn));
            const auto dimension = textToInt(table->cell(row, DimensionColumn));
            const bool extended = table->cell(row, TypeColumn) == FrameType29Bits;
            // An unreadable time counts as 0, which drops a sent frame below; a received one can
            // still get its period from cycleTimes.
            double periodMs = time ? *time : 0;
            if (!isSent) {
                const auto id = textToInt(table->cell(row, CobIdColumn));
                // The key pairs the identifier with the frame format, so a standard and an
                // extended frame of the same number are looked up separately.
                auto known = id ? cycleTimes.find({static_cast<std::uint32_t>(*id), extended}) : cycleTimes.end();
                periodMs = known != cycleTimes.end() ? known->second : periodMs / 3.0;
            }
            // Dropping periods of 0 or less keeps the division below valid.
            if (periodMs <= 0 || !dimension)
                continue;
            PeriodicFrame frame{
                row, table->cell(row, CobIdColumn), canFrameBits(*dimension & 0xFF, extended), periodMs, 0, isSent};
            // For example, 135 bits every 10 ms make 13500 bits per second, which is 10.8% of a
            // 125000 bit/s bus.
            frame.bitsPerSecond = frame.bits * 1000.0 / frame.periodMs;
            total += frame.bitsPerSecond;
            (isSent ? anySent : anyReceived) = true;
            frames.push_back(std::move(frame));
        }
    }
    const double share = total / *bitRate;
    // With no periodic frame the share is 0 and the function leaves here, so the text below has at
    // least one frame to name.
    if (share <= BusLoadWarningShare)
        return std::nullopt;

    // The stable sort keeps frames of equal load in table order, sent before received, so the
    // message is the same on each run.
    std::ranges::stable_sort(
        frames, [](const PeriodicFrame& a, const PeriodicFrame& b) { return a.bitsPerSecond > b.bitsPerSecond; });
    std::string text = "the periodic frames load the CAN bus to " + percent(share) + " of " + bitRateText(*bitRate) +
                       " (above " + percent(BusLoadWarningShare) + ", worst case); heaviest:";
    for (std::size_t i = 0; i < std::min<std::size_t>(3, frames.size()); ++i) {
        const PeriodicFrame& frame = frames[i];
        const std::string side = !anyReceived ? "" : frame.sent ? "sent " : "received ";
        text += (i ? ", " : " ") + side + "row " + std::to_string(frame.row + 1) + " Cob_Id " + frame.cobId + " (" +
                std::to_string(frame.bits) + " bits every " + milliseconds(frame.periodMs) + " ms, " +
                percent(frame.bitsPerSecond / *bitRate) + ")";
    }
    return CheckLine{std::string(anySent ? SendFrameFileName : ReceiveFrameFileName), text, false, true};
}

} // namespace velmira
