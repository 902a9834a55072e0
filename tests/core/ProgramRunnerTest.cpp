#include "core/update/ProgramRunner.h"

#include "core/update/DeviceUpdaterCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace velmira {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A temporary executable folder (with a blank in its name) that holds a fake updater.
class ProgramRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into the buffer of the string, so the same object holds
        // the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "velmira-runner-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_workspace.executableDir = (m_root / "exe dir").string();
        m_workspace.masterDir = m_workspace.executableDir + "/MASTER";
        m_workspace.projectsDir = m_workspace.executableDir + "/PROJECTS";
        // The quotes, $HOME and the semicolon would all be changed or acted on by a shell, so they
        // show up if one gets in between. The project folder is just a text for the arguments;
        // SetUp creates only the executable folder.
        m_workspace.projectDir = m_workspace.projectsDir + "/Line 1 \"quoted\" $HOME;x";
        fs::create_directories(m_workspace.executableDir);
    }

    void TearDown() override { fs::remove_all(m_root); }

    // Writes the fake updater with the given shell body.
    std::string writeUpdater(const std::string& body, fs::perms permissions = fs::perms::owner_all)
    {
        const std::string program = updaterProgram(m_workspace);
        // The stream is a temporary and closes at the end of the statement. The script is complete
        // on disk before its permissions are set and before anything starts it.
        std::ofstream(program) << "#!/bin/sh\n" << body << '\n';
        fs::permissions(program, permissions);
        return program;
    }

    std::string recordPath() const { return (m_root / "arguments").string(); }

    fs::path m_root;
    Workspace m_workspace;
};

