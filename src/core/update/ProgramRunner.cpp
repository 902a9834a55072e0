/*
 * Spawns a program and polls it without blocking until it ends or the time limit passes. The
 * runner object holds no state and forwards to the free function, so both ways in behave alike.
 * Once started, the child is reaped in one of two places: the polling loop, or a detached thread
 * that takes over at the limit.
 */
#include "core/update/ProgramRunner.h"

#include <cerrno>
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

} // namespace

Result<RunOutcome> startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const RunOptions& options)
{
    // The pointers borrow the strings of `program` and `arguments`, which outlive the spawn call.
    // The two extra slots hold the program's own path and the closing null pointer.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and does not search PATH.
    const int spawnError = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawnError != 0)
        return fail("Cannot start " + program + ": " + std::strerror(spawnError));

    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        // Gives 0 while the program runs. Polling before testing the limit means a program found
        // ended is reported as Ended, even past the limit.
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (reaped == pid)
            return RunOutcome{RunOutcome::Kind::Ended, exitStatus(status), pid, waited};
        if (reaped < 0 && errno != EINTR) {
            // Someone else reaped it (e.g. SIGCHLD ignored): it has ended all the same.
            return RunOutcome{RunOutcome::Kind::Ended, -1, pid, waited};
        }
        if (waited >= options.timeLimit) {
            // Stop watching but keep reaping, so the ended program leaves no zombie.
            std::thread([pid] {
                int ignored = 0;
                while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return RunOutcome{RunOutcome::Kind::TimedOut, 0, pid, waited};
        }
        if (options.onPoll)
            options.onPoll();
        std::this_thread::sleep_for(options.pollInterval);
    }
}

ProgramRunner& systemProgramRunner()
{
    static SpawnRunner runner;
    return runner;
}

} // namespace velmira
