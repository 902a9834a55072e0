#include "core/update/ProgramRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace velmira {

namespace {

class SpawnRunner final : public ProgramRunner
{
public:
    Result<RunOutcome> run(const std::string& program, const std::vector<std::string>& arguments,
                           const RunOptions& options) override
    {
        return startProgram(program, arguments, options);
    }
};

// A program killed by signal 9 gives 137, the same number as one that exits with 137 itself.
int exitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return status;
}

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

struct Reaped
{
    bool ended = false;
    int exitCode = -1;
};

// Whether the child has ended, waiting for it when `block` is set.
Reaped reap(pid_t pid, bool block)
{
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (reaped == pid)
            return {true, exitStatus(status)};
        if (reaped == 0)
            return {};
        if (errno != EINTR) {
            // Someone else reaped it (e.g. SIGCHLD ignored): it has ended all the same.
            return {true, -1};
        }
    }
}

// The limit has passed: SIGTERM, and SIGKILL once the grace period is over.
RunOutcome stop(pid_t pid, std::chrono::milliseconds waited, const RunOptions& options)
{
    RunOutcome outcome{RunOutcome::Kind::TimedOut, -1, pid, waited};
    ::kill(pid, SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    for (;;) {
        const Reaped reaped = reap(pid, false);
        if (reaped.ended) {
            outcome.exitCode = reaped.exitCode;
            return outcome;
        }
        if (since(asked) >= options.stopGrace)
            break;
        std::this_thread::sleep_for(options.pollInterval);
    }
    ::kill(pid, SIGKILL);
    outcome.killed = true;
    outcome.exitCode = reap(pid, true).exitCode;
    return outcome;
}

} // namespace

Result<RunOutcome> startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const RunOptions& options)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawnError != 0)
        return fail("Cannot start " + program + ": " + std::strerror(spawnError));

    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const Reaped reaped = reap(pid, false);
        const auto waited = since(started);
        if (reaped.ended)
            return RunOutcome{RunOutcome::Kind::Ended, reaped.exitCode, pid, waited};
        if (waited >= options.timeLimit)
            return stop(pid, waited, options);
        if (options.onPoll)
            options.onPoll();
        std::this_thread::sleep_for(options.pollInterval);
    }
}

std::string runOutcomeMessage(const std::string& program, const RunOutcome& outcome,
                              std::chrono::milliseconds timeLimit)
{
    if (outcome.kind == RunOutcome::Kind::TimedOut) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
        return program + " did not end within " + std::to_string(seconds) + " s and was stopped.";
    }
    return program + " ended with code " + std::to_string(outcome.exitCode) + ".";
}

ProgramRunner& systemProgramRunner()
{
    static SpawnRunner runner;
    return runner;
}

} // namespace velmira
