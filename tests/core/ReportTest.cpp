// The commissioning report: its content in HTML for a small project, the
// images' state (current, stale, missing), and the SHA-256 it prints.
#include "CoreTestSupport.h"
#include "core/base/Sha256.h"
#include "core/report/ProjectReport.h"
#include "core/report/ReportHtml.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace velmira {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// The decoded form of the Mnemonic in the XML below. It already ends in an ampersand entity, so a
// renderer that takes such text as escaped and passes it through is caught as well as one that
// lets the script tag out.
constexpr std::string_view HostileMnemonic = "<script>alert(\"x\")</script>&amp;";
// The XML escapes decode once, on reading, to HostileMnemonic. Cob_Id 0x181 is 385 in decimal, the
// identifier of the BO_ line in Signals, and Dimension 2 gives the frame the 16 bits that signal
// takes.
constexpr std::string_view HostileReceiveFrames =
    R"xml(<?xml version="1.0" encoding="UTF-8"?>
<EtherNetIP_to_Receive_CAN>
  <Receive_Frames>
    <row Cob_Id="0x181" Type="2.0A (11 bits)" Dimension="2" TimeOut="1000" Mnemonic="&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;amp;" />
  </Receive_Frames>
</EtherNetIP_to_Receive_CAN>
)xml";
// The signal starts at bit 0, is 16 bits long, little-endian (@1) and unsigned (+). Its largest
// value is 65535 * 0.1 = 6553.5, and the report is expected to show it as "start 0, 16 bits,
// intel".
constexpr std::string_view Signals = R"(VERSION ""

BU_: ECU

BO_ 385 Speed: 2 ECU
 SG_ VehicleSpeed : 0|16@1+ (0.1,0) [0|6553.5] "km/h" Vector__XXX
)";

// The example project with a hostile Mnemonic on its received frame and a signal for it.
struct Fixture
{
    // Both members below are initialised before this body runs, so project is already a path. The
    // copy has to come first: it creates the folder and brings the example's own
    // Receive_Frame.xml, which the next write replaces.
    Fixture()
    {
        fs::copy(VELMIRA_EXAMPLES "/Line1", project, fs::copy_options::recursive);
        test::writeFile(project / "Receive_Frame.xml", HostileReceiveFrames);
        test::writeFile(project / "signals.dbc", Signals);
    }
    // Must stay declared before project, whose initialiser calls folder.path(); members are
    // initialised in the order of their declaration.
    TempFolder folder;
    fs::path project = folder.path() / "Line1";
};

