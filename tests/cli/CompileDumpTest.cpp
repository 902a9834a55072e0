// velmira-cli compile and dump, end to end through the real binary.

#include "CliTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::readFile;
using velmira::test::writeFile;

// Holds a project together with the two images expected from it. The dump tests read the images in
// place, while the project is copied before it is compiled.
const fs::path Golden = fs::path(VELMIRA_TEST_DATA) / "compiler" / "worked-example";
const fs::path Broken = fs::path(VELMIRA_TEST_DATA) / "compiler" / "broken";

class CompileDumpCli : public ::testing::Test
{
protected:
    using Run = velmira::test::CliRun;

    static Run run(const std::vector<std::string>& args) { return velmira::test::runCli(args); }

    // Compile writes into the project folder, so tests work on a copy. The name must be new within
    // the test, because the copy throws when a file is already there.
    fs::path project(const fs::path& from, const std::string& name) const
    {
        fs::path to = m_dir / name;
        fs::copy(from, to, fs::copy_options::recursive);
        return to;
    }

    // Every file below the folder with its content, to prove a failed command changed nothing.
    static std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& folder)
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.emplace_back(entry.path().string(), entry.is_regular_file() ? readFile(entry.path()) : "<folder>");
        // Directory iteration has no fixed order and vectors compare element by element, so
        // without the sort two equal folders could look different.
        std::sort(files.begin(), files.end());
        return files;
    }

    const velmira::test::TempFolder m_folder;
    // Must stay below m_folder, from which it is initialised.
    const fs::path m_dir = m_folder.path();
};

