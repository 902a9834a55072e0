// The signals a DBC import keeps, through the real binary: what import says
// and writes, and that the documents and images never depend on them.
#include "CliTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velmira::test::hasLine;
using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::TempFolder;
using velmira::test::writeFile;

const std::string DbcCases = VELMIRA_TEST_DATA "/dbc";

// The same import into a project with the signals and one whose DBC has none:
// the five documents and both images are the same bytes.
TEST(SignalsCli, leaveTheDocumentsAndImagesAsTheyWere)
{
    TempFolder work;
    const std::string dbc = readFile(DbcCases + "/vehicle.dbc");
    writeFile(work.path() / "bare.dbc", std::regex_replace(dbc, std::regex("\n SG_[^\n]*"), ""));
    for (const char* name : {"with", "without"}) {
        fs::copy(VELMIRA_EXAMPLES "/Line1", work.path() / name, fs::copy_options::recursive);
        const std::string settings = readFile(work.path() / name / "pargen.xml");
        writeFile(work.path() / name / "pargen.xml",
                  std::regex_replace(settings, std::regex(">(16|8)</Eth_NumByte_"), ">100</Eth_NumByte_"));
        const std::string file =
            std::string(name) == "with" ? DbcCases + "/vehicle.dbc" : (work.path() / "bare.dbc").string();
        const std::string project = (work.path() / name).string();
        for (const char* side : {"--received", "--sent"}) {
            auto imported = runCli({"import", project, file, side, "--source-address", "0x21"});
            ASSERT_EQ(imported.status, 0) << imported.err;
        }
        ASSERT_EQ(runCli({"map", project, "--auto"}).status, 0);
        ASSERT_EQ(runCli({"compile", project}).status, 0);
    }
    EXPECT_TRUE(fs::exists(work.path() / "with" / "signals.dbc"));
    for (const char* file : {"pargen.xml", "Receive_Frame.xml", "Send_Frame.xml", "Receive_Info.xml", "Send_Info.xml",
                             "bin/bank1.bin", "bin/bank2.bin"}) {
        EXPECT_EQ(readFile(work.path() / "with" / file), readFile(work.path() / "without" / file)) << file;
        EXPECT_FALSE(readFile(work.path() / "with" / file).empty()) << file;
    }
}

TEST(SignalsCli, importSaysWhatItKeeps)
{
    TempFolder project;
    const std::string dir = project.path().string();
    auto run = runCli({"import", dir, DbcCases + "/vehicle.dbc", "--received"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(hasLine(run.out, "signals.dbc: the signals of 5 message(s) kept")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "vehicle.dbc: 0x500 TransStatus is multiplexed: its pages share the same data "
                                 "bytes, so the image holds whichever page came last"))
        << run.out;
}

// A J1939 file carries the null address 0xFE where the ECU's own belongs.
TEST(SignalsCli, j1939SourceAddress)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string line;  // a whole line of stdout (status 0) or stderr
        std::string cobId; // the first frame's Cob_Id after the import, empty when nothing is written
    };
    const std::vector<Case> cases = {
        {"received without an address",
         {"--received"},
         0,
         "vehicle.dbc: source address 0xFE, the J1939 null address, in 0xCFE48FE EEC1, 0x18FEF1FE CCVS1: the ECU "
         "sends from its own address; give it as the source address",
         "0xCFE48FE"},
        {"received with an address", {"--received", "--source-address", "0x3D"}, 0, "", "0xCFE483D"},
        {"sent without an address",
         {"--sent"},
         1,
         "velmira-cli: vehicle.dbc: source address 0xFE, the J1939 null address, in 0xCFE48FE EEC1, 0x18FEF1FE "
         "CCVS1: a gateway must not transmit from it; give the converter's source address",
         ""},
        {"sent with an address", {"--sent", "--source-address", "33"}, 0, "", "0xCFE4821"},
        {"an address out of range", {"--sent", "--source-address", "0xFE"}, 2, "", ""},
        {"an address for a file without J1939",
         {"--sent", "--source-address", "0x10"},
         1,
         "velmira-cli: nodes.dbc: a source address can be set only in a DBC file that declares J1939 (ProtocolType "
         "J1939 or VFrameFormat J1939PG)",
         ""},
    };
    for (const Case& c : cases) {
        TempFolder project;
        const std::string dir = project.path().string();
        std::vector<std::string> args{
            "import", dir, DbcCases + (c.line.find("nodes.dbc") != std::string::npos ? "/nodes.dbc" : "/vehicle.dbc")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto run = runCli(args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        if (!c.line.empty()) {
            EXPECT_TRUE(hasLine(c.status == 0 ? run.out : run.err, c.line)) << c.name << ": " << run.out << run.err;
        } else if (c.status == 0) {
            EXPECT_EQ(run.out.find("0xFE"), std::string::npos) << c.name << ": " << run.out;
        }
        const std::string frames = project.read(c.options[0] == "--sent" ? "Send_Frame.xml" : "Receive_Frame.xml");
        if (c.cobId.empty()) {
            EXPECT_TRUE(frames.empty()) << c.name;
            EXPECT_FALSE(fs::exists(project.path() / "signals.dbc")) << c.name;
        } else {
            EXPECT_NE(frames.find("Cob_Id=\"" + c.cobId + "\""), std::string::npos) << c.name << ": " << frames;
            EXPECT_NE(project.read("signals.dbc")
                          .find("BO_ " + std::to_string(std::stoul(c.cobId, nullptr, 16) | 0x80000000u)),
                      std::string::npos)
                << c.name;
        }
    }
}

} // namespace
