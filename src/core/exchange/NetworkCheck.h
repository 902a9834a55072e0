// What `check` says beyond each document on its own: where the signals file
// disagrees with the frames and their maps, an identifier both received and
// sent, a sent frame without a mapped byte, a DBC bit rate other than the
// project's, and a frame byte mapped onto the CAN poll byte (as `map` names it).
//
// Every line is advice (a warning): the device is compiled from the five
// documents alone, so nothing here can make a check fail. A signals file that
// cannot be read is itself a warning. Nothing is written.
#pragma once

#include "core/documents/ProjectCheck.h"

#include <string>
#include <vector>

namespace velmira {

// The network lines of the project in `projectDir`; none when a document cannot be read (checkProject says why).
std::vector<CheckLine> checkNetwork(const std::string& projectDir);

// checkProject(), its bus load counting received frames at the signals file's cycle times, then checkNetwork().
std::vector<CheckLine> checkProjectAndNetwork(const std::string& projectDir);

// What a compile of the project hands the device although `check` objects:
// every failure (the compiler takes what an editor refuses) and every warning of
// checkProjectAndNetwork(), as "FILE: text", in its order. The images' own
// folder is left out, since the compile writes them anew.
std::vector<std::string> compileFindings(const std::string& projectDir);

} // namespace velmira
