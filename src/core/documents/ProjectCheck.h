// Headless check of a whole project: every document that is present goes
// through the same validation its editor runs when OK is pressed right after
// opening it. Nothing is written.
//
// Each document contributes lines to the report: "ok", its first failing
// message, its read error, or advice flagged as a warning (which never makes
// the check fail). The caller owns the returned lines; nothing here prints.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmira {

struct CheckLine
{
    std::string file; // the document's file name, e.g. "pargen.xml"
    std::string text; // "ok", the failing message, the read error or the advice
    bool failed = false;
    bool warning = false;
};

// The lines for the communication settings of the project in `projectDir`.
std::vector<CheckLine> checkCommunicationSettings(const std::string& projectDir);

// Cycle times in ms known from outside the documents (the signals file), by identifier and extended format.
using KnownCycleTimes = std::map<std::pair<std::uint32_t, bool>, std::uint32_t>;

// The lines for every document of the project, in a fixed document order;
// the bus load counts received frames at `cycleTimes` where it names them.
std::vector<CheckLine> checkProject(const std::string& projectDir, const KnownCycleTimes& cycleTimes = {});

// True when no line reports a failure.
bool projectPassed(const std::vector<CheckLine>& lines);

} // namespace velmira
