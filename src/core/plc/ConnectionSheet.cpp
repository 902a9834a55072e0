/*
 * Works out the settings to enter for a generic Ethernet module: image sizes, packet interval and
 * warnings. buildConnectionSheet() takes the sizes from the compiled image maps and the interval
 * from the fastest received frame, and the other functions turn the finished sheet into text.
 * Files that cannot be read end in an error, while sizes or periods that do not fit only add
 * warnings.
 */
#include "core/plc/ConnectionSheet.h"

#include "core/base/ProjectFiles.h"
#include "core/base/TextToInt.h"
#include "core/documents/FrameTable.h"
#include "core/imagemap/ImageSizes.h"

#include <cmath>
#include <cstdio>

namespace velmira {

namespace {

// One decimal matches the 0.1 ms steps to which the interval is rounded.
std::string millisecondsText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

Result<ConnectionSheet> buildConnectionSheet(const std::string& projectDir, const ProjectSignals& project,
                                             const std::string& module)
{
    ConnectionSheet sheet;
    sheet.module = module;
    // readCompiledImageMap() gives 0 bytes when the project has no pargen.xml, so the sheet then
    // shows what the device really gets.
    for (const ProjectSide* side : ProjectSides) {
        auto map = readCompiledImageMap(projectDir, *side);
        if (!map)
            return std::unexpected(map.error());
        (side->isSent() ? sheet.outputBytes : sheet.inputBytes) = map->size();
    }
    auto received = loadFrameTable(joinPath(projectDir, ReceivedSide.frameFileName), ReceivedSide);
    if (!received)
        return std::unexpected(received.error());

    // Zero means that no period has been found yet. Among equally fast frames the first one is
    // named.
    double fastest = 0;
    std::string fastestFrame;
    for (const FrameSignals& frame : project.frames) {
        if (frame.image != &ReceivedSide)
            continue;
        double period = 0;
        // A cycle time from the message wins. Otherwise a third of the row's time-out is taken as
        // the period, and a frame with neither, or with a time-out that is no positive number, is
        // left out.
        if (frame.message && frame.message->cycleTimeMs > 0) {
            period = frame.message->cycleTimeMs;
        } else if (frame.row < received->table.frameRowCount()) {
            const auto timeOut = textToInt(received->table.cell(frame.row, ReceivedSide.timeColumn));
            period = timeOut && *timeOut > 0 ? *timeOut / 3.0 : 0;
        }
        if (period > 0 && (fastest == 0 || period < fastest)) {
            fastest = period;
            fastestFrame = "row " + std::to_string(frame.row + 1) + " Cob_Id " + cobIdText(frame.id);
        }
    }
    if (fastest > 0) {
        // Rounds down to a tenth, so the interval never exceeds half the period. A time-out of 100
        // gives a period of 33.3, half of that is 16.67, and the result is 16.6 ms.
        sheet.packetIntervalMs = std::min(std::floor(fastest / 2 * 10) / 10, LongestPacketIntervalMs);
        sheet.intervalReason = "at most half the " + millisecondsText(fastest) +
                               " ms period of the fastest received frame, " + fastestFrame;
        // Periods below 0.2 ms round down to 0, which is no usable interval, so the smallest step
        // is set and the sheet says that frames will be missed.
        if (sheet.packetIntervalMs < 0.1) {
            sheet.packetIntervalMs = 0.1;
            sheet.warnings.push_back("the fastest received frame (" + fastestFrame + ") comes every " +
                                     millisecondsText(fastest) +
                                     " ms: no packet interval is short enough to see every one of its frames");
        }
    } else {
        // packetIntervalMs keeps the value it has in a new ConnectionSheet; only the reason tells
        // the user to choose one.
        sheet.intervalReason = "no received frame has a known period; set it to at most half the period of the "
                               "fastest received frame";
    }
    // Too large an image is reported but not cut: the sheet keeps the real size.
    if (sheet.inputBytes > GenericModuleInputLimit)
        sheet.warnings.push_back("the input image of " + std::to_string(sheet.inputBytes) +
                                 " bytes is larger than a generic Ethernet module takes with " +
                                 std::string(ConnectionCommFormat) + " (" + std::to_string(GenericModuleInputLimit) +
                                 " bytes)");
    if (sheet.outputBytes > GenericModuleOutputLimit)
        sheet.warnings.push_back("the output image of " + std::to_string(sheet.outputBytes) +
                                 " bytes is larger than a generic Ethernet module takes with " +
                                 std::string(ConnectionCommFormat) + " (" + std::to_string(GenericModuleOutputLimit) +
                                 " bytes)");
    return sheet;
}

std::string packetIntervalText(const ConnectionSheet& sheet)
{
    return millisecondsText(sheet.packetIntervalMs) + " ms";
}

std::vector<std::string> connectionSheetLines(const ConnectionSheet& sheet)
{
    std::vector<std::string> lines{
        "Generic Ethernet module " + sheet.module + ":",
        "  Comm Format: " + std::string(ConnectionCommFormat),
        "  Input: " + std::to_string(sheet.inputBytes) + " bytes",
        "  Output: " + std::to_string(sheet.outputBytes) + " bytes",
        "  Configuration: " + std::to_string(sheet.configurationBytes) + " bytes",
        "  Requested packet interval: " + packetIntervalText(sheet) + " (" + sheet.intervalReason + ")",
    };
    // Warnings come last and unindented, each with its own prefix, so they stand apart from the
    // settings.
    for (const std::string& warning : sheet.warnings)
        lines.push_back("warning: " + warning);
    return lines;
}

} // namespace velmira
