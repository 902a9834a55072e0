// velmira-cli check on the two frame documents, through the real binary.
#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace {

using velmira::test::CliRun;
using velmira::test::hasLine;
using Project = velmira::test::TempFolder;

// Messages about the documents are read from stdout, errors included, so the tests look at
// run.out.
CliRun runCheck(const Project& project)
{
    return velmira::test::runCli({"check", project.path().string()});
}

// Goes into every project of the table below, so that the exit status depends on the frame
// documents and not on missing settings.
const std::string ValidCommunicationSettings = "<Par_Gen><Eth_IP1>192</Eth_IP1></Par_Gen>";

// Values are pasted in without XML escaping, so they must not hold quotes, ampersands or angle
// brackets. The default dimension is the highest one allowed, and the timer fields are fixed,
// which leaves the three arguments as the only source of errors.
std::string sendRow(const std::string& cobId, const std::string& type, const std::string& dimension = "8")
{
    return "<row Cob_Id=\"" + cobId + "\" Type=\"" + type + "\" Dimension=\"" + dimension +
           "\" Send_Type=\"On Timer\" Timer_Send=\"100\" Mnemonic=\"m\"/>";
}

// Empty rows give a list that is present but has no entries, which check accepts; that differs
// from the "missing list" case, where the element itself is absent.
std::string sendDocument(const std::string& rows)
{
    return "<EtherNetIP_to_Send_CAN><Send_Frames>" + rows + "</Send_Frames></EtherNetIP_to_Send_CAN>";
}

std::string receiveDocument(const std::string& rows)
{
    return "<EtherNetIP_to_Receive_CAN><Receive_Frames>" + rows + "</Receive_Frames></EtherNetIP_to_Receive_CAN>";
}

TEST(CheckFrames, PrintsTheEditorsMessagesAndAdvice)
{
    // A valid receive side for the cases that aim at the send side: 0x181 lies below the 11-bit
    // limit 0x7FF.
    const std::string receiveOk = receiveDocument(
        "<row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"1000\" Mnemonic=\"\"/>");
    // The values sit on the edges of the rules. 2048 is one above 0x7FF, and 1F0 without its
    // prefix earns a hint. 0x18FF0001 passes with Type "x" because any type not recognised as
    // 11-bit is checked as 29-bit. Below the row with an empty Cob_Id, "bad" with dimension 0
    // raises no error, as checking ends at the gap; the warning counts that one row.
    const struct
    {
        const char* name;
        std::string receive;
        std::string send;
        int status;
        // Lines that must appear, not the whole output, so a case may print more. A trailing space
        // belongs to the expected message.
        std::vector<std::string> lines;
    } cases[] = {
        {"both valid",
         receiveOk,
         sendDocument(sendRow("0x18FF0001", "2.0B (29 bits)")),
         0,
         {"Receive_Frame.xml: ok", "Send_Frame.xml: ok"}},
        {"dimension out of range",
         receiveOk,
         sendDocument(sendRow("1", "2.0A (11 bits)") + sendRow("2", "x", "9")),
         1,
         {"Send_Frame.xml: Error row 2!! CAN Dimension must be between 1 and 8. "}},
        {"hexadecimal identifier without its prefix",
         receiveDocument("<row Cob_Id=\"1F0\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"10\" Mnemonic=\"\"/>"),
         sendDocument(sendRow("2048", "2.0A (11 bits)")),
         1,
         {"Receive_Frame.xml: Error row 1!! CAN Cob-Id must be between 0x000 and 0x7FF. (write 0x1F0 for a "
          "hexadecimal identifier)",
          "Send_Frame.xml: Error row 1!! CAN Cob-Id must be between 0x000 and 0x7FF. "}},
        {"receive time-out empty",
         receiveDocument("<row Cob_Id=\"1\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"\" Mnemonic=\"\"/>"),
         sendDocument(""),
         1,
         {"Receive_Frame.xml: Error row 1!! TimeOut must be between 0 and 10000000 ms. "}},
        {"loose 29-bit types warn only",
         receiveOk,
         sendDocument(sendRow("0x100", "2.0b (29 bits)") + sendRow("0x18FF0001", "x") +
                      sendRow("0x7FF", " 2.0A (11 bits)")),
         0,
         {"Send_Frame.xml: ok",
          "Send_Frame.xml: warning: row 1: Type \"2.0b (29 bits)\" is checked as 29-bit but compiled as 11-bit; "
          "only \"2.0B (29 bits)\" is compiled as 29-bit",
          "Send_Frame.xml: warning: row 2: Type \"x\" is checked as 29-bit but compiled as 11-bit; only \"2.0B (29 "
          "bits)\" is compiled as 29-bit"}},
        {"rows below a gap",
         receiveOk,
         sendDocument(sendRow("1", "2.0A (11 bits)") + sendRow("", "") + sendRow("bad", "", "0")),
         0,
         {"Send_Frame.xml: ok", "Send_Frame.xml: warning: row 2 has an empty Cob_Id: it and the 1 row(s) below it "
                                "are dropped by the next OK in the editor"}},
        {"missing attribute",
         receiveOk,
         sendDocument("<row Cob_Id=\"1\"/>"),
         1,
         {"Send_Frame.xml: row 1: the attribute Type is missing"}},
        {"missing list",
         "<EtherNetIP_to_Receive_CAN/>",
         sendDocument(""),
         1,
         {"Receive_Frame.xml: the element Receive_Frames is missing", "Send_Frame.xml: ok"}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no document is left over from the one before.
        Project project;
        project.write("pargen.xml", ValidCommunicationSettings);
        project.write("Receive_Frame.xml", c.receive);
        project.write("Send_Frame.xml", c.send);
        CliRun run = runCheck(project);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(hasLine(run.out, line)) << c.name << ": no line [" << line << "] in\n" << run.out;
        // Compares the document byte for byte after the run, since even a rewrite with the same
        // meaning would alter the user's file.
        EXPECT_EQ(project.read("Send_Frame.xml"), c.send) << c.name << ": check must not write";
    }
}

// One record more than the 500 the editor keeps. The identifiers 0 to 500 are distinct and fit in
// 11 bits, so the count is the only thing to report, and "ok" must stand beside the warning. The
// exit status is not asserted, because this project has no settings or receive document.
TEST(CheckFrames, MoreThan500RecordsIsAdviceNotFailure)
{
    Project project;
    std::string rows;
    for (int k = 0; k < 501; ++k)
        rows += sendRow(std::to_string(k), "2.0A (11 bits)");
    project.write("Send_Frame.xml", sendDocument(rows));
    CliRun run = runCheck(project);
    EXPECT_TRUE(hasLine(run.out, "Send_Frame.xml: ok")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "Send_Frame.xml: warning: 501 records, of which the editor keeps the first 500"))
        << run.out;
}

} // namespace