// The sizes in the summary follow from the project: one received and one sent frame make two
// records of 32 bytes, so bank2.bin has 64 bytes, while the parameter block is always 2048.
TEST_F(CompileDumpCli, CompileWritesTheGoldenImagesAndOneSummaryLine)
{
    const fs::path line1 = project(Golden / "project", "Line1");
    Run result = run({"compile", line1.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              line1.string() + ": 1 frame received, 1 frame sent; bank1.bin 2048 bytes, bank2.bin 64 bytes\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(line1 / "bin" / "bank1.bin"), readFile(Golden / "bank1.bin"));
    EXPECT_EQ(readFile(line1 / "bin" / "bank2.bin"), readFile(Golden / "bank2.bin"));
}

// What the check objects to still compiles, as the device gets it anyway, with each finding said as a
// warning: here a map row count that differs from its frames, a byte beyond the image and signals left unmapped.
TEST_F(CompileDumpCli, CompileWarnsOfWhatTheCheckFinds)
{
    const fs::path line1 = project(VELMIRA_EXAMPLES "/Line1", "Line1");
    // Fills B2 to B8 with the value for "not mapped", so each row below maps only its first data
    // byte.
    const std::string none = " B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" "
                             "B8=\"65535\"/>";
    // Three rows stand against one sent frame, so only row 1 is matched. Its 300 is beyond the
    // image size 8 and draws a warning; the 9 in row 2 is too large as well but belongs to no
    // frame, so no warning is expected for it.
    writeFile(line1 / "Send_Info.xml", "<Send_Frames_Info><row B1=\"300\"" + none + "<row B1=\"9\"" + none +
                                           "<row B1=\"8\"" + none + "</Send_Frames_Info>");
    // With no rows at all the received frame has no mapping, so its signals in data bytes 1 and 2
    // are reported as having no image byte.
    writeFile(line1 / "Receive_Info.xml", "<Receive_Frames_Info/>");
    Run result = run({"compile", line1.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // The whole of stderr is compared, which fixes the order of the warnings as well as their
    // text.
    EXPECT_EQ(result.err, "warning: Receive_Info.xml: 0 rows for 1 frames of Receive_Frame.xml; rows are matched to "
                          "frames by position\n"
                          "warning: Send_Info.xml: row 1: B1 300 is at or above the image size 8 set by "
                          "Eth_NumByte_OUT\n"
                          "warning: Send_Info.xml: 3 rows for 1 frames of Send_Frame.xml; rows are matched to frames "
                          "by position\n"
                          "warning: signals.dbc: received row 1 Cob_Id 0x181: data bytes 1, 2 carry signals Rpm, "
                          "Running, Fault, Mode but no image byte\n"
                          "warning: signals.dbc: sent row 1 Cob_Id 0x18FF0001: data bytes 2, 3 carry signals "
                          "SpeedSetpoint, Enable, Reset, RampTime but no image byte\n");
    EXPECT_NE(result.out.find("1 frame sent"), std::string::npos) << result.out;
    // The sent frame is the second 32-byte record and starts at byte 32; its first position lies
    // 16 bytes further, at 48. 300 is 0x012C, stored low byte first as 2C 01, so the value is
    // written as given in spite of the warning.
    EXPECT_EQ(readFile(line1 / "bin" / "bank2.bin").substr(48, 2), std::string("\x2c\x01", 2));
}

// One case fails in the frame table and the other in the byte map, so neither kind of error may
// leave a half-written pair of images behind.
TEST_F(CompileDumpCli, CompileFailuresExitOneAndChangeNothing)
{
    struct Case
    {
        const char* name;
        fs::path source;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"compile error", Broken / "send-dimension-not-a-number",
         "velmira-cli: Send_Frame.xml: row 3: Dimension \"two\" is not a number\n"},
        {"broken byte map", Broken / "send-info-position-not-a-number",
         "velmira-cli: Send_Info.xml: row 1: B1 \"none\" is not a number\n"},
    };
    for (const auto& c : cases) {
        const fs::path folder = project(c.source, c.name);
        // Does nothing when the fixture already brought a bin folder, so the test works either
        // way.
        fs::create_directory(folder / "bin");
        // Contents that no compile could produce: if either image were replaced before the error
        // was found, the snapshots would differ.
        writeFile(folder / "bin" / "bank1.bin", "old 1");
        writeFile(folder / "bin" / "bank2.bin", "old 2");
        const auto before = snapshot(folder);

        Run result = run({"compile", folder.string()});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, c.message) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(snapshot(folder), before) << c.name;
    }
}

// Checks two ways of having no place to write: a project folder that does not exist, which must
// not be created on the way, and a bin folder that cannot be made.
TEST_F(CompileDumpCli, CompileWithoutAProjectFolderCreatesNothing)
{
    const fs::path missing = m_dir / "missing";
    Run result = run({"compile", missing.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "velmira-cli: " + missing.string() + " is not a folder\n");
    EXPECT_FALSE(fs::exists(missing));

    // A file where the bin folder belongs.
    const fs::path folder = project(Golden / "project", "blocked");
    fs::remove_all(folder / "bin");
    // A plain file in place of the folder makes bin/bank1.bin impossible to create for every user,
    // where removed permissions would not stop root.
    writeFile(folder / "bin", "in the way");
    const auto before = snapshot(folder);
    result = run({"compile", folder.string()});
    EXPECT_EQ(result.status, 1);
    // Only the path is compared, so the reason given beside it may differ from system to system.
    EXPECT_NE(result.err.find("bin/bank1.bin"), std::string::npos) << result.err;
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(CompileDumpCli, DumpDecodesTheGoldenImages)
{
    Run bank1 = run({"dump", (Golden / "bank1.bin").string()});
    ASSERT_EQ(bank1.status, 0) << bank1.err;
    // The fragments end with a line break so that the whole value is compared; without it
    // "CanPolls      4" would also match 40.
    for (const char* line : {"bank1.bin: parameter block, 2048 bytes\n", "0x000  CanBitRate    500000\n",
                             "0x028  IpAddress     192.168.1.100\n", "0x030  Gateway       192.168.1.1\n",
                             "0x036  Port          44818\n", "0x070  FrameCount    2\n", "0x1B4  CanPolls      4\n",
                             "0x1B8  reserved      zero\n", "checksum: stored 2717, computed 2717, ok\n"})
        EXPECT_NE(bank1.out.find(line), std::string::npos) << "missing: " << line << "in:\n" << bank1.out;

    Run bank2 = run({"dump", (Golden / "bank2.bin").string()});
    ASSERT_EQ(bank2.status, 0) << bank2.err;
    // Here the complete output is fixed. The received frame uses two positions and the sent one
    // three; the rest of the eight print as dashes, and as null in the JSON form below.
    EXPECT_EQ(bank2.out, "bank2.bin: frame tables, 2 records\n"
                         "#0 received id 0x181 (11-bit) period 0 timeout 1000 dimension 2 bytes 0 1 - - - - - -\n"
                         "#1 sent id 0x18FF0001 (29-bit) period 100 timeout 0 dimension 3 bytes 4 5 6 - - - - -\n");

    Run json = run({"dump", "--json", (Golden / "bank2.bin").string()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\"file\": \"bank2.bin\", \"image\": \"bank2\", \"size\": 64, \"records\": ["
              "{\"index\": 0, \"direction\": \"received\", \"id\": \"0x181\", \"format\": \"11-bit\", \"period\": 0, "
              "\"timeout\": 1000, \"dimension\": 2, \"positions\": [0, 1, null, null, null, null, null, null]}, "
              "{\"index\": 1, \"direction\": \"sent\", \"id\": \"0x18FF0001\", \"format\": \"29-bit\", \"period\": "
              "100, \"timeout\": 0, \"dimension\": 3, \"positions\": [4, 5, 6, null, null, null, null, null]}]}\n");

    // The option stands after the file this time and before it above: both orders must be
    // accepted.
    Run json1 = run({"dump", (Golden / "bank1.bin").string(), "--json"});
    ASSERT_EQ(json1.status, 0) << json1.err;
    for (const char* part : {"\"image\": \"bank1\"",
                             "{\"offset\": \"0x028\", \"name\": \"IpAddress\", \"value\": "
                             "\"192.168.1.100\"}",
                             "{\"offset\": \"0x074\", \"name\": \"NumByteIn\", \"value\": 16}",
                             "\"checksum\": {\"stored\": 2717, \"computed\": 2717, \"ok\": true}"})
        EXPECT_NE(json1.out.find(part), std::string::npos) << "missing: " << part << " in:\n" << json1.out;
}

// A name that contains bank2 decides before the size is looked at; a name that tells nothing
// leaves the choice to the size.
TEST_F(CompileDumpCli, DumpTellsTheImagesApartByNameThenBySize)
{
    const std::string block = readFile(Golden / "bank1.bin");
    writeFile(m_dir / "image.bin", block);
    Run bySize = run({"dump", (m_dir / "image.bin").string()});
    EXPECT_EQ(bySize.status, 0) << bySize.err;
    // rfind() with position 0 only tries the start of the string, so a result of 0 means "begins
    // with". The same form is used below.
    EXPECT_EQ(bySize.out.rfind("image.bin: parameter block", 0), 0u) << bySize.out;

    // 2048 bytes named bank2 are 64 frame records, not a parameter block.
    writeFile(m_dir / "old-bank2.bin", std::string(2048, '\0'));
    Run byName = run({"dump", (m_dir / "old-bank2.bin").string()});
    EXPECT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(byName.out.rfind("old-bank2.bin: frame tables, 64 records\n", 0), 0u) << byName.out;

    // Zero bytes are a whole number of records, so an empty file is a valid table of 0 records as
    // long as its name says what it is.
    writeFile(m_dir / "empty-bank2.bin", "");
    Run empty = run({"dump", (m_dir / "empty-bank2.bin").string()});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "empty-bank2.bin: frame tables, 0 records\n");

    // The smallest table recognised by size alone: 32 bytes are one record, and the count is
    // printed in the singular.
    writeFile(m_dir / "one.bin", std::string(32, '\0'));
    Run one = run({"dump", (m_dir / "one.bin").string()});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.rfind("one.bin: frame tables, 1 record\n", 0), 0u) << one.out;

    // Neither name nor size tells the file for an image: no guess.
    for (std::size_t size : {1u, 2047u, 2049u, 33u, 1025u * 32u}) {
        // 1, 33, 2047 and 2049 are neither 2048 nor a multiple of 32. 1025 * 32 = 32800 is a
        // multiple but holds one record more than the limit of 1024.
        writeFile(m_dir / "other.dat", std::string(size, '\0'));
        Run other = run({"dump", (m_dir / "other.dat").string()});
        EXPECT_EQ(other.status, 1) << size;
        EXPECT_EQ(other.out, "") << size;
        EXPECT_EQ(other.err,
                  "velmira-cli: other.dat: not a bank1.bin (2048 bytes) or bank2.bin (whole 32-byte records) image\n")
            << size;
    }
}

// The compiler builds what an editor would refuse, as the device gets it; the refusals come as warnings.
TEST_F(CompileDumpCli, CompileWarnsOfWhatCheckRefusesAndStillCompiles)
{
    const fs::path folder = project(VELMIRA_EXAMPLES "/Line1", "refused");
    std::string settings = readFile(folder / "pargen.xml");
    const std::size_t at = settings.find("<Eth_IP1>");
    // Without the tag the replace() below would throw, so a changed example project fails here
    // with a clear reason.
    ASSERT_NE(at, std::string::npos);
    // Replaces everything from the opening tag up to the closing one, which stays in place: the
    // document remains well-formed and only the value is wrong.
    settings.replace(at, settings.find("</Eth_IP1>") - at, "<Eth_IP1>abc");
    writeFile(folder / "pargen.xml", settings);
    const Run checked = run({"check", folder.string()});
    ASSERT_EQ(checked.status, 1);
    // The expected warning is taken from check's own output, so the test ties the two commands
    // together without repeating the wording. If there were several settings lines, the last would
    // be kept.
    std::string refusal;
    for (std::size_t start = 0; start < checked.out.size();) {
        const std::size_t end = checked.out.find('\n', start);
        const std::string line = checked.out.substr(start, end - start);
        if (line.starts_with("pargen.xml: "))
            refusal = line;
        start = end + 1;
    }
    ASSERT_NE(refusal, "") << checked.out;

    Run result = run({"compile", folder.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Comparing all of stderr also proves that the refused address is the only warning.
    EXPECT_EQ(result.err, "warning: " + refusal + "\n");
    EXPECT_TRUE(result.out.starts_with(folder.string() + ": 1 frame received")) << result.out;
    EXPECT_TRUE(fs::exists(folder / "bin" / "bank1.bin"));
}

TEST_F(CompileDumpCli, DumpShowsReservedBytesThatAreNotZero)
{
    std::string block = readFile(Golden / "bank1.bin");
    // The reserved range starts at 0x07C and is 312 (0x138) bytes long, so it ends just before
    // CanPolls at 0x1B4, and 0x100 lies inside it.
    block[0x100] = 1;
    // The stored checksum 2717 is 0x0A9D with its low byte here. The byte set above raises the sum
    // by one, so raising this one too makes both 2718.
    block[0x7FC] = static_cast<char>(block[0x7FC] + 1); // 0x9D + 1, the sum stays sealed
    writeFile(m_dir / "bank1.bin", block);
    Run result = run({"dump", (m_dir / "bank1.bin").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("0x07C  reserved      1 of 312 bytes not zero\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("checksum: stored 2718, computed 2718, ok\n"), std::string::npos) << result.out;
}

TEST_F(CompileDumpCli, DumpRefusesDamagedImages)
{
    std::string wrongChecksum = readFile(Golden / "bank1.bin");
    // The same change as in the test above but without mending the stored checksum: 2717 stays in
    // the file while the sum becomes 2718.
    wrongChecksum[0x100] = 1;
    // The image has 64 bytes, so this makes 65: two whole records and one byte over.
    std::string fiveRecordsAndABit = readFile(Golden / "bank2.bin") + "x";

    struct Case
    {
        const char* name;
        const char* file;
        std::string bytes;
        const char* message;
    };
    // The files carry the real image names, so the kind is settled by name and a wrong size is
    // reported as damage to that kind, not as an unknown file.
    const std::vector<Case> cases = {
        {"block one byte short", "bank1.bin", std::string(2047, '\0'),
         "velmira-cli: bank1.bin: wrong size for a parameter block: 2047 bytes instead of 2048\n"},
        {"block one byte long", "bank1.bin", std::string(2049, '\0'),
         "velmira-cli: bank1.bin: wrong size for a parameter block: 2049 bytes instead of 2048\n"},
        {"wrong checksum", "bank1.bin", wrongChecksum,
         "velmira-cli: bank1.bin: wrong checksum: stored 2717, computed 2718\n"},
        {"partial record", "bank2.bin", fiveRecordsAndABit,
         "velmira-cli: bank2.bin: wrong size for a frame tables image: 65 bytes is not a whole number of 32-byte "
         "records up to 1024\n"},
        {"more records than the device holds", "bank2.bin", std::string(1025 * 32, '\0'),
         "velmira-cli: bank2.bin: wrong size for a frame tables image: 32800 bytes is not a whole number of 32-byte "
         "records up to 1024\n"},
    };
    for (const auto& c : cases) {
        // The case name, blanks included, becomes a folder name, so these runs also pass paths
        // with blanks through the shell. The messages name only the file, which keeps them the
        // same for every folder.
        const fs::path folder = m_dir / c.name;
        fs::create_directory(folder);
        writeFile(folder / c.file, c.bytes);
        Run result = run({"dump", (folder / c.file).string()});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, c.message) << c.name;
    }

    // A file that cannot be read is reported with its full path, unlike the damaged images above,
    // which appear by file name alone.
    Run missing = run({"dump", (m_dir / "nothing.bin").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "velmira-cli: cannot read " + (m_dir / "nothing.bin").string() + "\n");
}

TEST_F(CompileDumpCli, UsageErrorsExitTwoWithTheUsage)
{
    // A valid image, so in the dump cases only the arguments can be what is refused.
    const std::string image = (Golden / "bank1.bin").string();
    // Covers no command at all, a missing path, one path too many, an unknown option and an option
    // given twice.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"compile"},
        {"compile", m_dir.string(), m_dir.string()},
        {"compile", "--force", "--force", m_dir.string()},
        {"dump"},
        {"dump", "--json"},
        {"dump", "--xml", image},
        {"dump", image, image},
        {"dump", "--json", "--json", image},
    };
    for (const auto& args : cases) {
        // Joins the arguments to label a failure; for the first case, which has none, the label is
        // empty.
        std::string name;
        for (const auto& arg : args)
            name += arg + " ";
        Run result = run(args);
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_NE(result.err.find("Usage: velmira-cli"), std::string::npos) << name << ": " << result.err;
        EXPECT_EQ(result.out, "") << name;
    }
    // Some cases passed this folder to compile, so a command that started work before checking its
    // arguments could have left a bin folder here.
    EXPECT_FALSE(fs::exists(m_dir / "bin")) << "a usage error wrote something";
}

} // namespace
