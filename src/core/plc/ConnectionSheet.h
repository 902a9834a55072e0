// What the engineer enters in the PLC's generic EtherNet/IP module so that it
// exchanges the project's two images with the converter: the connection's
// format, sizes and requested packet interval, with warnings where the images
// do not fit such a module.
//
// buildConnectionSheet() reads the project's sizes and received frames; the
// sheet's lines go into every PLC code export and onto the command line, and
// a commissioning report can print them too. Errors are those of reading the
// documents.
#pragma once

#include "core/base/Error.h"
#include "core/exchange/SignalTable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr std::string_view ConnectionCommFormat = "Data - SINT";
// The most a generic Ethernet module takes with the SINT data format.
inline constexpr std::size_t GenericModuleInputLimit = 500;
inline constexpr std::size_t GenericModuleOutputLimit = 496;
// The interval offered when no received frame has a known period, and the module's longest.
inline constexpr double DefaultPacketIntervalMs = 10;
inline constexpr double LongestPacketIntervalMs = 750;

struct ConnectionSheet
{
    std::string module;
    std::size_t inputBytes = 0;
    std::size_t outputBytes = 0;
    std::size_t configurationBytes = 0;
    double packetIntervalMs = DefaultPacketIntervalMs;
    std::string intervalReason; // why that interval: the fastest received frame, or none known
    std::vector<std::string> warnings;
};

// The sheet for the project in `projectDir` with the image sizes the device
// is compiled with; `project` gives the received frames and their cycle times
// (the signals file's, else a third of the frame's TimeOut). The interval is
// half the period of the fastest received frame, rounded down to 0.1 ms.
Result<ConnectionSheet> buildConnectionSheet(const std::string& projectDir, const ProjectSignals& project,
                                             const std::string& module);

// The interval as the sheet prints it: "2.5 ms".
std::string packetIntervalText(const ConnectionSheet& sheet);

// "Comm Format: Data - SINT", the sizes, the interval and the warnings, one per line, without line ends.
std::vector<std::string> connectionSheetLines(const ConnectionSheet& sheet);

} // namespace velmira
