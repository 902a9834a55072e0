// velmira-cli over hostile project folders, two programs at once and output
// that cannot be written, end to end through the real binary.

#include "CliTestSupport.h"
#include "core/base/MessageText.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::CliRun;
using velmira::test::readFile;
using velmira::test::shellQuoted;
using velmira::test::writeFile;

// Runs the real program against folders prepared by the tests and compares its exit status, its
// messages and the images it writes with exact expectations. The usual path is to copy the Line1
// example into a temporary folder, change one thing in it (a pipe, a link, a held lock, a bad
// value), then call compile, check or dump through run or shell. Golden holds the images that
// compile must produce from the unchanged example, byte for byte. The tests share no folders, but
// those that expect bank1.bin to be absent rely on the example itself carrying no such image.
const fs::path Golden = fs::path(VELMIRA_TEST_DATA) / "compiler" / "worked-example";

// Steps from one sequence to the next by the length utf8SequenceLength reports; a length of 0
// counts as ill-formed and must end the walk, since adding it would loop forever. Empty text is
// valid.
bool validUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = velmira::utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

class HostileProjectCli : public ::testing::Test
{
protected:
    static CliRun run(const std::vector<std::string>& args) { return velmira::test::runCli(args); }
    // For lines that need shell features such as ulimit, background jobs or redirection. Paths put
    // into the line must go through shellQuoted, while run takes its arguments as a list. The
    // capture folder is separate from m_dir, where the projects are.
    CliRun shell(const std::string& line) const { return velmira::test::runShell(line, m_capture.path()); }

    // Use a new name for each call within a test: fs::copy without an overwrite option throws when
    // a file is already there. The bin folder is created here because several tests put a journal,
    // a link or a lock on it before the first compile.
    fs::path project(const std::string& name) const
    {
        const fs::path to = m_dir / name;
        fs::copy(VELMIRA_EXAMPLES "/Line1", to, fs::copy_options::recursive);
        fs::create_directories(to / "bin");
        return to;
    }

    const velmira::test::TempFolder m_folder;
    const velmira::test::TempFolder m_capture;
    // Must stay declared after m_folder, because members are initialised in declaration order and
    // this one reads m_folder's path.
    const fs::path m_dir = m_folder.path();
};

// Opening a pipe for reading normally blocks until a writer appears, and none ever does here. If
// compile did block, timeout would end it after 30 seconds with status 124, so both the 20 second
// limit and the expected status 1 would fail instead of the test hanging.
TEST_F(HostileProjectCli, ASpecialFileAsJournalIsRefusedWithoutWaiting)
{
    const fs::path folder = project("P");
    const fs::path journal = folder / "bin" / ".bank1.bin.pending";
    ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    const CliRun result = shell("timeout 30 CLI compile " + shellQuoted(folder.string()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "compile waited on the pipe";
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(journal.string()), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_fifo(journal)) << "the journal was not left in place";
}

TEST_F(HostileProjectCli, TwoCompilesAtOnceBothWriteAMatchingPair)
{
    const fs::path folder = project("P");
    const fs::path shared = project("Q");
    // Q's bin is P's, through a link: the same images, two project folders.
    fs::remove_all(shared / "bin");
    // The link can be made only once the bin folder that project() created is gone. A lock keyed
    // on the path text would see P/bin and Q/bin as two folders, while both lead to the same
    // images.
    fs::create_directory_symlink(folder / "bin", shared / "bin");
    const std::string p = shellQuoted(folder.string());
    const std::string q = shellQuoted(shared.string());
    for (int round = 0; round < 15; ++round) {
        // The process numbers are saved as the jobs start, and x and y keep the first two statuses
        // because the next wait overwrites $?. The line exits with the three statuses ORed
        // together, so 0 | 1 | 0 gives 1 and only three successes give 0.
        const CliRun result = shell("CLI compile " + p + " & a=$!; CLI compile " + p + " & b=$!; CLI compile " + q +
                                    " & c=$!; wait $a; x=$?; wait $b; y=$?; wait $c; exit $((x | y | $?))");
        ASSERT_EQ(result.status, 0) << "round " << round << ": " << result.err;
        ASSERT_EQ(readFile(folder / "bin" / "bank1.bin"), readFile(Golden / "bank1.bin")) << "round " << round;
        ASSERT_EQ(readFile(folder / "bin" / "bank2.bin"), readFile(Golden / "bank2.bin")) << "round " << round;
    }
}

TEST_F(HostileProjectCli, ACompileWaitsForTheLockThenGivesUp)
{
    const fs::path folder = project("P");
    // O_CLOEXEC matters: an flock lock belongs to the open file description, so a copy inherited
    // by the started program would keep the folder locked even after this process closes its own.
    const int fd = ::open((folder / "bin").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The lock is held for the whole of this run, so it can end only because compile stops waiting
    // by itself.
    CliRun result = run({"compile", folder.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "velmira-cli: " + (folder / "bin").string() + " is being written by another program\n");
    EXPECT_FALSE(fs::exists(folder / "bin" / "bank1.bin"));

    // Released while the second program waits: it goes on.
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::close(fd);
    });
    result = run({"compile", folder.string()});
    release.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(folder / "bin" / "bank2.bin"), readFile(Golden / "bank2.bin"));
}

