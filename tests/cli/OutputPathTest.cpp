// Every file a command writes (export-tags -o, map --csv, map --svg) to
// whatever stands at the path: the standard output, devices, pipes, links,
// folders and sockets, end to end through the real binary.

#include "CliTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::shellQuoted;
using velmira::test::TempFolder;

// Runs three commands that write a file against one kind of output path after another, and checks
// the exit status, the bytes that arrive and what stands at the path afterwards. The fixture
// copies an example project into a temporary folder and first lets each writer save to a plain
// file. Those bytes go into m_expected, which runs parallel to m_writers, so the tests compare the
// two by index. with() appends the path under test to a writer's arguments, which must therefore
// end with the option that takes it.
struct Writer
{
    std::string name;
    std::vector<std::string> args; // the output path follows
    std::string report;            // a text of what the command reports beside the data
};

class OutputPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::copy(VELMIRA_EXAMPLES "/Line1", m_project, fs::copy_options::recursive);
        const std::string project = m_project.string();
        m_writers = {
            {"export-tags", {"export-tags", project, "--format", "csv", "-o"}, "CanGw: input 16 bytes"},
            {"map --csv", {"map", project, "--csv"}, "Input image: 16 bytes"},
            {"map --svg", {"map", project, "--svg"}, "Input image: 16 bytes"},
        };
        for (const Writer& writer : m_writers) {
            const fs::path reference = m_folder.path() / "reference";
            auto run = runCli(with(writer, reference.string()));
            ASSERT_EQ(run.status, 0) << writer.name << ": " << run.err;
            // The next writer overwrites the same reference file, so its bytes are taken now.
            m_expected.push_back(readFile(reference));
            // An empty reference would let an equally empty output pass the later comparisons.
            ASSERT_FALSE(m_expected.back().empty()) << writer.name;
        }
    }

    static std::vector<std::string> with(const Writer& writer, const std::string& path)
    {
        std::vector<std::string> args = writer.args;
        args.push_back(path);
        return args;
    }

    // A device node of the given kind in the test's folder, standing for the system's own.
    fs::path device(const std::string& name, unsigned minor) const
    {
        const fs::path path = m_folder.path() / name;
        // On Linux, major 1 is the group of memory devices, in which minor 3 is null and minor 7
        // is full. Making a node needs privileges; an empty path tells the caller that it failed.
        if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) != 0)
            return {};
        return path;
    }

    const TempFolder m_folder;
    const TempFolder m_capture;
    // Built from m_folder, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const fs::path m_project = m_folder.path() / "Line1";
    std::vector<Writer> m_writers;
    std::vector<std::string> m_expected;
};

TEST_F(OutputPath, TheStandardOutputTakesTheDataAndTheReportGoesToStderr)
{
    for (std::size_t i = 0; i < m_writers.size(); ++i) {
        // /dev/fd/1 names the process's own standard output by a path, so it must give the same
        // result as the dash.
        for (const std::string path : {"-", "/dev/fd/1"}) {
            auto run = runCli(with(m_writers[i], path));
            EXPECT_EQ(run.status, 0) << m_writers[i].name << " " << path << ": " << run.err;
            // Comparing the whole output also proves that no report text is mixed into the data.
            EXPECT_EQ(run.out, m_expected[i]) << m_writers[i].name << " " << path;
            EXPECT_NE(run.err.find(m_writers[i].report), std::string::npos) << m_writers[i].name << " " << path;
        }
    }
    auto both = runCli({"map", m_project.string(), "--csv", "-", "--svg", "-"});
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(both.err.starts_with("velmira-cli: map can write only one of --csv and --svg to stdout\n")) << both.err;
}

