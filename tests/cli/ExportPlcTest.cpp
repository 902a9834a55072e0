// velmira-cli export-plc: the example project against golden files, the
// structure of both formats, and what is refused or left out. Whether the
// generated code decodes and encodes right is run by tools/check_plc_code.py.
#include "CliTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <regex>

namespace {

using velmira::test::readFile;
using velmira::test::runCli;
using velmira::test::TempFolder;

// The macro has to expand to a string literal, because it is joined to the text after it at
// compile time.
const std::string Golden = VELMIRA_TEST_DATA "/plc";

// What the command reports about the module for the unchanged example project. The interval is
// half the fastest period: 20.0 ms / 2 = 10.0 ms.
const std::string Sheet = "Generic Ethernet module CanGw:\n"
                          "  Comm Format: Data - SINT\n"
                          "  Input: 16 bytes\n"
                          "  Output: 8 bytes\n"
                          "  Configuration: 0 bytes\n"
                          "  Requested packet interval: 10.0 ms (at most half the 20.0 ms period of the fastest "
                          "received frame, row 1 Cob_Id 0x181)\n";

// The golden files hold a mark in place of the version, so they stay valid when the version
// changes. One mark is replaced, the first; a text without it comes back unchanged.
std::string withVersion(std::string text)
{
    const std::string mark = "@VERSION@";
    if (auto at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), VELMIRA_VERSION);
    return text;
}

// A copy of the example project in which `file` reads `text`.
std::string exampleWith(const TempFolder& folder, const std::string& file, const std::string& text)
{
    // Tests edit this copy, so the example project itself stays as it is. An empty `file` gives a
    // plain copy, and a `file` with empty `text` is removed and not written again.
    const std::filesystem::path project = folder.path() / "Line1";
    std::filesystem::copy(VELMIRA_EXAMPLES "/Line1", project, std::filesystem::copy_options::recursive);
    if (!file.empty()) {
        std::filesystem::remove(project / file);
        if (!text.empty())
            velmira::test::writeFile(project / file, text);
    }
    return project.string();
}