TEST(Sha256Test, KnownDigests)
{
    const struct
    {
        const char* name;
        // A std::string and not a literal, because the last case builds its million characters at
        // run time.
        std::string text;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The name goes into the failure message, so a failing digest can be told apart without
    // printing a million characters of input.
    for (const auto& c : cases)
        EXPECT_EQ(sha256Hex(c.text), c.digest) << c.name;
}

TEST(ReportTest, HtmlHoldsEachSectionAndEscapesTheProjectsTexts)
{
    const Fixture fixture;
    // The time is passed in as text, so the report can be searched for exactly this value whatever
    // the clock says.
    auto report = buildProjectReport(fixture.project.string(), "2027-01-03T08:00:00Z");
    ASSERT_TRUE(report) << report.error().message();
    const std::string html = renderReportHtml(*report);

    // Each entry is looked for on its own anywhere in the page, so neither the order nor the
    // section is checked. Where a bare number would match by chance, the entry includes its table
    // cells or label. data-byte 15 is the last of the 16 input bytes counted from 0.
    const std::string facts[] = {"Commissioning report: Line1", "2027-01-03T08:00:00Z",
                                 std::string("Program version: ") + VELMIRA_VERSION,
                                 // settings
                                 "192.168.1.100", "255.255.255.0", "192.168.1.1, on", "44818", "16 bytes", "8 bytes",
                                 "on, output byte 3", "500 kbit/s (500K)",
                                 // the connection sheet
                                 "Data - SINT", "<td>Input size</td><td>16 (SINT)</td>",
                                 "<td>Output size</td><td>8 (SINT)</td>", "<td>Configuration size</td><td>0</td>",
                                 // frames with their byte maps, and the signal
                                 "0x181", "2.0A (11 bits)", "<td>1000</td>", "0x18FF0001", "On Timer", "<td>Cmd</td>",
                                 "VehicleSpeed", "start 0, 16 bits, intel", "<td>0.1</td>", "km/h",
                                 // the image map and its tables
                                 "<svg", "data-byte=\"15\"", "COB ID 0x18FF0001, Cmd, byte 1 (row 1)",
                                 "CAN poll byte (EtherNetIP_CAN_Polls)", "Free bytes: 0-2, 7",
                                 // findings and the images (never compiled)
                                 "<h2>Findings</h2>", "bin/bank1.bin is missing", "bin/bank2.bin is missing",
                                 // print layout
                                 "@page { size: A4", "thead { display: table-header-group; }", "break-before: page"};
    for (const std::string& fact : facts)
        EXPECT_NE(html.find(fact), std::string::npos) << fact;

    // Three checks work together here: the raw text must be gone, no script tag may appear from
    // any source, and the next line wants the text present and escaped exactly once. Without that
    // last check, a report that dropped the Mnemonic would pass.
    EXPECT_EQ(html.find(HostileMnemonic), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;amp;"), std::string::npos);
    // One file: nothing loaded from elsewhere (the SVG's namespace is a name, not a resource).
    for (const char* external : {"<link", "src=", "@import", "url(http", "href="})
        EXPECT_EQ(html.find(external), std::string::npos) << external;
}

// The same project is reported twice, first as copied and then with one document changed, so the
// findings can only come from that change.
TEST(ReportTest, FindingsOrAPlainNoFindings)
{
    TempFolder folder;
    const fs::path project = folder.path() / "Line1";
    fs::copy(VELMIRA_EXAMPLES "/Line1", project, fs::copy_options::recursive);
    // An empty time is accepted, and the report is still built.
    auto clean = buildProjectReport(project.string(), "");
    ASSERT_TRUE(clean);
    EXPECT_NE(renderReportHtml(*clean).find("No findings"), std::string::npos);

    // Two frame bytes on one input byte: the collision the check finds.
    test::writeFile(project / "Receive_Info.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Receive_Frames_Info>
  <row B1="0" B2="0" B3="65535" B4="65535" B5="65535" B6="65535" B7="65535" B8="65535" />
</Receive_Frames_Info>
)");
    // The collision is content of the report and not a failure to build it, so the result must
    // still hold a value.
    auto collision = buildProjectReport(project.string(), "");
    ASSERT_TRUE(collision);
    const std::string html = renderReportHtml(*collision);
    EXPECT_EQ(html.find("No findings"), std::string::npos);
    // The two cells are matched side by side, which ties the error to the document that causes it.
    EXPECT_NE(html.find("<td>Receive_Info.xml</td><td>error: Error!! The Byte 0 is used"), std::string::npos);
    EXPECT_NE(html.find("collision"), std::string::npos);
}

TEST(ReportTest, ImagesAreMatchedOnlyWhenCurrent)
{
    using namespace std::chrono_literals;
    const struct
    {
        const char* name;
        bool writeImages;
        // Subtracted from now when Send_Info.xml is dated: 1h puts the document an hour before the
        // images, -1h an hour after them.
        fs::file_time_type::duration documentAge; // negative: a document newer than the images
        bool current;
        // Only the start of the expected warning. It is empty for the current case, where the
        // prefix check therefore holds for whatever text is there.
        const char* warning;
    } cases[] = {
        {"current", true, 1h, true, ""},
        {"stale", true, -1h, false, "bin/bank1.bin is older than Send_Info.xml: compile the project again"},
        {"missing", false, 1h, false, "bin/bank1.bin is missing: compile the project"},
    };
    // A new folder for each case keeps the images written by one case from being found by the
    // missing case.
    for (const auto& c : cases) {
        TempFolder folder;
        const fs::path project = folder.path() / "Line1";
        fs::copy(VELMIRA_EXAMPLES "/Line1", project, fs::copy_options::recursive);
        // Taken once, so the ages compared are exact and do not depend on how long the copying and
        // writing take.
        const auto now = fs::file_time_type::clock::now();
        if (c.writeImages) {
            test::writeFile(project / "bin" / "bank1.bin", "abc");
            test::writeFile(project / "bin" / "bank2.bin", "");
            // Set after the write, since writing a file changes its time.
            fs::last_write_time(project / "bin" / "bank1.bin", now);
            fs::last_write_time(project / "bin" / "bank2.bin", now);
        }
        // These four are older than the images in every case, which leaves Send_Info.xml alone to
        // decide between current and stale.
        for (const char* document : {"pargen.xml", "Receive_Frame.xml", "Receive_Info.xml", "Send_Frame.xml"})
            fs::last_write_time(project / document, now - 2h);
        fs::last_write_time(project / "Send_Info.xml", now - c.documentAge);

        const auto images = readImageFileStatus(project.string());
        // Asserted and not just expected, because the lines below index both entries.
        ASSERT_EQ(images.size(), 2u) << c.name;
        EXPECT_EQ(images[0].name, "bin/bank1.bin") << c.name;
        EXPECT_EQ(images[0].current, c.current) << c.name;
        EXPECT_EQ(images[1].current, c.current) << c.name;
        EXPECT_TRUE(images[0].warning.starts_with(c.warning)) << c.name << ": " << images[0].warning;

        auto report = buildProjectReport(project.string(), "");
        ASSERT_TRUE(report) << c.name;
        const std::string html = renderReportHtml(*report);
        // The digest of "abc", the content of bank1.bin, as in KnownDigests above.
        const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // Checked in both directions: the digest is printed for a current image and withheld for a
        // stale one, although the stale file holds the same bytes.
        EXPECT_EQ(html.find(digest) != std::string::npos, c.current) << c.name;
        if (c.current) {
            // The second cell is the size in bytes, 3 for "abc". The empty bank2.bin must still
            // get a row, with size 0 and the digest of no data.
            EXPECT_NE(html.find("<td>bin/bank1.bin</td><td>3</td>"), std::string::npos) << c.name;
            EXPECT_NE(html.find("<td>bin/bank2.bin</td><td>0</td><td class=\"fixed\">"
                                "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
                      std::string::npos)
                << c.name;
        } else {
            EXPECT_NE(html.find("<p class=\"warning\">Warning: " + std::string(c.warning)), std::string::npos)
                << c.name;
        }
    }
}

} // namespace
} // namespace velmira