TEST_F(OutputPath, DevicesAndPipesAreWrittenIntoNeverReplaced)
{
    const fs::path null = device("null", 3);
    const fs::path full = device("full", 7);
    const fs::path pipe = m_folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (std::size_t i = 0; i < m_writers.size(); ++i) {
        const std::string& name = m_writers[i].name;
        if (!null.empty()) {
            auto run = runCli(with(m_writers[i], null.string()));
            EXPECT_EQ(run.status, 0) << name << ": " << run.err;
            EXPECT_TRUE(fs::is_character_file(null)) << name << ": the device was replaced";
        }
        if (!full.empty()) {
            auto run = runCli(with(m_writers[i], full.string()));
            // The full device can be opened, but a write to it fails with ENOSPC, so this shows
            // that a failed write reaches both the exit status and the message.
            EXPECT_EQ(run.status, 1) << name;
            EXPECT_EQ(run.err, "velmira-cli: Cannot save " + full.string() + ": No space left on device\n") << name;
            EXPECT_TRUE(fs::is_character_file(full)) << name << ": the device was replaced";
        }

        // The reader gives up after a while, so a pipe replaced by a file cannot hang the test.
        std::string line = "timeout 20 cat " + shellQuoted(pipe.string()) + " >" +
                           shellQuoted((m_folder.path() / "read").string()) + " & CLI";
        for (const std::string& arg : with(m_writers[i], pipe.string()))
            line += " " + shellQuoted(arg);
        // Opening a pipe blocks until its other end is opened too, so the reader runs in the
        // background. The command's status is saved before wait, which would replace it, and wait
        // lets cat finish the copy before it is compared.
        auto run = velmira::test::runShell(line + "; s=$?; wait; exit $s", m_capture.path());
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(readFile(m_folder.path() / "read"), m_expected[i]) << name;
        // Fatal, unlike the checks above, because the next writer needs this same pipe.
        ASSERT_TRUE(fs::is_fifo(pipe)) << name << ": the pipe was replaced";
    }
    // The skip comes last, so that the pipe is checked even where mknod is refused.
    if (null.empty() || full.empty())
        GTEST_SKIP() << "device nodes cannot be made here (not root); the pipe was tested";
}

TEST_F(OutputPath, LinksLeadToTheirFileAndFoldersAndSocketsAreRefused)
{
    const fs::path target = m_folder.path() / "target.txt";
    const fs::path link = m_folder.path() / "link";
    const fs::path dangling = m_folder.path() / "dangling";
    const fs::path folder = m_folder.path() / "folder";
    const fs::path socketPath = m_folder.path() / "socket";
    // The relative target is resolved from the link's own folder, not from the working directory.
    fs::create_symlink("target.txt", link);
    fs::create_directory(folder);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and the copy stops one byte short of the array, so the path stays
    // terminated. The bind below then creates the socket file.
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    for (std::size_t i = 0; i < m_writers.size(); ++i) {
        const std::string& name = m_writers[i].name;
        // Fresh old content for each writer; otherwise the bytes of the writer before could pass
        // for its own.
        velmira::test::writeFile(target, "old");
        auto run = runCli(with(m_writers[i], link.string()));
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_TRUE(fs::is_symlink(link)) << name << ": the link was replaced";
        EXPECT_EQ(readFile(target), m_expected[i]) << name;

        // Makes the link dangle again after the previous round created its target. In the first
        // round neither path exists, and fs::remove then just returns false.
        fs::remove(m_folder.path() / "created.txt");
        fs::remove(dangling);
        fs::create_symlink("created.txt", dangling);
        run = runCli(with(m_writers[i], dangling.string()));
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_TRUE(fs::is_symlink(dangling)) << name << ": the link was replaced";
        EXPECT_EQ(readFile(m_folder.path() / "created.txt"), m_expected[i]) << name;

        const std::pair<fs::path, std::string> refused[] = {{folder, "it is a folder, not a file"},
                                                            {socketPath, "it is a socket, not a file"}};
        for (const auto& [path, reason] : refused) {
            run = runCli(with(m_writers[i], path.string()));
            EXPECT_EQ(run.status, 1) << name << " " << path;
            EXPECT_EQ(run.err, "velmira-cli: Cannot save " + path.string() + ": " + reason + "\n") << name;
        }
        // A refused folder must not have received a file inside it either.
        EXPECT_TRUE(fs::is_empty(folder)) << name;
        EXPECT_TRUE(fs::is_socket(socketPath)) << name << ": the socket was replaced";
    }
    ::close(listener);
}

} // namespace
