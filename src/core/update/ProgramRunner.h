// Running an external program and waiting for it a bounded time.
//
// startProgram starts a program directly (no shell: each argument reaches the
// program as given, blanks included), then polls it until it ends or the time
// limit passes. A program still running at the limit is stopped: it gets
// SIGTERM, and SIGKILL when it has not ended after a grace period; it is
// reaped either way, so it never lingers as a zombie. The wait blocks the
// calling thread: a window runs it on a worker.
//
// Errors: a program that cannot be started (missing, not executable, ...)
// gives an Error naming its path and the reason. Ending, with any exit code,
// and reaching the limit are outcomes, not errors; runOutcomeMessage() says
// what happened in words.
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
    // How long a program has to end after SIGTERM before it gets SIGKILL.
    std::chrono::milliseconds stopGrace{5000};
    std::chrono::milliseconds pollInterval{10};
    // Called between two polls (tests count them).
    std::function<void()> onPoll;
};

struct RunOutcome
{
    enum class Kind
    {
        Ended,    // the program ended; exitCode holds its status
        TimedOut, // the limit passed and the program was stopped
    };
    Kind kind = Kind::Ended;
    int exitCode = 0; // exit status, or 128 + signal number when a signal ended it; -1 when unknown
    pid_t pid = -1;
    std::chrono::milliseconds waited{0}; // until it ended, or until the limit
    bool killed = false;                 // TimedOut: SIGTERM was not enough, SIGKILL ended it
};

Result<RunOutcome> startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const RunOptions& options = {});

// What happened, as the window tells it: "<program> ended with code N." or
// "<program> did not end within 150 s and was stopped." (the limit in seconds).
std::string runOutcomeMessage(const std::string& program, const RunOutcome& outcome,
                              std::chrono::milliseconds timeLimit);

// The seam the update dialog runs its program through; tests replace it. The
// dialog calls run() on a worker thread.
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