TEST_F(HostileProjectCli, AnInterruptedPairIsReportedUntilTheNextCompile)
{
    const fs::path folder = project("P");
    ASSERT_EQ(run({"compile", folder.string()}).status, 0);
    // The journal is two names, each ended by a zero byte: 21 + 1 + 9 + 1 = 32 bytes. The length
    // has to be given, because a string built from the plain literal would stop at the first zero,
    // after 21 bytes.
    writeFile(folder / "bin" / ".bank1.bin.pending", std::string(".bank1.bin.tmp-abcdef\0bank1.bin\0", 32));
    const std::string said = "an interrupted write of bank1.bin and bank2.bin was found; compile again";
    // The journal names bank1.bin alone, yet dumping either image must fail, since the two are
    // valid only as a pair. The option goes in after the command word, giving dump, --json, path.
    for (const char* image : {"bank1.bin", "bank2.bin"}) {
        for (const bool json : {false, true}) {
            std::vector<std::string> args{"dump", (folder / "bin" / image).string()};
            if (json)
                args.insert(args.begin() + 1, "--json");
            const CliRun dump = run(args);
            EXPECT_EQ(dump.status, 1) << image;
            EXPECT_EQ(dump.err, "velmira-cli: " + std::string(image) + ": " + said + "\n") << image;
            EXPECT_EQ(dump.out, "") << image;
        }
    }
    const CliRun check = run({"check", folder.string()});
    EXPECT_TRUE(velmira::test::hasLine(check.out, "bin: warning: " + said)) << check.out;

    // A complete compile is what clears the state: it removes the journal, after which dump works
    // and check drops its warning.
    ASSERT_EQ(run({"compile", folder.string()}).status, 0);
    EXPECT_FALSE(fs::exists(folder / "bin" / ".bank1.bin.pending"));
    EXPECT_EQ(run({"dump", (folder / "bin" / "bank2.bin").string()}).status, 0);
    EXPECT_FALSE(velmira::test::hasLine(run({"check", folder.string()}).out, "bin: warning: " + said));
}

