// velmira-cli report end to end: the PDF's text as a reader extracts it, the
// usage errors, and a failure that leaves the file already there untouched.
#include "CliTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmira::test {
namespace {

using ::testing::HasSubstr;

// The delimiter xml is needed because the text itself contains a closing parenthesis followed by a
// quote, which would end a plain raw string. The mnemonic mixes Latin-1 letters, the euro sign, a
// Greek letter and parentheses to test the PDF's text encoding.
constexpr std::string_view ReceiveFrames = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<EtherNetIP_to_Receive_CAN>
  <Receive_Frames>
    <row Cob_Id="0x181" Type="2.0A (11 bits)" Dimension="2" TimeOut="1000" Mnemonic="Größe€Ω(1)" />
  </Receive_Frames>
</EtherNetIP_to_Receive_CAN>
)xml";

// A private copy of the example whose receive document is replaced by the one above.
struct Project
{
    Project()
    {
        fs::copy(VELMIRA_EXAMPLES "/Line1", path, fs::copy_options::recursive);
        writeFile(path / "Receive_Frame.xml", ReceiveFrames);
    }
    // Must stay declared before path: members are initialised in declaration order, and path is
    // built from folder. Both are ready when the constructor body copies the example.
    TempFolder folder;
    fs::path path = folder.path() / "Line1";
};

// The text of a PDF as pdftotext extracts it; nothing when pdftotext is not installed.
std::optional<std::string> pdfText(const fs::path& pdf, const fs::path& capture)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        return std::nullopt;
    // The final "-" sends the extracted text to stdout, where run.out picks it up; -layout keeps
    // words of one printed line together.
    const CliRun run = runShell("pdftotext -layout " + shellQuoted(pdf.string()) + " -", capture);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(ReportCliTest, PdfTextCanBeExtracted)
{
    const Project project;
    // Compiling first makes the images in bin from the replaced receive document, so the report
    // describes images and documents that belong together.
    ASSERT_EQ(runCli({"compile", project.path.string()}).status, 0);
    const fs::path pdf = project.folder.path() / "report.pdf";
    // The variable is set for this one command only. Its value is the number of seconds behind the
    // Date line expected below, 08:00 UTC, so the text does not depend on the clock.
    const CliRun run = runShell("SOURCE_DATE_EPOCH=1798963200 CLI report " + shellQuoted(project.path.string()) +
                                    " -o " + shellQuoted(pdf.string()),
                                project.folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "report written to " + pdf.string() + "\n");
    // Stands before the possible skip, so the file's format is checked even where pdftotext is
    // absent.
    EXPECT_TRUE(readFile(pdf).starts_with("%PDF-1.4"));

    const auto text = pdfText(pdf, project.folder.path());
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string bank2 = readFile(project.path / "bin" / "bank2.bin");
    for (const std::string fact :
         {"Commissioning report: Line1", "Date: 2027-01-03T08:00:00Z", "192.168.1.100", "Data - SINT", "0x181",
          "0x18FF0001", "On Timer", "Cmd", "COB ID 0x18FF0001, Cmd, byte 3 (row 1)", "No findings", "bin/bank1.bin",
          "2048", "Page 1 of", "Input image: 16 bytes (Eth_NumByte_IN)",
          // Latin-1 and the encoding's euro stay, other characters become '?'; parentheses survive escaping.
          "Größe€?(1)"})
        EXPECT_THAT(*text, HasSubstr(fact));
}

// Status 2 marks wrong arguments, status 1 a folder that cannot be reported on. The last case
// passes the temporary folder itself, which exists but has the project one level down.
TEST(ReportCliTest, UsageErrors)
{
    const Project project;
    const std::string dir = project.path.string();
    const std::string html = (project.folder.path() / "r.html").string();
    const struct
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"report", dir}, 2, "report needs the project folder and -o FILE"},
        {{"report", "-o", html}, 2, "report needs the project folder and -o FILE"},
        {{"report", dir, "-o", (project.folder.path() / "r.txt").string()}, 2, "must end in .html or .pdf"},
        {{"report", dir, "-o", html, "--json"}, 2, "unexpected argument '--json'"},
        {{"report", (project.folder.path() / "none").string(), "-o", html}, 1, "is not a folder"},
        {{"report", project.folder.path().string(), "-o", html}, 1, "holds none of the project's documents"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
    // Checked once after the loop, since the cases share this path: not one of the refusals may
    // create it.
    EXPECT_FALSE(fs::exists(html));
}

TEST(ReportCliTest, FailureLeavesTheFileThere)
{
    const Project project;
    // Neither element is closed, so reading the project fails after the arguments have been
    // accepted.
    writeFile(project.path / "Send_Frame.xml", "<EtherNetIP_to_Send_CAN><Send_Frames>");
    // Both formats are tried, because the ending of the file name selects the output and each must
    // keep the old report when the run fails.
    for (const char* name : {"old.html", "old.pdf"}) {
        const fs::path report = project.folder.path() / name;
        writeFile(report, "the report filed last year");
        const CliRun run = runCli({"report", project.path.string(), "-o", report.string()});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_THAT(run.err, HasSubstr("Send_Frame.xml: not a well-formed XML document")) << name;
        EXPECT_EQ(readFile(report), "the report filed last year") << name;
    }
}

} // namespace
} // namespace velmira::test
