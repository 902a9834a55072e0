// velmira-cli simulate, end to end through the real binary: known answers on
// a small project, agreement with an independent calculation of the model
// (tests/tools/simulate_model.py) on the example and on a 500+500 project,
// and the refusals.

#include "CliTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::hasLine;
using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::writeFile;

// The example with a second received frame (29-bit, a byte without image
// byte) and a second sent frame that goes on data change.
void writeSmallProject(const fs::path& project)
{
    // The example supplies the remaining documents, such as pargen.xml with the image sizes; the
    // four frame and mapping documents are overwritten below.
    fs::copy(VELMIRA_EXAMPLES "/Line1", project, fs::copy_options::recursive);
    fs::remove(project / "signals.dbc"); // image bytes only; the signals have tests of their own
    // The 1000 ms TimeOut of 0x181 is what leads to the time-outs at 1.7 and 3.1 s. The second
    // frame has 0, so its silence from 0.4 to 3.1 s must not be reported.
    writeFile(
        project / "Receive_Frame.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EtherNetIP_to_Receive_CAN>\n  <Receive_Frames>\n"
        "    <row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"1000\" Mnemonic=\"Speed\" />\n"
        "    <row Cob_Id=\"0x18FEF101\" Type=\"2.0B (29 bits)\" Dimension=\"3\" TimeOut=\"0\" Mnemonic=\"Eng\" />\n"
        "  </Receive_Frames>\n</EtherNetIP_to_Receive_CAN>\n");
    // Byte 2 of the 29-bit frame has no image byte: of AABBCC, AA goes to byte 2 and CC to byte 3,
    // while BB appears nowhere.
    writeFile(
        project / "Receive_Info.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Receive_Frames_Info>\n"
        "  <row B1=\"0\" B2=\"1\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\" />\n"
        "  <row B1=\"2\" B2=\"65535\" B3=\"3\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\" />\n"
        "</Receive_Frames_Info>\n");
    writeFile(project / "Send_Frame.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EtherNetIP_to_Send_CAN>\n  <Send_Frames>\n"
              "    <row Cob_Id=\"0x18FF0001\" Type=\"2.0B (29 bits)\" Dimension=\"3\" Send_Type=\"On Timer\" "
              "Timer_Send=\"100\" Mnemonic=\"Cmd\" />\n"
              "    <row Cob_Id=\"0x201\" Type=\"2.0A (11 bits)\" Dimension=\"2\" Send_Type=\"On Data Change\" "
              "Timer_Send=\"0\" Mnemonic=\"Set\" />\n"
              "  </Send_Frames>\n</EtherNetIP_to_Send_CAN>\n");
    // Output byte 5 feeds both sent frames, as byte 2 of the timer frame and byte 1 of the other.
    // A single change of it therefore shows in both. The unmapped second byte of 0x201 is expected
    // as 00.
    writeFile(project / "Send_Info.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Send_Frames_Info>\n"
              "  <row B1=\"4\" B2=\"5\" B3=\"6\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\" />\n"
              "  <row B1=\"5\" B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" "
              "B8=\"65535\" />\n"
              "</Send_Frames_Info>\n");
}

// A period of 0x181 with a DLC change and a gap, a 29-bit frame with a byte
// left out, unknown identifiers (one of a project frame's J1939 group), a
// malformed line, a remote and a CAN FD frame.
constexpr std::string_view SmallLog = "(100.000000) can0 181#0102\n"
                                      "(100.400000) can0 18FEF101#AABBCC\n"
                                      "(100.500000) can0 181#0102\n"
                                      "(100.600000) can0 18FEF142#01\n"
                                      "(100.700000) can0 181#01\n"
                                      "(100.800000) can0 7F0#\n"
                                      "bad line here\n"
                                      "(101.000000) can0 181#R\n"
                                      "(101.100000) can0 181##1AA\n"
                                      "(102.000000) can0 18FEF142#02\n"
                                      "(102.100000) can0 181#0304\n"
                                      "(103.100000) can0 18FEF101#AABBCC\n";