TEST_F(HostileProjectCli, DumpRefusesAHugeImageBeforeReadingIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a memory limit does not fit the sanitizers' reserved memory";
#else
    struct Case
    {
        const char* file;
        const char* message;
    };
    // Both files are 2 << 30 = 2147483648 bytes. For bank2.bin that is a whole number of records,
    // 67108864 of 32 bytes, so it is the upper bound of 1024 records (32768 bytes) that refuses
    // it.
    const Case cases[] = {
        {"bank1.bin", "wrong size for a parameter block: 2147483648 bytes instead of 2048"},
        {"bank2.bin", "wrong size for a frame tables image: 2147483648 bytes is not a whole number of 32-byte "
                      "records up to 1024"},
    };
    for (const Case& c : cases) {
        const fs::path image = m_dir / c.file;
        writeFile(image, "");
        // Growing an empty file gives it the size without writing the data, which costs little
        // disk space where the file system supports sparse files. The ull suffix is needed because
        // 2 << 30 does not fit an int.
        fs::resize_file(image, 2ull << 30);
        // Reading the file would need far more than this.
        const CliRun result = shell("ulimit -v 262144; CLI dump " + shellQuoted(image.string()));
        EXPECT_EQ(result.status, 1) << c.file;
        EXPECT_EQ(result.err, "velmira-cli: " + std::string(c.file) + ": " + c.message + "\n") << c.file;
        fs::remove(image);
    }
#endif
}

TEST_F(HostileProjectCli, ValuesInMessagesAreCutAndControlCharactersShown)
{
    struct Case
    {
        const char* name;
        std::string cobId;
        std::string message;
    };
    // The long value is 1 << 20 = 1048576 characters, of which the message keeps 80 and states the
    // full count. In the second case the literal is split after \x9B because a hex escape would
    // otherwise swallow the following 2 as another digit.
    const Case cases[] = {
        {"a 1 MB Cob_Id", std::string(1 << 20, 'x'),
         "Send_Frame.xml: row 1: Cob_Id \"" + std::string(80, 'x') + "\u2026\" (1048576 characters) is not a number"},
        // Characters a document may hold that terminals take as commands.
        {"terminal commands",
         "\xC2\x9B"
         "2J\x7F",
         "Send_Frame.xml: row 1: Cob_Id \"\\u009B2J\\x7F\" is not a number"},
    };
    for (const Case& c : cases) {
        const fs::path folder = project(c.name);
        writeFile(folder / "Send_Frame.xml", "<EtherNetIP_to_Send_CAN><Send_Frames><row Cob_Id=\"" + c.cobId +
                                                 "\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"On Timer\" "
                                                 "Timer_Send=\"100\"/></Send_Frames></EtherNetIP_to_Send_CAN>");
        const CliRun compile = run({"compile", folder.string()});
        EXPECT_EQ(compile.status, 1) << c.name;
        EXPECT_EQ(compile.err, "velmira-cli: " + c.message + "\n") << c.name;

        const CliRun check = run({"check", folder.string()});
        for (const std::string& output : {compile.out, compile.err, check.out, check.err}) {
            EXPECT_LT(output.size(), 2000u) << c.name;
            EXPECT_EQ(output.find_first_of("\x1B\x07\x7F"), std::string::npos) << c.name << ": " << output;
            // Searched as the two-byte encoding of U+009B, since a lone 0x9B byte may also be a
            // legitimate continuation byte inside another character.
            EXPECT_EQ(output.find("\xC2\x9B"), std::string::npos) << c.name << ": " << output;
        }
    }

    // A folder name reaches the messages as it is.
    const fs::path retitling = m_dir / "x\x1B]0;PWNED\x07\x1B[2J";
    const CliRun missing = run({"compile", retitling.string()});
    // The folder does not exist, which is what brings its name into an error. ESC and BEL must
    // come out as the visible text \x1B and \x07, so the terminal neither changes its title nor
    // clears its screen.
    EXPECT_EQ(missing.err, "velmira-cli: " + m_dir.string() + "/x\\x1B]0;PWNED\\x07\\x1B[2J is not a folder\n");
}