// SOURCE_DATE_EPOCH is inherited by the commands run here and fixes the time they see, without
// which the output could not be compared with golden files byte for byte.
TEST(ExportPlcCommand, writesTheExampleProjectInBothFormats)
{
    ::setenv("SOURCE_DATE_EPOCH", "1765670400", 1);
    for (const auto& [format, golden] : {std::pair{"l5x", "Line1.L5X"}, std::pair{"plcopen", "Line1.plcopen.xml"}}) {
        const std::string expected = withVersion(readFile(Golden + "/" + golden));
        auto toStdout = runCli({"export-plc", VELMIRA_EXAMPLES "/Line1", "--format", format});
        ASSERT_EQ(toStdout.status, 0) << format << ": " << toStdout.err;
        EXPECT_EQ(toStdout.out, expected) << format;
        // Code and sheet use separate streams. When the code goes to stdout the sheet goes to
        // stderr, so redirected code stays free of it; with -o, as below, the sheet moves to
        // stdout.
        EXPECT_EQ(toStdout.err, Sheet) << format;

        TempFolder folder;
        const std::string file = (folder.path() / golden).string();
        auto toFile = runCli({"export-plc", VELMIRA_EXAMPLES "/Line1", "--format", format, "-o", file});
        ASSERT_EQ(toFile.status, 0) << format << ": " << toFile.err;
        EXPECT_EQ(toFile.out, Sheet);
        EXPECT_EQ(readFile(file), expected) << format;
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

// What Logix export files hold (compared with program exports of Studio 5000
// published with the L5Sharp project): the target program with Use="Target",
// its context around it, Logix's date, ST routines, and data types that all
// have members, BOOLs as bits of a hidden SINT.
TEST(ExportPlcCommand, writesAnL5xWithTheStructureOfALogixExport)
{
    // A module name other than the default CanGw shows that the name reaches the program name as
    // well as the tags of the input and output data.
    auto run = runCli({"export-plc", VELMIRA_EXAMPLES "/Line1", "--format", "l5x", "--module", "Gw_2"});
    ASSERT_EQ(run.status, 0) << run.err;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(run.out.c_str()));
    // In pugixml a missing node or attribute reads as an empty one, so the chains below do not
    // crash on an incomplete document; the comparison with the expected text fails instead.
    const pugi::xml_node content = document.child("RSLogix5000Content");
    EXPECT_STREQ(content.attribute("SchemaRevision").value(), "1.0");
    // regex_match has to cover the whole value: 20.04 fits, while 20.4 or 20.04.1 does not.
    EXPECT_TRUE(std::regex_match(content.attribute("SoftwareRevision").value(), std::regex(R"(\d+\.\d\d)")));
    EXPECT_TRUE(std::regex_match(content.attribute("ExportDate").value(),
                                 std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4})")));
    EXPECT_STREQ(content.attribute("TargetType").value(), "Program");
    EXPECT_STREQ(content.attribute("TargetName").value(), "Gw_2_Signals");

    const pugi::xml_node controller = content.child("Controller");
    EXPECT_STREQ(controller.attribute("Use").value(), "Context");
    for (const char* list : {"DataTypes", "Tags", "Programs"})
        EXPECT_STREQ(controller.child(list).attribute("Use").value(), "Context") << list;
    const pugi::xml_node program = controller.child("Programs").child("Program");
    EXPECT_STREQ(program.attribute("Use").value(), "Target");
    EXPECT_STREQ(program.attribute("Name").value(), "Gw_2_Signals");

    for (const pugi::xml_node type : controller.child("DataTypes").children("DataType")) {
        ASSERT_TRUE(type.child("Members").child("Member")) << type.attribute("Name").value();
        for (const pugi::xml_node member : type.child("Members").children("Member")) {
            // A BIT member has no storage of its own. Its Target names the member that holds the
            // bit, which must exist in the same data type; other members have no such reference to
            // check.
            if (std::string(member.attribute("DataType").value()) != "BIT")
                continue;
            const std::string host = member.attribute("Target").value();
            EXPECT_TRUE(type.child("Members").find_child_by_attribute("Member", "Name", host.c_str()))
                << member.attribute("Name").value();
        }
    }
    std::vector<std::string> routines;
    for (const pugi::xml_node routine : program.child("Routines").children("Routine")) {
        routines.push_back(routine.attribute("Name").value());
        EXPECT_STREQ(routine.attribute("Type").value(), "ST");
    }
    // Compared as a list, so the order counts and a further routine would fail the test.
    EXPECT_EQ(routines, (std::vector<std::string>{"Main", "Decode", "Encode"}));
    EXPECT_NE(run.out.find("Gw_2:I.Data[1]"), std::string::npos);
    EXPECT_NE(run.out.find("Gw_2:O.Data[6]"), std::string::npos);
}

TEST(ExportPlcCommand, writesPlcOpenValidAgainstTheSchema)
{
    // The shell returns a nonzero status when the program cannot be found, so the test is skipped
    // on such a machine instead of failing.
    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    TempFolder folder;
    const std::string file = (folder.path() / "code.xml").string();
    ASSERT_EQ(runCli({"export-plc", VELMIRA_EXAMPLES "/Line1", "--format", "plcopen", "-o", file}).status, 0);
    // The messages of xmllint are thrown away, and a failure prints the exported file instead. The
    // quotes keep paths with spaces in one piece.
    const std::string command =
        "xmllint --noout --schema '" VELMIRA_TEST_DATA "/plcopen/tc6_xml_v201.xsd' '" + file + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(file);
}

// A signal with a byte that lands in no image byte is left out, and said so;
// the others of its frame stay.
TEST(ExportPlcCommand, leavesOutASignalWithAnUnmappedByte)
{
    // The map row gives data byte 1 input byte 0 and sets the other seven to 65535, which the
    // warnings report as not mapped. All four signals are expected to name data byte 2.
    TempFolder folder;
    const std::string project =
        exampleWith(folder, "Receive_Info.xml",
                    "<Receive_Frames_Info><row B1=\"0\" B2=\"65535\" B3=\"65535\" B4=\"65535\" B5=\"65535\" "
                    "B6=\"65535\" B7=\"65535\" B8=\"65535\"/></Receive_Frames_Info>");
    auto run = runCli({"export-plc", project, "--format", "plcopen"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* signal : {"Rpm", "Running", "Fault", "Mode"})
        EXPECT_NE(run.err.find("warning: Receive_Frame.xml row 1 Cob_Id 0x181 (Speed) signal " + std::string(signal) +
                               ": data byte 2 not mapped: left out"),
                  std::string::npos)
            << run.err;
    // Nothing of the received frame is left, so there is no decoder; the encoder stays.
    EXPECT_EQ(run.out.find("Speed_T"), std::string::npos);
    EXPECT_NE(run.out.find("CanGw_Encode"), std::string::npos);
}

// An output image beyond what a generic module takes with Data - SINT is named on the sheet.
TEST(ExportPlcCommand, warnsOfAnImageTooLargeForTheModule)
{
    TempFolder folder;
    std::string settings = readFile(VELMIRA_EXAMPLES "/Line1/pargen.xml");
    // 19 is the length of the text searched for. It includes the "<" after the 8, so the whole
    // value is matched and not the first digit of a longer one. The new size of 500 is above the
    // limit of 496 bytes.
    settings.replace(settings.find("<Eth_NumByte_OUT>8<"), 19, "<Eth_NumByte_OUT>500<");
    const std::string project = exampleWith(folder, "pargen.xml", settings);
    auto run = runCli({"export-plc", project, "--format", "l5x", "-o", (folder.path() / "code.L5X").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the output image of 500 bytes is larger than a generic Ethernet module takes "
                           "with Data - SINT (496 bytes)"),
              std::string::npos)
        << run.err;
    // The image is too large but the export still succeeds. The size is on the sheet, here on
    // stdout because of -o, and the warning goes to stderr and into the generated file as well.
    EXPECT_NE(run.out.find("  Output: 500 bytes\n"), std::string::npos) << run.out;
    EXPECT_NE(readFile(folder.path() / "code.L5X").find("warning: the output image of 500 bytes"), std::string::npos);
}

TEST(ExportPlcCommand, refusesWhatItCannotExport)
{
    struct Case
    {
        std::string file; // of the example project, replaced by `text` (removed when empty)
        std::string text;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 stands for a wrong command line, 1 for a project or module name that cannot be
    // exported. The long name has 33 characters, one more than allowed.
    const std::vector<Case> cases = {
        {"", "", {"--format", "st"}, 2, "export-plc: unknown format 'st'; one of l5x, plcopen"},
        {"", "", {}, 2, "export-plc needs the project folder and --format"},
        {"signals.dbc", "", {"--format", "l5x"}, 1, "the project has no signals (signals.dbc)"},
        {"", "", {"--format", "l5x", "--module", "A23456789012345678901234567890123"}, 1, "is too long: at most 32"},
        {"", "", {"--format", "l5x", "--module", "2Gw"}, 1, "must start with a letter"},
        {"pargen.xml", "", {"--format", "l5x"}, 1, "no signal of the project's frames lies in mapped image bytes"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::vector<std::string> args{"export-plc"};
        // The case without arguments leaves out the project folder too, so it runs the bare
        // command.
        if (!c.args.empty())
            args.push_back(exampleWith(folder, c.file, c.text));
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = runCli(args);
        EXPECT_EQ(run.status, c.status) << c.err << ": " << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // A refusal must not leave part of the code on stdout, where a script could take it for a
        // result.
        EXPECT_TRUE(run.out.empty()) << c.err;
    }
}

} // namespace
