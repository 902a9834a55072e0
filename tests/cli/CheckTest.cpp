// velmira-cli check on the communication settings, through the real binary.
#include "CliTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::readFile;

// Every file below `folder` with its bytes, to prove that nothing was written.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    // Paths are stored relative to the folder and the map keeps them sorted, so two snapshots
    // compare equal whatever order the directory is walked in. Folders get an entry too, so even a
    // new empty one shows up as a difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readFile(entry.path()) : "<dir>";
    return files;
}

// Differs from the shared helper's struct of the same name in that stdout is already split into
// lines. The status stays -1 until a run fills it in.
struct CliRun
{
    int status = -1;
    std::vector<std::string> out; // stdout lines
    std::string err;
};

class CheckCommand : public ::testing::Test
{
protected:
    // A copy of a fixture project, so a faulty check could not damage the fixture.
    fs::path project(const std::string& fixture) const
    {
        const fs::path copy = m_scratch / fixture;
        fs::copy(fs::path(VELMIRA_TEST_DATA) / "pargen" / fixture, copy, fs::copy_options::recursive);
        return copy;
    }

    // velmira-cli check with `arguments`, its output split into lines.
    static CliRun run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const velmira::test::CliRun ran = velmira::test::runCli(args);
        CliRun result;
        result.status = ran.status;
        std::istringstream out(ran.out);
        // getline drops the line break but keeps blanks, and a last line without a break still
        // counts as a line.
        for (std::string line; std::getline(out, line);)
            result.out.push_back(line);
        result.err = ran.err;
        return result;
    }

    // Picks out the lines about the settings file, so what the command prints about other files
    // does not disturb these tests.
    static std::vector<std::string> parGenLines(const CliRun& result)
    {
        std::vector<std::string> lines;
        for (const std::string& line : result.out) {
            if (line.starts_with("pargen.xml: "))
                lines.push_back(line);
        }
        return lines;
    }

    const velmira::test::TempFolder m_folder;
    // Must stay below m_folder: members are initialised in the order they are declared, and this
    // path is taken from the folder.
    const fs::path m_scratch = m_folder.path();
};

TEST_F(CheckCommand, ReportsEachProjectsSettingsAsTheDialogWould)
{
    struct Case
    {
        const char* fixture;
        int status;
        std::string line; // the whole pargen.xml line, or its beginning when `prefix`
        bool prefix;
    };
    // The status follows the severity: a refused value or malformed XML gives 1, while a missing
    // file is only a warning and gives 0. The two prefix cases leave the rest of the line open,
    // such as the parser's own detail after the colon.
    const Case cases[] = {
        {"good", 0, "pargen.xml: ok", false},
        {"poll_byte", 1, "pargen.xml: Error!! En. CAN Polls must be between 0 and 7", false},
        {"malformed", 1, "pargen.xml: not a well-formed XML document: ", true},
        {"no_settings", 0,
         "pargen.xml: warning: the file is missing, so the device will receive the compiler's "
         "built-in settings (address 192.168.2.205, image sizes 0, 250 kbit/s)",
         true},
    };
    for (const Case& c : cases) {
        const fs::path folder = project(c.fixture);
        const auto before = snapshot(folder);
        const CliRun result = run({folder.string()});
        EXPECT_EQ(result.status, c.status) << c.fixture << ": " << result.err;
        const auto lines = parGenLines(result);
        // Guards lines[0] below. As an ASSERT it leaves the whole test, so the remaining cases are
        // not run after it fails.
        ASSERT_EQ(lines.size(), 1u) << c.fixture;
        if (c.prefix) {
            EXPECT_TRUE(lines[0].starts_with(c.line)) << c.fixture << ": " << lines[0];
        } else {
            EXPECT_EQ(lines[0], c.line) << c.fixture;
        }
        EXPECT_EQ(snapshot(folder), before) << c.fixture << ": check must not write";
    }
}

// The comparison is exact, so the blank after "10000." must survive both the command and the
// splitting in run(). The expected list has one entry, so a second settings message would fail the
// test as well.
TEST_F(CheckCommand, MessagesKeepTheirTrailingBlank)
{
    const fs::path folder = m_scratch / "port";
    fs::create_directory(folder);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the command reads it.
    std::ofstream(folder / "pargen.xml") << "<Par_Gen><Eth_PORT>10000</Eth_PORT><Can_Baud>9</Can_Baud></Par_Gen>";
    const CliRun result = run({folder.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(parGenLines(result), std::vector<std::string>{"pargen.xml: Error!! EtherNet/IP Port must be different "
                                                            "to 10000. "});
}

// Wrong usage has its own exit status, 2, apart from the 1 used for findings. The help goes to
// stderr and stdout stays empty, so a script reading the output gets nothing to misread.
TEST_F(CheckCommand, UsageErrors)
{
    const fs::path file = m_scratch / "plain.txt";
    std::ofstream(file) << "x";
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"no argument", {}},
        {"two folders", {m_scratch.string(), m_scratch.string()}},
    };
    for (const auto& [name, arguments] : cases) {
        const CliRun result = run(arguments);
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_TRUE(result.out.empty()) << name;
        EXPECT_NE(result.err.find("Usage:"), std::string::npos) << name << ": " << result.err;
    }
}

// A folder that is not there, or a file, is a failure of the command like compile's, not a usage error.
TEST_F(CheckCommand, AnythingButAFolderFailsNamingIt)
{
    const fs::path file = m_scratch / "plain.txt";
    std::ofstream(file) << "x";
    for (const fs::path& path : {m_scratch / "absent", file}) {
        // Two paths and two commands make four runs with one expected text, which keeps the
        // wording of check and compile the same. The shared runCli() is called directly, because
        // run() above always puts "check" first.
        for (const char* command : {"check", "compile"}) {
            const velmira::test::CliRun result = velmira::test::runCli({command, path.string()});
            EXPECT_EQ(result.status, 1) << command << " " << path;
            EXPECT_EQ(result.out, "") << command << " " << path;
            EXPECT_EQ(result.err, "velmira-cli: " + path.string() + " is not a folder\n") << command << " " << path;
        }
    }
}

} // namespace
