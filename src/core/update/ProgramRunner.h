// Running an external program and waiting for it a bounded time.
//
// startProgram starts a program directly (no shell: each argument reaches the
// program as given, blanks included), then polls it until it ends or the time
// limit passes. A program still running at the limit is left running and is
// reaped in the background when it ends, so it never lingers as a zombie.
//
// Errors: a program that cannot be started (missing, not executable, ...)
// gives an Error naming its path and the reason. Ending, with any exit code,
// and reaching the limit are outcomes, not errors.
#pragma once

#include "core/base/Error.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmira {

struct RunOptions
{
    // The wait ends once this much time has passed while the program runs.
    std::chrono::milliseconds timeLimit{150000};
    std::chrono::milliseconds pollInterval{10};
    // Called between two polls, e.g. to let a window repaint.
    std::function<void()> onPoll;
};

struct RunOutcome
{
    enum class Kind
    {
        Ended,    // the program ended; exitCode holds its status
        TimedOut, // the limit passed; the program still runs as pid
    };
    Kind kind = Kind::Ended;
    int exitCode = 0; // exit status, or 128 + signal number when a signal ended it
    pid_t pid = -1;
    std::chrono::milliseconds waited{0};
};

Result<RunOutcome> startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const RunOptions& options = {});

// The seam the update dialog runs its program through; tests replace it.
class ProgramRunner
{
public:
    virtual ~ProgramRunner() = default;
    virtual Result<RunOutcome> run(const std::string& program, const std::vector<std::string>& arguments,
                                   const RunOptions& options) = 0;
};

// The runner the program uses when no other is given: startProgram.
ProgramRunner& systemProgramRunner();

} // namespace velmira