TEST_F(HostileProjectCli, DocumentsThatCannotBeReachedAreErrorsNamingThem)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* target; // the link's target, relative to the project folder
    };
    const Case cases[] = {
        {"pargen.xml linked to itself", "pargen.xml", "pargen.xml"},
        {"dangling frames link", "Receive_Frame.xml", "gone.xml"},
        {"dangling byte map link", "Send_Info.xml", "gone.xml"},
        {"links in a loop", "Send_Frame.xml", "loop.xml"},
    };
    for (const Case& c : cases) {
        const fs::path folder = project(c.name);
        fs::remove(folder / c.file);
        fs::create_symlink(c.target, folder / c.file);
        // Made in every case but needed by the last one, where Send_Frame.xml points to loop.xml
        // and loop.xml points back.
        fs::create_symlink(c.file, folder / "loop.xml");

        const CliRun compile = run({"compile", folder.string()});
        EXPECT_EQ(compile.status, 1) << c.name;
        // Only the start is compared, because the system's reason after it differs between a loop
        // and a missing target.
        EXPECT_TRUE(compile.err.starts_with("velmira-cli: " + std::string(c.file) + ": cannot read " +
                                            (folder / c.file).string() + ": "))
            << c.name << ": " << compile.err;
        EXPECT_FALSE(fs::exists(folder / "bin" / "bank1.bin")) << c.name;

        const CliRun check = run({"check", folder.string()});
        EXPECT_EQ(check.status, 1) << c.name;
        EXPECT_NE(check.out.find(std::string(c.file) + ": cannot read " + (folder / c.file).string()),
                  std::string::npos)
            << c.name << ": " << check.out;
    }
}

// Every write to /dev/full fails with "no space left". Buffered output may meet that error only
// when it is flushed, so the program has to check the final flush too. Standard error is not
// redirected and still carries the message.
TEST_F(HostileProjectCli, OutputThatCannotBeWrittenIsAFailure)
{
    const fs::path folder = project("P");
    const std::vector<std::string> commands = {"--help", "check " + shellQuoted(folder.string()),
                                               "dump " + shellQuoted((Golden / "bank1.bin").string()),
                                               "dump --json " + shellQuoted((Golden / "bank2.bin").string())};
    for (const std::string& command : commands) {
        const CliRun full = shell("CLI " + command + " >/dev/full");
        EXPECT_EQ(full.status, 1) << command;
        EXPECT_EQ(full.err, "velmira-cli: cannot write output: No space left on device\n") << command;
    }
}

TEST_F(HostileProjectCli, JsonOfAnyFileNameParses)
{
    const fs::path image = m_dir / "bank2-\xFF\xFE-\x1B.bin";
    fs::copy_file(Golden / "bank2.bin", image);
    const CliRun result = run({"dump", "--json", image.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(validUtf8(result.out));
    EXPECT_TRUE(result.out.starts_with("{\"file\": \"bank2-\\uFFFD\\uFFFD-\\u001B.bin\", ")) << result.out;
}

TEST_F(HostileProjectCli, AFolderThatIsNoProjectIsCompiledOnlyWhenForced)
{
    // As / on most systems: a bin folder and much else, but none of the documents.
    const fs::path root = m_dir / "not-a-project";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "usr" / "bin");
    writeFile(root / "bin" / "ls", "a program");
    CliRun result = run({"compile", root.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "velmira-cli: " + root.string() +
                              " holds none of the project documents; give --force to compile it anyway\n");
    EXPECT_FALSE(fs::exists(root / "bin" / "bank1.bin")) << "the refused folder was written";

    result = run({"compile", "--force", root.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::file_size(root / "bin" / "bank1.bin"), 2048u);

    // A new project is only its bin folder: it too needs --force until a document is saved.
    const fs::path fresh = m_dir / "new";
    fs::create_directories(fresh / "bin");
    EXPECT_EQ(run({"compile", fresh.string()}).status, 1);
    // One document is enough to make the folder count as a project. With no frame tables present
    // bank2.bin holds zero records, hence its size of 0, while bank1.bin has a fixed 2048 bytes.
    writeFile(fresh / "pargen.xml", readFile(fs::path(VELMIRA_EXAMPLES) / "Line1" / "pargen.xml"));
    result = run({"compile", fresh.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::file_size(fresh / "bin" / "bank2.bin"), 0u);
}

} // namespace
