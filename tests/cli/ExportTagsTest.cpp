// velmira-cli export-tags on the example project, against golden files.
#include "CliTestSupport.h"
#include "core/base/DelimitedText.h"
#include "core/documents/XmlDocument.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::TempFolder;

// VELMIRA_TEST_DATA has to expand to a string literal, because it is joined to "/tags" by literal
// concatenation.
const std::string Golden = VELMIRA_TEST_DATA "/tags";

// Golden files hold @VERSION@ where an export writes the program's version, so a new version
// number needs no new golden files. One mark is replaced, the first; a text without it comes back
// unchanged.
std::string withVersion(std::string text)
{
    const std::string mark = "@VERSION@";
    if (auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), VELMIRA_VERSION);
    return text;
}

// The first line where two texts differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b)
{
    // Stops at the first unequal byte, or at the end of the shorter text when one is a prefix of
    // the other.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // Steps back to the start of the line around the difference. For "x\nab" and "x\nac", at is 3
    // and start is 2, so the message shows "ab" against "ac".
    const std::size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ": \"" + a.substr(start, 120) + "\" vs \"" + b.substr(start, 120) + "\"";
}

TEST(ExportTagsCommand, writesTheExampleProjectInEveryFormat)
{
    ::setenv("SOURCE_DATE_EPOCH", "1765670400", 1);
    struct Case
    {
        std::string format;
        std::string golden;
    };
    // SOURCE_DATE_EPOCH is set before the first run and inherited by the child process, which
    // keeps the exports comparable byte for byte with stored files.
    for (const Case& c : {Case{"csv", "Line1.csv"}, Case{"rockwell-csv", "Line1.rockwell.csv"},
                          Case{"l5x", "Line1.L5X"}, Case{"plcopen", "Line1.plcopen.xml"}}) {
        const std::string expected = withVersion(readFile(Golden + "/" + c.golden));
        auto toStdout = runCli({"export-tags", VELMIRA_EXAMPLES "/Line1", "--format", c.format});
        ASSERT_EQ(toStdout.status, 0) << c.format << ": " << toStdout.err;
        EXPECT_EQ(toStdout.out, expected) << c.format << " " << firstDifference(toStdout.out, expected);
        // No --module is passed, so CanGw is the default name. The note about sizes goes to
        // stderr, which leaves stdout holding the export alone.
        EXPECT_EQ(toStdout.err, "CanGw: input 16 bytes, output 8 bytes (the sizes of the generic EtherNet/IP "
                                "module's connection)\n");

        TempFolder folder;
        const std::string file = (folder.path() / c.golden).string();
        // The same export with -o must put exactly the bytes in the file that went to stdout
        // before.
        auto toFile = runCli({"export-tags", VELMIRA_EXAMPLES "/Line1", "--format", c.format, "-o", file});
        ASSERT_EQ(toFile.status, 0) << c.format << ": " << toFile.err;
        EXPECT_EQ(readFile(file), expected) << c.format;
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

// Every PLCopen export must be valid against the published schema: the
// example project, and a project filled from a DBC file with long, odd and
// clashing names and an empty output image.
TEST(ExportTagsCommand, writesPlcOpenValidAgainstTheSchema)
{
    // The schema check needs an outside tool, so a machine without it skips the test instead of
    // failing it.
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    TempFolder project;
    const std::string dir = project.path().string();
    project.write("pargen.xml", "<Par_Gen><Eth_NumByte_IN>40</Eth_NumByte_IN><Eth_NumByte_OUT>0</Eth_NumByte_OUT>"
                                "</Par_Gen>");
    ASSERT_EQ(runCli({"import", dir, VELMIRA_TEST_DATA "/dbc/vehicle.dbc", "--received"}).status, 0);
    // The map is written after the import, so the export reads these positions whatever the import
    // did. Values run from 0 (frame 0, B1) to 4 * 8 + 8 - 1 = 39 (frame 4, B8). They stay below
    // 45, so the modulo changes none of them, and each of the 40 input bytes is used once.
    std::string map = "<Receive_Frames_Info>";
    for (int frame = 0; frame < 5; ++frame) {
        map += "<row";
        for (int n = 1; n <= 8; ++n)
            map += " B" + std::to_string(n) + "=\"" + std::to_string((frame * 8 + n - 1) % 45) + "\"";
        map += "/>";
    }
    project.write("Receive_Info.xml", map + "</Receive_Frames_Info>");

    // Line1 is only read from its place in the examples; both exports go to the same file in the
    // temporary folder, the second over the first.
    for (const std::string& source : {std::string(VELMIRA_EXAMPLES "/Line1"), dir}) {
        const std::string file = dir + "/tags.xml";
        auto run = runCli({"export-tags", source, "--format", "plcopen", "--module", "Gw_2", "-o", file});
        ASSERT_EQ(run.status, 0) << run.err;
        // The paths stand in single quotes for the shell. xmllint's own messages are discarded, so
        // a failure prints the whole export instead.
        const std::string command =
            "xmllint --noout --schema '" VELMIRA_TEST_DATA "/plcopen/tc6_xml_v201.xsd' '" + file + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << source << ":\n" << readFile(file);
    }
}

// The project's folder name goes into the files: quoted and escaped in the
// Logix CSV, and as valid UTF-8 (undecodable bytes and control characters
// replaced) in every format, so the XML files stay well-formed.
TEST(ExportTagsCommand, writesAnyProjectFolderNameSafely)
{
    TempFolder folder;
    // The first name has the quote and comma that CSV must quote. The second has a byte that UTF-8
    // never uses, a control character and a lead byte with nothing after it; each turns into one
    // U+FFFD, hence three in the expected text.
    for (const std::string name : {"Li\"ne,1", "Line\xFF\x01\xC3"}) {
        const std::filesystem::path project = folder.path() / name;
        std::filesystem::copy(VELMIRA_EXAMPLES "/Line1", project);
        auto csv = runCli({"export-tags", project.string(), "--format", "rockwell-csv"});
        ASSERT_EQ(csv.status, 0) << csv.err;
        // Cuts the output at the line end after "Tags of", then keeps what follows the last
        // newline before it: the remark line alone.
        const std::string remark = csv.out.substr(0, csv.out.find("\r\n", csv.out.find("Tags of")));
        const std::string line = remark.substr(remark.rfind('\n') + 1);
        // Reading the line back undoes the quoting. Exactly two fields prove that the comma in the
        // folder name did not split the remark.
        const auto rows = velmira::splitDelimitedRows(line, ',');
        ASSERT_EQ(rows.size(), 1u) << line;
        ASSERT_EQ(rows[0].size(), 2u) << line;
        const std::string shown = name.starts_with("Li\"") ? name : "Line\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
        EXPECT_EQ(rows[0][1], "Tags of the EtherNet/IP images of project " + shown + ", module CanGw");

        for (const char* format : {"l5x", "plcopen"}) {
            auto xml = runCli({"export-tags", project.string(), "--format", format});
            ASSERT_EQ(xml.status, 0) << xml.err;
            auto parsed = velmira::parseDocument(xml.out, format);
            EXPECT_TRUE(parsed) << format << ": " << parsed.error().message();
            // Searches the raw XML, so the quote in the first name has to appear there as a plain
            // character and not as an entity.
            EXPECT_NE(xml.out.find(shown), std::string::npos) << format;
        }
    }
}

TEST(ExportTagsCommand, refusesBadUse)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 stands for a command line that is incomplete or names an unknown format, status 1
    // for a well-formed command whose module name is refused.
    const std::vector<Case> cases = {
        {{"export-tags", VELMIRA_EXAMPLES "/Line1"}, 2, "export-tags needs the project folder and --format"},
        {{"export-tags", VELMIRA_EXAMPLES "/Line1", "--format", "xls"}, 2, "unknown format 'xls'"},
        {{"export-tags", VELMIRA_EXAMPLES "/Line1", "--format", "csv", "--module", "Can Gw"},
         1,
         "the module name \"Can Gw\" must start with a letter"},
    };
    for (const Case& c : cases) {
        auto run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// Logix takes no data type without members, so an L5X of an image of 0 bytes is refused; the other formats stay.
TEST(ExportTagsCommand, refusesAnL5xOfAnEmptyImage)
{
    TempFolder folder;
    const std::filesystem::path project = folder.path() / "Line1";
    std::filesystem::copy(VELMIRA_EXAMPLES "/Line1", project);
    std::string settings = readFile(project / "pargen.xml");
    // 19 is the length of the searched text, from its opening bracket to the one after the 8. If
    // the example's output size changes, find returns npos and replace throws, so the test cannot
    // pass on an unedited file.
    settings.replace(settings.find("<Eth_NumByte_OUT>8<"), 19, "<Eth_NumByte_OUT>0<");
    std::filesystem::remove(project / "pargen.xml");
    velmira::test::writeFile(project / "pargen.xml", settings);

    auto l5x = runCli({"export-tags", project.string(), "--format", "l5x"});
    EXPECT_EQ(l5x.status, 1);
    EXPECT_NE(l5x.err.find("the output image has 0 bytes, and an L5X data type needs at least one member: set the "
                           "image sizes with Set Communication (Eth_NumByte_OUT in pargen.xml)"),
              std::string::npos)
        << l5x.err;
    // A refused export leaves stdout empty, so no partial L5X reaches a pipe.
    EXPECT_TRUE(l5x.out.empty());
    EXPECT_EQ(runCli({"export-tags", project.string(), "--format", "plcopen"}).status, 0);
}

} // namespace