// Times count from the first frame of the log. The second 9 for byte 5 at 0.25 repeats the value
// already there and must not send 0x201 again, and the row at 0.3 falls exactly on a tick of the
// 100 ms timer.
constexpr std::string_view SmallOutputs = "time_s,byte,value\n"
                                          "0.05,5,9\n"
                                          "0.1,4,1\n"
                                          "0.25,6,7\n"
                                          "0.25,5,9\n"
                                          "0.3,5,10\n";

// Each test gets its own folder, in which the project, the inputs and the tables lie side by side.
// A test usually prepares a project, runs simulate into that folder and reads the tables back
// through path().
class SimulateCli : public ::testing::Test
{
protected:
    fs::path path(const std::string& name) const { return m_folder.path() / name; }

    // Writes the project along with bus.log and out.csv, but does not compile it. The caller has
    // to compile or pass --compile, since simulate refuses a project without images.
    fs::path smallProject() const
    {
        const fs::path project = path("small");
        writeSmallProject(project);
        writeFile(path("bus.log"), SmallLog);
        writeFile(path("out.csv"), SmallOutputs);
        return project;
    }

    // Runs simulate with every table into the folder; `extra` adds arguments.
    velmira::test::CliRun simulate(const fs::path& project, const fs::path& log, std::vector<std::string> extra = {})
    {
        // With the tables all going to files, stdout is left to the summary, which the tests read
        // from run.out.
        std::vector<std::string> args{
            "simulate",    project.string(),           "--log",    log.string(),
            "--image-csv", path("image.csv").string(), "--events", path("events.csv").string(),
            "--sent-log",  path("sent.log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runCli(args);
    }

    // The model's tables beside the program's, compared whole.
    void expectModelAgrees(const fs::path& project, const fs::path& log, const fs::path& outputs, bool signals)
    {
        std::vector<std::string> extra{"--outputs", outputs.string()};
        if (signals)
            extra.insert(extra.end(), {"--signals-csv", path("signals.csv").string()});
        auto run = simulate(project, log, extra);
        ASSERT_EQ(run.status, 0) << run.err;
        // The model writes the same set of tables under a model- prefix, so the comparison below
        // can pair them by name. The project, log and outputs paths are quoted for the shell.
        std::string command = "/usr/bin/python3 " VELMIRA_TEST_TOOLS "/simulate_model.py model " +
                              velmira::test::shellQuoted(project.string()) + " " +
                              velmira::test::shellQuoted(log.string()) + " --outputs " +
                              velmira::test::shellQuoted(outputs.string()) + " --image-csv " +
                              path("model-image.csv").string() + " --events " + path("model-events.csv").string() +
                              " --sent-log " + path("model-sent.log").string();
        if (signals)
            command += " --signals-csv " + path("model-signals.csv").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> tables{"image.csv", "events.csv", "sent.log"};
        if (signals)
            tables.push_back("signals.csv");
        for (const std::string& table : tables) {
            const std::string ours = readFile(path(table));
            const std::string model = readFile(path("model-" + table));
            // Two empty tables would agree as well, so an empty one counts as a failure.
            EXPECT_GT(ours.size(), 0u) << table;
            // The comparison sits inside EXPECT_TRUE so that a failure prints the offset of the
            // first difference instead of two whole tables. The form of mismatch with four
            // iterators stops at the shorter table, so tables of different lengths are handled
            // too.
            EXPECT_TRUE(ours == model) << table << ": first difference at byte "
                                       << std::mismatch(ours.begin(), ours.end(), model.begin(), model.end()).first -
                                              ours.begin();
        }
    }

    const velmira::test::TempFolder m_folder;
};

TEST_F(SimulateCli, GivesTheKnownAnswersOfASmallLog)
{
    const fs::path project = smallProject();
    // The small project has no images yet, so --compile builds them in the same run.
    auto run = simulate(project, path("bus.log"), {"--outputs", path("out.csv").string(), "--compile"});
    ASSERT_EQ(run.status, 0) << run.err;

    // Times are relative to the first frame at 100.0. Only changes give a row: the repeats at 0.5
    // and 3.1 and the short frame at 0.7 add none. A time-out adds none either, so the bytes keep
    // their values from 1.7 until the new frame at 2.1.
    EXPECT_EQ(readFile(path("image.csv")), "time_s,byte,value\n"
                                           "0.000000,0,1\n"
                                           "0.000000,1,2\n"
                                           "0.400000,2,170\n"
                                           "0.400000,3,204\n"
                                           "2.100000,0,3\n"
                                           "2.100000,1,4\n");
    // An unknown identifier is listed once, at its first appearance, with its total count. The
    // time-out falls 1000 ms after the last good frame, at 0.7 + 1.0 = 1.7; the remote and CAN FD
    // frames at 1.0 and 1.1 do not restart it. A dlc event marks a change of length, so the return
    // to 2 bytes is reported too. The last time-out, at 2.1 + 1.0 = 3.1, coincides with the end of
    // the log and still counts.
    EXPECT_EQ(readFile(path("events.csv")), "time_s,cob_id,event,detail\n"
                                            "0.600000,0x18FEF142,unknown,2; J1939 PGN 0xFEF1 of 0x18FEF101\n"
                                            "0.700000,0x181,dlc,1\n"
                                            "0.800000,0x7F0,unknown,1\n"
                                            "1.700000,0x181,timeout,\n"
                                            "2.100000,0x181,resumed,\n"
                                            "2.100000,0x181,dlc,2\n"
                                            "3.100000,0x181,timeout,\n");
    // The timer frame every 100 ms up to the end (3.1 s), the other at each change of output byte 5.
    std::string sent = "(100.050000) can0 201#0900\n"
                       "(100.100000) can0 18FF0001#010900\n"
                       "(100.200000) can0 18FF0001#010900\n"
                       "(100.300000) can0 18FF0001#010A07\n"
                       "(100.300000) can0 201#0A00\n";
    // Ticks 4 to 31 are 100.4 to 103.1 s. These 28 frames and the five above make the 33 of the
    // summary.
    for (int tenth = 4; tenth <= 31; ++tenth)
        sent +=
            "(" + std::to_string(100 + tenth / 10) + "." + std::to_string(tenth % 10) + "00000) can0 18FF0001#010A07\n";
    EXPECT_EQ(readFile(path("sent.log")), sent);

    EXPECT_TRUE(hasLine(run.err, "warning: bus.log: line 7: not a candump -l frame line")) << run.err;
    // The numbers add up: of 11 frames read, 2 are ignored, 6 match (four of 0x181, two of
    // 0x18FEF101) and 3 belong to the 2 unknown identifiers. The malformed line is not among the
    // 11.
    for (const char* line :
         {"bus.log: 11 frames read in 3.100000 s", "  ignored: 1 remote, 1 CAN FD, 0 error frame(s)",
          "  skipped: 1 malformed line(s)", "matched: 6 frames of 2 received record(s)", "unknown identifiers: 2",
          "  0x18FEF142 (29-bit): 2 frame(s)", "  0x7F0 (11-bit): 1 frame(s)", "time-outs: 2", "  0x181: 2",
          "DLC mismatches: 1 frame(s)", "  0x181: 1 of 4 frame(s)", "sent: 33 frames"})
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;
}

TEST_F(SimulateCli, AgreesWithTheModelOnTheExample)
{
    const fs::path project = path("Line1");
    fs::copy(VELMIRA_EXAMPLES "/Line1", project, fs::copy_options::recursive);
    ASSERT_EQ(runCli({"compile", project.string()}).status, 0);
    // 0x181 in bursts with gaps longer than its time-out, the sent frame's own
    // identifier, and unknown ones of its J1939 group and of none.
    std::string log;
    // The time is kept in whole microseconds, so adding thousands of steps brings no rounding
    // error; seconds and fraction are split when the line is printed.
    long long time = 1436509052249713;
    for (int n = 0; n < 3000; ++n) {
        // Of every 400 frames, 380 follow at 20 to 26 ms and the other 20 at 90 ms. Everything
        // derives from n, so a failure repeats exactly.
        time += n % 400 < 380 ? 20000 + (n % 7) * 1000 : 90000;
        // The formats take from none to three of the same three values; printf evaluates and
        // ignores the arguments left over.
        const char* frames[] = {"181#%02X%02X", "181#%02X", "18FF0042#%02X", "18FF0001#000000", "7DF#%02X%02X%02X"};
        // The first condition that holds wins, and most frames fall through to 0, the full 0x181.
        // For example n = 5 picks the unknown 18FF0042, and n = 8 picks none and gives 181#0301.
        const int pick = n % 13 == 5 ? 2 : n % 17 == 3 ? 3 : n % 29 == 7 ? 4 : n % 11 == 1 ? 1 : 0;
        char text[80];
        std::snprintf(text, sizeof text, "(%lld.%06lld) can0 ", time / 1000000, time % 1000000);
        char data[40];
        std::snprintf(data, sizeof data, frames[pick], n % 5, n / 7 % 256, n % 3);
        log += std::string(text) + data + "\n";
    }
    writeFile(path("bus.log"), log);
    // Two rows set byte 5 at the same moment, so the program and the model must also agree on how
    // rows of equal time are handled. The last row at 30.25 s lies well inside the log, which
    // lasts over 60 s.
    writeFile(path("out.csv"), "time_s,byte,value\n1.5,4,3\n2,5,200\n2,5,201\n30.25,6,9\n");
    expectModelAgrees(project, path("bus.log"), path("out.csv"), false);
}

TEST_F(SimulateCli, AgreesWithTheModelOnAProjectOf500And500Frames)
{
    const fs::path project = path("large");
    ASSERT_EQ(std::system(("/usr/bin/python3 " VELMIRA_SOURCE_DIR "/bench/make_large_project.py " + project.string() +
                           " >/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(runCli({"compile", project.string()}).status, 0);
    // The log and the outputs are generated from the project, so the project has to be made first.
    ASSERT_EQ(std::system(("/usr/bin/python3 " VELMIRA_TEST_TOOLS "/simulate_model.py generate " + project.string() +
                           " " + path("bus.log").string() + " " + path("out.csv").string())
                              .c_str()),
              0);
    expectModelAgrees(project, path("bus.log"), path("out.csv"), true);
    // The tables hold what the generated log was made to show.
    const std::string events = readFile(path("events.csv"));
    // Agreement says little about an event that did not occur, so each kind has to appear at least
    // once in the table.
    for (const char* kind : {",timeout,", ",resumed,", ",dlc,", ",unknown,", "; J1939 PGN 0x"})
        EXPECT_NE(events.find(kind), std::string::npos) << kind;
}

TEST_F(SimulateCli, ALogWithoutFramesGivesEmptyTables)
{
    const fs::path project = smallProject();
    writeFile(path("empty.log"), "\n  \nnot a frame\n");
    auto run = simulate(project, path("empty.log"), {"--outputs", path("out.csv").string(), "--compile"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(path("image.csv")), "time_s,byte,value\n");
    EXPECT_EQ(readFile(path("events.csv")), "time_s,cob_id,event,detail\n");
    // Without a frame there is no stretch of time to simulate, so not even the timer frame is
    // sent, although output rows are given. The CSV tables keep their headers.
    EXPECT_EQ(readFile(path("sent.log")), "");
    EXPECT_TRUE(hasLine(run.out, "empty.log: 0 frames read")) << run.out;
    EXPECT_TRUE(hasLine(run.err, "warning: empty.log: line 3: not a candump -l frame line")) << run.err;
}

TEST_F(SimulateCli, RefusesImagesMissingOrOlderThanADocument)
{
    const fs::path project = smallProject();
    auto missing = runCli({"simulate", project.string(), "--log", path("bus.log").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "velmira-cli: bin/bank1.bin is missing: compile the project first, or give --compile\n");

    ASSERT_EQ(runCli({"compile", project.string()}).status, 0);
    EXPECT_EQ(runCli({"simulate", project.string(), "--log", path("bus.log").string()}).status, 0);
    // The document is dated 5 seconds after the image instead of being rewritten, which needs no
    // waiting and does not depend on how finely the file system records times.
    const auto later = fs::last_write_time(project / "bin" / "bank2.bin") + std::chrono::seconds(5);
    fs::last_write_time(project / "Send_Info.xml", later);
    auto stale = runCli({"simulate", project.string(), "--log", path("bus.log").string()});
    EXPECT_EQ(stale.status, 1);
    // The search starts after the image's name, so the test does not depend on which of the two
    // banks is reported.
    EXPECT_NE(stale.err.find(" is older than Send_Info.xml: compile the project first, or give --compile"),
              std::string::npos)
        << stale.err;
    EXPECT_EQ(runCli({"simulate", project.string(), "--log", path("bus.log").string(), "--compile"}).status, 0);
}

TEST_F(SimulateCli, ReportsBadInputWithFileAndLine)
{
    const fs::path project = smallProject();
    // Compiled beforehand, so the outputs file is the one thing left to refuse.
    ASSERT_EQ(runCli({"compile", project.string()}).status, 0);
    struct Case
    {
        const char* name;
        std::string outputs;
        std::string message;
    } cases[] = {
        {"out of order", "0.2,4,1\n0.1,4,2\n", "out.csv: line 2: the rows are not in time order"},
        {"byte beyond", "0.2,8,1\n", "out.csv: line 1: byte \"8\" is not a byte of the output image (0 to 7)"},
        {"value", "0.2,4,256\n", "out.csv: line 1: value \"256\" is not 0 to 255"},
        {"time", "-1,4,1\n", "out.csv: line 1: time_s \"-1\" is not seconds from 0 with up to 6 decimals"},
        {"columns", "time_s,byte,value\n0.2,4\n", "out.csv: line 2: a row is time_s,byte,value"},
    };
    for (const Case& c : cases) {
        writeFile(path("out.csv"), c.outputs);
        // A table left by an earlier run would make the check for a missing one fail, so it is
        // removed before each case.
        fs::remove(path("sent.log"));
        auto run = simulate(project, path("bus.log"), {"--outputs", path("out.csv").string()});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, "velmira-cli: " + c.message + "\n") << c.name;
        EXPECT_FALSE(fs::exists(path("sent.log"))) << c.name << ": a failed run leaves no table";
    }

    // writeSmallProject removed signals.dbc, so asking for the signals table is refused instead of
    // giving an empty one.
    auto noSignals = simulate(project, path("bus.log"), {"--signals-csv", path("signals.csv").string()});
    EXPECT_EQ(noSignals.status, 1);
    EXPECT_EQ(noSignals.err, "velmira-cli: the project has no signals (signals.dbc): nothing to decode\n");

    // Both are usage errors with status 2: a missing --log, and two tables that would mix on one
    // stdout.
    EXPECT_EQ(runCli({"simulate", project.string()}).status, 2);
    EXPECT_EQ(
        runCli({"simulate", project.string(), "--log", path("bus.log").string(), "--events", "-", "--image-csv", "-"})
            .status,
        2);
}

TEST_F(SimulateCli, WritesATableToStdoutAndTheSummaryToStderr)
{
    const fs::path project = smallProject();
    // When a table takes stdout, the summary moves to stderr. The line on unknown identifiers,
    // read from run.out in the known answers test, is therefore expected in run.err here.
    auto run = runCli({"simulate", project.string(), "--log", path("bus.log").string(), "--compile", "--events", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("time_s,cob_id,event,detail\n0.600000,0x18FEF142,unknown,")) << run.out;
    EXPECT_TRUE(hasLine(run.err, "unknown identifiers: 2")) << run.err;
}

} // namespace
