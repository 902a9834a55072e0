// velmira-cli import and the bus-load advice of check, through the real binary.
#include "CliTestSupport.h"
#include "core/base/FolderLock.h"
#include "core/documents/ByteMapDocument.h"
#include "core/documents/FrameTable.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using velmira::test::hasLine;
using velmira::test::runCli;
using velmira::test::TempFolder;

// Drives the import command with DBC files and bus logs and looks at the result in three ways: the
// lines it prints, the documents it leaves in the project folder, and what check says of them
// afterwards. Import appends frames to the table of the chosen side and adds matching rows without
// positions to that side's byte map, so the two documents must keep equal row counts. Refused
// imports must leave no table behind. Other tests cover two imports competing for the folder's
// lock and runs under a memory limit, and the last one checks the bus-load arithmetic with frames
// written by hand.
const std::string DbcCases = VELMIRA_TEST_DATA "/dbc";

// The project starts as an empty folder, so import has to create the documents. The steps build on
// each other: the second sent import meets the frame the first one stored, and check then reads
// what both sides left.
TEST(ImportCommand, fillsAnEmptyProjectFromADbcOnBothSides)
{
    TempFolder project;
    const std::string dir = project.path().string();
    auto received = runCli({"import", dir, DbcCases + "/nodes.dbc", "--received", "--node", "Dash"});
    ASSERT_EQ(received.status, 0) << received.err;
    EXPECT_TRUE(hasLine(received.out, "Receive_Frame.xml: 2 frame(s) added as rows 1 to 2; Receive_Info.xml: 2 "
                                      "row(s) of none added"))
        << received.out;

    // A message that can't be stored is reported and skipped without failing the import, so the
    // status stays 0 and the usable message still gets its row.
    auto sent = runCli({"import", dir, DbcCases + "/dlc-out-of-range.dbc", "--sent"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_TRUE(hasLine(sent.out, "dlc-out-of-range.dbc: line 3: message Empty has 0 data bytes: skipped (a frame "
                                  "carries 1 to 8)"))
        << sent.out;

    // Importing the same file again adds nothing and names what it skipped.
    auto again = runCli({"import", dir, DbcCases + "/dlc-out-of-range.dbc", "--sent"});
    // Finding only duplicates is a success too, and the files are not rewritten.
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(hasLine(again.out, "Send_Frame.xml: skipped, already in the table: 0xB 2.0A (11 bits) Good"))
        << again.out;
    EXPECT_TRUE(hasLine(again.out, "Send_Frame.xml: no frames added; nothing written")) << again.out;

    auto check = runCli({"check", dir});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(hasLine(check.out, "Receive_Frame.xml: ok")) << check.out;
    EXPECT_TRUE(hasLine(check.out, "Send_Frame.xml: ok")) << check.out;
    EXPECT_TRUE(hasLine(check.out, "Send_Info.xml: ok")) << check.out;
}

TEST(ImportCommand, refusesBadUseAndBadFiles)
{
    TempFolder project;
    const std::string dir = project.path().string();
    project.write("bus.log", "(1.000000) can0 123#11\n");
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 stands for wrong arguments, status 1 for a file or its content that can't be used.
    // In the last case 2048 is 0x800, one above the largest 11-bit identifier 0x7FF.
    const std::vector<Case> cases = {
        {{"import", dir, DbcCases + "/twins.dbc"},
         2,
         "velmira-cli: import needs the project folder, the file and "
         "--received or --sent"},
        {{"import", dir, DbcCases + "/twins.dbc", "--sent", "--received"},
         2,
         "velmira-cli: import takes one of "
         "--received and --sent"},
        {{"import", dir, dir + "/bus.log", "--sent", "--node", "A"},
         1,
         "velmira-cli: bus.log: a node can be chosen "
         "only in a DBC file"},
        {{"import", dir, dir + "/missing.dbc", "--sent"}, 1, "velmira-cli: " + dir + "/missing.dbc: no such file"},
        {{"import", dir, DbcCases + "/std-id-too-large.dbc", "--received"},
         1,
         "velmira-cli: std-id-too-large.dbc: line 5: message TooLarge: standard identifier 2048 is above 0x7FF; an "
         "extended identifier has bit 31 set"},
    };
    for (const Case& c : cases) {
        auto run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        // Looks for the message anywhere in the error output, so other text may surround it, but
        // the line break right after it shows that the message ends there.
        EXPECT_NE(run.err.find(c.err + "\n"), std::string::npos) << run.err;
    }
    // Checked once after the loop, because the cases share one project and none of them may have
    // created a table.
    EXPECT_FALSE(fs::exists(project.path() / "Send_Frame.xml"));
    EXPECT_FALSE(fs::exists(project.path() / "Receive_Frame.xml"));
}

// Two imports into one project at once: each reads, appends and saves under
// the folder's lock, so the second appends after the first's rows, and no
// row is lost. The lock is held here until both have started.
TEST(ImportCommand, twoImportsAtOnceKeepEachOthersRows)
{
    TempFolder folder;
    const fs::path project = folder.path() / "Line1";
    fs::copy(VELMIRA_EXAMPLES "/Line1", project, fs::copy_options::recursive);
    // Kept in an optional so that reset can release the lock at a chosen moment, before the end of
    // the test.
    std::optional<velmira::FolderLock> lock;
    lock.emplace(std::move(*velmira::FolderLock::acquire(project)));

    // Each thread fills its own result, which is read only after the joins, so no further locking
    // is needed.
    velmira::test::CliRun first;
    velmira::test::CliRun second;
    std::thread one([&] {
        first = runCli({"import", project.string(), DbcCases + "/inherited-cycle.dbc", "--received"});
    });
    std::thread two([&] {
        second = runCli({"import", project.string(), DbcCases + "/nodes.dbc", "--received", "--node", "Dash"});
    });
    // Gives both programs time to start and block on the folder. They must be willing to wait
    // longer than this half second, and the joins come before any ASSERT so that no running thread
    // is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    lock.reset();
    one.join();
    two.join();

    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    // Which import gets the lock first is not fixed, so the reports are searched together. The
    // example has 1 frame; whichever goes first adds rows 2 to 3 and the other adds rows 4 to 5,
    // giving 5 in all. A lost update would show up as both reporting rows 2 to 3.
    const std::string reports = first.out + second.out;
    for (const std::string rows : {"rows 2 to 3", "rows 4 to 5"})
        EXPECT_NE(reports.find("2 frame(s) added as " + rows), std::string::npos) << reports;
    auto table = velmira::loadFrameTable((project / "Receive_Frame.xml").string(), velmira::ReceivedSide);
    ASSERT_TRUE(table) << table.error().message();
    EXPECT_EQ(table->table.frameRowCount(), 5u);
    // The byte map must have grown in step with the frame table, as its rows belong to the frames
    // by position.
    auto mapRows = velmira::countByteMapRows((project / "Receive_Info.xml").string());
    ASSERT_TRUE(mapRows);
    EXPECT_EQ(*mapRows, 5u);
}

// The file is read only when it is a regular file, and a DBC file or a CSV
// only up to a size; a pipe or a device is named for what it is, never taken
// for a missing file or waited on.
TEST(ImportCommand, readsOnlyRegularFilesOfABoundedSize)
{
    TempFolder project;
    const std::string dir = project.path().string();
    const fs::path pipe = project.path() / "frames.log";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path folder = project.path() / "frames.dbc";
    fs::create_directory(folder);
    const fs::path big = project.path() / "big.dbc";
    velmira::test::writeFile(big, "VERSION \"\"\n");
    // One byte above the limit: 64 << 20 is 67108864, so the file is 67108865 bytes. It begins
    // like a DBC file, and it is the size that gets it refused.
    fs::resize_file(big, (std::uintmax_t{64} << 20) + 1);

    const std::pair<fs::path, std::string> cases[] = {
        {pipe, "cannot read " + pipe.string() + ": it is a named pipe, not a regular file"},
        {"/dev/null", "cannot read /dev/null: it is a device, not a regular file"},
        {folder, "cannot read " + folder.string() + ": it is a folder, not a file"},
        {big, big.string() + ": larger than 64 MiB, more than a DBC file or a CSV of a frame table holds"},
    };
    for (const auto& [file, message] : cases) {
        // Should import block on the pipe, timeout ends it with status 124, which fails the
        // comparison with 1 below.
        auto run = velmira::test::runShell("timeout 20 CLI import " + velmira::test::shellQuoted(dir) + " " +
                                               velmira::test::shellQuoted(file.string()) + " --received",
                                           project.path());
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_EQ(run.err, "velmira-cli: " + message + "\n") << file;
    }
    EXPECT_FALSE(fs::exists(project.path() / "Receive_Frame.xml"));
}

// A log is read line by line, so one larger than the memory the command may
// take imports; when memory runs out all the same (a DBC of a million
// messages), the command says so and exits 1 instead of aborting.
TEST(ImportCommand, aLogNeedsBoundedMemoryAndAShortageIsReported)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a memory limit does not fit the sanitizers' reserved memory";
#else
    TempFolder project;
    const std::string dir = project.path().string();
    {
        // The streams live in their own block so that both files are flushed and closed before the
        // program reads them. The log alternates between two identifiers, 123 and 18FEF100, so its
        // two million lines yield just 2 frames.
        std::ofstream log(project.path() / "day.log", std::ios::binary);
        std::string lines;
        for (int i = 0; i < 100000; ++i)
            lines += "(" + std::to_string(1436509052 + i / 100) + "." + std::to_string(100000 + i % 100 * 10000) +
                     ") can0 " + (i % 2 ? "18FEF100#0102030405060708\n" : "123#0102030405060708\n");
        for (int copy = 0; copy < 20; ++copy) // about 90 MB
            log << lines;
        std::ofstream dbc(project.path() / "huge.dbc", std::ios::binary);
        dbc << "VERSION \"\"\nBU_: A\n";
        // About 21 MB of text, well under the 64 MiB file limit, so it is not refused for its size
        // and it is the memory that runs out. The modulo keeps identifiers within 0 to 2047, the
        // valid standard range.
        for (int message = 0; message < 1000000; ++message)
            dbc << "BO_ " << message % 2048 << " M" << message << ": 8 A\n";
    }
    // The limit is in KiB: 65536 is 64 MiB of address space, less than the log's size, so reading
    // the log whole could not succeed.
    const std::string limit = "ulimit -v 65536; ";
    auto log = velmira::test::runShell(limit + "CLI import " + velmira::test::shellQuoted(dir) + " " +
                                           velmira::test::shellQuoted(dir + "/day.log") + " --received",
                                       project.path());
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_TRUE(hasLine(log.out, "Receive_Frame.xml: 2 frame(s) added as rows 1 to 2; Receive_Info.xml: 2 row(s) of "
                                 "none added"))
        << log.out;

    auto dbc = velmira::test::runShell(limit + "CLI import " + velmira::test::shellQuoted(dir) + " " +
                                           velmira::test::shellQuoted(dir + "/huge.dbc") + " --sent",
                                       project.path());
    EXPECT_EQ(dbc.status, 1) << dbc.err;
    EXPECT_EQ(dbc.err, "velmira-cli: out of memory\n");
    // Running out of memory must leave the project as it was, without a half-filled table.
    EXPECT_FALSE(fs::exists(project.path() / "Send_Frame.xml"));
#endif
}

// Load is bits per period over the bit rate: 160 bits every 2 ms is 80 kbit/s, or 64.0% of 125.
// Rows 1 and 4 give 32.0% and 25.6%, and the short frame every 100 ms brings the sum of 121.6% to
// 122.1%. The row sent on data change is left out despite its Timer_Send of 1; counting it would
// add far more.
TEST(BusLoadCheck, warnsWhenThePeriodicFramesLoadTheBus)
{
    TempFolder project;
    // 125 kbit/s; three extended 8-byte frames every 2, 4 and 5 ms and one every 10 ms on data change.
    project.write("pargen.xml", "<Par_Gen><Can_Baud>5</Can_Baud></Par_Gen>");
    project.write("Send_Frame.xml",
                  "<EtherNetIP_to_Send_CAN><Send_Frames>"
                  "<row Cob_Id=\"0x10\" Type=\"2.0B (29 bits)\" Dimension=\"8\" Send_Type=\"On Timer\" "
                  "Timer_Send=\"4\" Mnemonic=\"\"/>"
                  "<row Cob_Id=\"0x11\" Type=\"2.0B (29 bits)\" Dimension=\"8\" Send_Type=\"On Timer\" "
                  "Timer_Send=\"2\" Mnemonic=\"\"/>"
                  "<row Cob_Id=\"0x12\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"On Data Change\" "
                  "Timer_Send=\"1\" Mnemonic=\"\"/>"
                  "<row Cob_Id=\"0x13\" Type=\"2.0B (29 bits)\" Dimension=\"8\" Send_Type=\"On Timer\" "
                  "Timer_Send=\"5\" Mnemonic=\"\"/>"
                  "<row Cob_Id=\"0x14\" Type=\"2.0A (11 bits)\" Dimension=\"1\" Send_Type=\"On Timer\" "
                  "Timer_Send=\"100\" Mnemonic=\"\"/>"
                  "</Send_Frames></EtherNetIP_to_Send_CAN>");
    auto check = runCli({"check", project.path().string()});
    // The load is advice, so the status stays 0. The heaviest frames are listed by load, not by
    // row, and stop after three, which leaves out row 5.
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(hasLine(check.out,
                        "Send_Frame.xml: warning: the periodic frames load the CAN bus to 122.1% of 125 kbit/s (above "
                        "50.0%, worst case); heaviest: row 2 Cob_Id 0x11 (160 bits every 2 ms, 64.0%), row 1 Cob_Id "
                        "0x10 (160 bits every 4 ms, 32.0%), row 4 Cob_Id 0x13 (160 bits every 5 ms, 25.6%)"))
        << check.out;

    // The same frames take about 152.7 kbit/s, so the warning disappears only if the new setting
    // gives at least about 305 kbit/s, where they stay within 50%.
    project.write("pargen.xml", "<Par_Gen><Can_Baud>9</Can_Baud></Par_Gen>");
    auto fast = runCli({"check", project.path().string()});
    EXPECT_EQ(fast.out.find("warning: the periodic frames"), std::string::npos) << fast.out;
}

} // namespace