std::vector<std::string> readRecordedArguments(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    // The script ends each argument with a NUL, which no argument can contain, so blanks, quotes
    // and line breaks inside one stay intact.
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

bool processExists(pid_t pid)
{
    // Signal 0 sends nothing and just checks the pid. An error other than ESRCH, such as missing
    // rights, still means that the process is there. A zombie counts as existing too, and the
    // reaping check below relies on that.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST_F(ProgramRunnerTest, PassesEveryArgumentUnchangedAndWithoutAShell)
{
    const std::string program =
        writeUpdater("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + recordPath() + "'\nexit 3");
    // In the expected arguments the two options set to true appear as FW and PW, and the two set
    // to false as NO. Exit code 3 shows that the code of the script comes through and not a fixed
    // value.
    const UpdateOptions options{true, false, true, false};
    const std::vector<std::string> arguments = updaterArguments("192.168.002.010", options, m_workspace);

    const auto run = startProgram(program, arguments);

    ASSERT_TRUE(run.has_value()) << run.error().message();
    EXPECT_EQ(run->kind, RunOutcome::Kind::Ended);
    EXPECT_EQ(run->exitCode, 3);
    const std::vector<std::string> expected{"192.168.002.010",
                                            "2007",
                                            "FW",
                                            "NO",
                                            "PW",
                                            "NO",
                                            m_workspace.executableDir + "/MASTER/sim49261.sim",
                                            m_workspace.executableDir + "/PROJECTS/Line 1 \"quoted\" $HOME;x/bin"};
    EXPECT_EQ(readRecordedArguments(recordPath()), expected);
}

TEST_F(ProgramRunnerTest, QuickExitReturnsWithinAFewPolls)
{
    const std::string program = writeUpdater("exit 0");
    int polls = 0;
    RunOptions options;
    options.onPoll = [&polls] { ++polls; };

    const auto started = std::chrono::steady_clock::now();
    const auto run = startProgram(program, {}, options);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE(run.has_value()) << run.error().message();
    EXPECT_EQ(run->kind, RunOutcome::Kind::Ended);
    EXPECT_EQ(run->exitCode, 0);
    // The limits are wide enough for a busy machine and still catch a runner that sleeps for long
    // before it first looks at the child.
    EXPECT_LT(elapsed, 500ms);
    EXPECT_LT(polls, 50);
}

TEST_F(ProgramRunnerTest, ProgramThatCannotStartIsReportedAtOnce)
{
    struct StartCase
    {
        const char* name;
        bool create;
        fs::perms permissions;
        const char* reason;
    };
    const StartCase cases[] = {
        {"missing", false, fs::perms::none, "No such file or directory"},
        {"not executable", true, fs::perms::owner_read | fs::perms::owner_write, "Permission denied"},
    };
    for (const StartCase& c : cases) {
        const std::string program = updaterProgram(m_workspace);
        // Removes the script of the round before, so that neither its text nor its mode carries
        // over. On a path that does not exist, remove does nothing.
        fs::remove(program);
        if (c.create)
            writeUpdater("exit 0", c.permissions);
        int polls = 0;
        RunOptions options;
        options.onPoll = [&polls] { ++polls; };

        const auto run = startProgram(program, {"a"}, options);

        ASSERT_FALSE(run.has_value()) << c.name;
        // The reason is the system's own text for the failed start, so the failure of the child to
        // execute has to reach the caller instead of looking like an exit code.
        EXPECT_EQ(run.error().message(), "Cannot start " + program + ": " + c.reason) << c.name;
        // No poll means that the error came before any waiting began.
        EXPECT_EQ(polls, 0) << c.name;
    }
}

// A program still running at the limit is stopped and reaped: SIGTERM first,
// SIGKILL when it ignores that for the grace period.
TEST_F(ProgramRunnerTest, TimeLimitStopsTheProgram)
{
    struct StopCase
    {
        const char* name;
        const char* body;
        bool killed;
        int exitCode;
    };
    const StopCase cases[] = {
        {"ends on SIGTERM", "exec sleep 30", false, 128 + SIGTERM},
        // An ignored signal stays ignored across exec, so sleep itself ignores SIGTERM.
        {"ignores SIGTERM", "trap '' TERM\nexec sleep 30", true, 128 + SIGKILL},
    };
    for (const StopCase& c : cases) {
        const std::string program = writeUpdater(c.body);
        int polls = 0;
        RunOptions options;
        options.timeLimit = 150ms;
        options.stopGrace = 300ms;
        options.onPoll = [&polls] { ++polls; };

        const auto started = std::chrono::steady_clock::now();
        const auto run = startProgram(program, {}, options);
        const auto elapsed = std::chrono::steady_clock::now() - started;

        ASSERT_TRUE(run.has_value()) << c.name << ": " << run.error().message();
        ASSERT_EQ(run->kind, RunOutcome::Kind::TimedOut) << c.name;
        ASSERT_GT(run->pid, 0) << c.name;
        EXPECT_GE(elapsed, 150ms) << c.name;
        EXPECT_LT(elapsed, 3s) << c.name;
        EXPECT_GE(run->waited, 150ms) << c.name;
        EXPECT_GT(polls, 1) << c.name;
        EXPECT_EQ(run->killed, c.killed) << c.name;
        EXPECT_EQ(run->exitCode, c.exitCode) << c.name;
        if (c.killed) {
            EXPECT_GE(elapsed, 150ms + 300ms) << c.name;
        }
        // Reaped already: the pid is gone, not a zombie.
        EXPECT_FALSE(processExists(run->pid)) << c.name;
    }
}

TEST(RunOutcomeMessage, SaysWhatHappened)
{
    struct MessageCase
    {
        RunOutcome outcome;
        std::string message;
    };
    const MessageCase cases[] = {
        {{RunOutcome::Kind::Ended, 0}, "/x/TCP_49261_Update.exe ended with code 0."},
        {{RunOutcome::Kind::Ended, 3}, "/x/TCP_49261_Update.exe ended with code 3."},
        {{RunOutcome::Kind::TimedOut, 143}, "/x/TCP_49261_Update.exe did not end within 150 s and was stopped."},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(runOutcomeMessage("/x/TCP_49261_Update.exe", c.outcome, 150000ms), c.message);
}

} // namespace
} // namespace velmira
