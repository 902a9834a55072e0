/*
 * Checks the program path and the argument list built for the updater from a workspace, an address
 * and four options. The tests compare strings only and start no program. Every folder used
 * contains a blank, so the expected values show that paths are passed on as single arguments
 * without added quotes.
 */
#include "core/update/DeviceUpdaterCommand.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmira {
namespace {

Workspace workspaceWithBlanks()
{
    Workspace workspace;
    workspace.executableDir = "/opt/My Tool";
    workspace.masterDir = "/opt/My Tool/MASTER";
    workspace.projectsDir = "/opt/My Tool/PROJECTS";
    workspace.projectDir = "/opt/My Tool/PROJECTS/Line 1";
    return workspace;
}

TEST(UpdaterCommand, ProgramLiesInTheExecutableFolder)
{
    EXPECT_EQ(updaterProgram(workspaceWithBlanks()), "/opt/My Tool/TCP_49261_Update.exe");
}

struct FlagsCase
{
    const char* name;
    UpdateOptions options;
    std::vector<std::string> flags;
};

// A cleared option becomes "NO" instead of being left out, so later arguments keep their
// positions: {true, false, true, false} gives FW NO PW NO. With two arguments in front and two
// paths behind, the list always has eight entries.
TEST(UpdaterCommand, BuildsEightArgumentsWithOneFlagPerOption)
{
    const FlagsCase cases[] = {
        {"all ticked", {true, true, true, true}, {"FW", "FR", "PW", "PR"}},
        {"all clear", {false, false, false, false}, {"NO", "NO", "NO", "NO"}},
        {"writes only", {true, false, true, false}, {"FW", "NO", "PW", "NO"}},
        {"read-backs only", {false, true, false, true}, {"NO", "FR", "NO", "PR"}},
        {"firmware only", {true, false, false, false}, {"FW", "NO", "NO", "NO"}},
        {"read project only", {false, false, false, true}, {"NO", "NO", "NO", "PR"}},
    };
    const Workspace workspace = workspaceWithBlanks();
    for (const FlagsCase& c : cases) {
        std::vector<std::string> expected{"192.168.2.205", "2007"};
        expected.insert(expected.end(), c.flags.begin(), c.flags.end());
        expected.push_back("/opt/My Tool/MASTER/sim49261.sim");
        expected.push_back("/opt/My Tool/PROJECTS/Line 1/bin");
        EXPECT_EQ(updaterArguments("192.168.2.205", c.options, workspace), expected) << c.name;
    }
}

} // namespace
} // namespace velmira
