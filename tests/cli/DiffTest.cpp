// velmira-cli diff, end to end through the real binary: each kind of change
// between two versions of a small project, image folders, --images, --json
// and the exit codes.

#include "CliTestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmira::test::hasLine;
using velmira::test::runCli;
using velmira::test::runShell;
using velmira::test::shellQuoted;
using velmira::test::TempFolder;
using velmira::test::writeFile;

// The edits in the tests search this exact text, so a change of spelling, quoting or spacing here
// has to be repeated in the replaced() calls that name it.
const std::string Received1 =
    R"x(<row Cob_Id="0x181" Type="2.0A (11 bits)" Dimension="2" TimeOut="1000" Mnemonic="Speed"/>)x";
const std::string Received2 =
    R"x(<row Cob_Id="0x182" Type="2.0A (11 bits)" Dimension="1" TimeOut="1000" Mnemonic="Temp"/>)x";
const std::string Sent1 =
    R"x(<row Cob_Id="0x201" Type="2.0A (11 bits)" Dimension="2" Send_Type="On Timer" Timer_Send="100" Mnemonic="Cmd"/>)x";
// A map row belongs to the frame row at the same position, and B1, B2 and so on give the image
// byte for each of its data bytes. In the base project 0x181 takes input bytes 0 and 1, 0x182
// takes input byte 2 and 0x201 takes output bytes 0 and 1. The edits below rely on input byte 3
// and output bytes 5 and 7 being free.
const std::string Map1 = R"x(<row B1="0" B2="1"/>)x";
const std::string Map2 = R"x(<row B1="2"/>)x";
const std::string SentMap1 = R"x(<row B1="0" B2="1"/>)x";

std::string pargen(const std::string& address4 = "5", const std::string& port = "44818")
{
    return "<Par_Gen><Eth_IP1>192</Eth_IP1><Eth_IP2>168</Eth_IP2><Eth_IP3>0</Eth_IP3><Eth_IP4>" + address4 +
           "</Eth_IP4><Eth_PORT>" + port +
           "</Eth_PORT><Eth_NumByte_IN>8</Eth_NumByte_IN><Eth_NumByte_OUT>8</Eth_NumByte_OUT><Can_Baud>7</Can_Baud>"
           "</Par_Gen>";
}

// The order of the rows is kept, and it decides the row numbers in the expected output: the first
// element is row 1.
std::string received(const std::vector<std::string>& rows)
{
    std::string text = "<EtherNetIP_to_Receive_CAN><Receive_Frames>";
    for (const std::string& row : rows)
        text += row;
    return text + "</Receive_Frames></EtherNetIP_to_Receive_CAN>";
}

std::string sent(const std::vector<std::string>& rows)
{
    std::string text = "<EtherNetIP_to_Send_CAN><Send_Frames>";
    for (const std::string& row : rows)
        text += row;
    return text + "</Send_Frames></EtherNetIP_to_Send_CAN>";
}

// Serves both sides, since the two map files differ in their root element alone. The root has to
// match the file the text goes to: Receive_Frames_Info for Receive_Info.xml, Send_Frames_Info for
// Send_Info.xml.
std::string byteMap(const std::string& root, const std::vector<std::string>& rows)
{
    std::string text = "<" + root + ">";
    for (const std::string& row : rows)
        text += row;
    return text + "</" + root + ">";
}

// The project both versions start from: two received frames, one sent frame.
void writeBase(const fs::path& project)
{
    fs::create_directories(project);
    writeFile(project / "pargen.xml", pargen());
    writeFile(project / "Receive_Frame.xml", received({Received1, Received2}));
    writeFile(project / "Receive_Info.xml", byteMap("Receive_Frames_Info", {Map1, Map2}));
    writeFile(project / "Send_Frame.xml", sent({Sent1}));
    writeFile(project / "Send_Info.xml", byteMap("Send_Frames_Info", {SentMap1}));
}

// Works on a copy, so the shared row constants stay as they are, and replaces the first occurrence
// only. If `from` does not occur, find() gives npos and replace() throws std::out_of_range, so an
// edit that no longer fits its row fails the test instead of quietly comparing two equal projects.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// One row of the table in EachKindOfChangeBetweenTwoProjects. An empty edit leaves both versions
// equal.
struct DiffCase
{
    const char* name;
    std::function<void(const fs::path&)> edit; // applied to the newer version
    // 0 when nothing changes on the device, even if differences are listed, and 1 when the device
    // changes. A changed mnemonic therefore expects 0 and a changed timeout 1.
    int status;
    std::vector<std::string> lines; // each a whole line of the output
    const char* absent = nullptr;   // a text the output must not hold
};

// GoogleTest builds a new fixture object for each test, so tests can reuse folder names such as
// "before" and "after" without meeting each other's files.
class DiffCli : public ::testing::Test
{
protected:
    // Writes the base project first and lets the edit overwrite whole files afterwards, so an edit
    // has to supply the complete content of each file it touches. The default edit is an empty
    // function, which must be tested before the call because calling it would throw
    // std::bad_function_call.
    fs::path version(const std::string& name, const std::function<void(const fs::path&)>& edit = {}) const
    {
        const fs::path project = m_folder.path() / name;
        writeBase(project);
        if (edit)
            edit(project);
        return project;
    }

    const TempFolder m_folder;
};

// Each case starts again from the base project, so cases do not build on one another and can be
// reordered. The expected lines are looked up one by one: their order is not checked, and
// additional output does not fail a case unless `absent` names it.
TEST_F(DiffCli, EachKindOfChangeBetweenTwoProjects)
{
    const DiffCase cases[] = {
        {"identical", {}, 0, {"No differences; nothing changes on the device."}},
        {"setting the device gets",
         [](const fs::path& p) { writeFile(p / "pargen.xml", pargen("6")); },
         1,
         {"Settings (pargen.xml):", "  Eth_IP4: 5 → 6",
          "Parameter block (bank1.bin):", "  0x028 IpAddress: 192.168.0.5 → 192.168.0.6", "The device changes."}},
        // The device is given a fixed port, so the setting does not reach it.
        {"setting the device does not get",
         [](const fs::path& p) { writeFile(p / "pargen.xml", pargen("5", "44819")); },
         0,
         {"  Eth_PORT: 44818 → 44819", "  (the parameter block stays the same)",
          "Nothing changes on the device; the differences above are listed only."}},
        {"frame added",
         [](const fs::path& p) {
             // A new frame needs a row in both files at the same position. The frame count goes
             // from 3 (two received, one sent) to 4.
             writeFile(p / "Send_Frame.xml",
                       sent({Sent1, R"x(<row Cob_Id="0x202" Type="2.0A (11 bits)" Dimension="1" )x"
                                    R"x(Send_Type="On Data Change" Timer_Send="0" Mnemonic="Fan"/>)x"}));
             // The second map row gives the single data byte of 0x202 output byte 5, which was
             // free, hence "image bytes 5" and the line on its new owner.
             writeFile(p / "Send_Info.xml", byteMap("Send_Frames_Info", {SentMap1, R"x(<row B1="5"/>)x"}));
         },
         1,
         {"  added: sent 0x202 (11-bit) \"Fan\", row 2: Dimension 1, Send_Type \"On Data Change\", Timer_Send 0; "
          "image bytes 5",
          "  output byte 5: free → COB ID 0x202, Fan, byte 1 (row 2)", "  0x070 FrameCount: 3 → 4"}},
        {"frame removed",
         [](const fs::path& p) {
             // The last row is taken from both lists, so 0x181 keeps row 1 and its map row, and
             // the removal of 0x182 is what remains to report. Its input byte 2 becomes free.
             writeFile(p / "Receive_Frame.xml", received({Received1}));
             writeFile(p / "Receive_Info.xml", byteMap("Receive_Frames_Info", {Map1}));
         },
         1,
         {"  removed: received 0x182 (11-bit) \"Temp\", row 2: Dimension 1, TimeOut 1000; image bytes 2",
          "  input byte 2: COB ID 0x182, Temp, byte 1 (row 2) → free"}},
        {"frame changed",
         [](const fs::path& p) {
             // One field changes on each side while the map files stay untouched, which shows that
             // received and sent frames are both compared field by field.
             writeFile(p / "Receive_Frame.xml",
                       received({replaced(Received1, "TimeOut=\"1000\"", "TimeOut=\"500\""), Received2}));
             writeFile(p / "Send_Frame.xml", sent({replaced(Sent1, "\"On Timer\"", "\"On Data Change\"")}));
         },
         1,
         {"  changed: received 0x181 (11-bit) \"Speed\", row 1: TimeOut 1000 → 500",
          "  changed: sent 0x201 (11-bit) \"Cmd\", row 1: Send_Type \"On Timer\" → \"On Data Change\""}},
        {"dimension changed maps a byte",
         [](const fs::path& p) {
             // The longer frame needs a place for its second byte, so the map row grows along with
             // it. One edit then shows up three times: as a changed field, as a mapping from none
             // to 3, and as a new owner of input byte 3.
             writeFile(p / "Receive_Frame.xml",
                       received({Received1, replaced(Received2, "Dimension=\"1\"", "Dimension=\"2\"")}));
             writeFile(p / "Receive_Info.xml", byteMap("Receive_Frames_Info", {Map1, R"x(<row B1="2" B2="3"/>)x"}));
         },
         1,
         {"  changed: received 0x182 (11-bit) \"Temp\", row 2: Dimension 1 → 2",
          "  received 0x182 (11-bit) \"Temp\" byte 2: input byte none → 3",
          "  input byte 3: free → COB ID 0x182, Temp, byte 2 (row 2)"}},
        // Matched by identifier, not by row: swapping the rows with their map rows moves them only.
        {"frames moved",
         [](const fs::path& p) {
             // The map rows have to be swapped too. With Map2 first, 0x182 still owns input byte 2
             // and 0x181 still owns bytes 0 and 1; swapping the frames alone would hand those
             // bytes to other frames and change the device.
             writeFile(p / "Receive_Frame.xml", received({Received2, Received1}));
             writeFile(p / "Receive_Info.xml", byteMap("Receive_Frames_Info", {Map2, Map1}));
         },
         0,
         {"  moved: received 0x182 (11-bit) \"Temp\", row 2 → 1 (order only)",
          "Nothing changes on the device; the differences above are listed only."}},
        // Rows shifted by a frame inserted above them have not moved.
        {"frame inserted above",
         [](const fs::path& p) {
             // The new frame is a copy of 0x182 with another identifier, so two frames are now
             // called "Temp" and the mnemonic cannot tell them apart. Speed goes from row 1 to 2
             // and the old Temp from 2 to 3, yet neither may be listed as moved.
             writeFile(p / "Receive_Frame.xml",
                       received({replaced(Received2, "\"0x182\"", "\"0x180\""), Received1, Received2}));
             writeFile(p / "Receive_Info.xml", byteMap("Receive_Frames_Info", {R"x(<row B1="3"/>)x", Map1, Map2}));
         },
         1,
         {"  added: received 0x180 (11-bit) \"Temp\", row 1: Dimension 1, TimeOut 1000; image bytes 3"},
         "moved"},
        {"mnemonic only",
         [](const fs::path& p) {
             // The expected line names the frame by its newer mnemonic. The value with a space in
             // it is quoted and the plain one is not.
             writeFile(p / "Receive_Frame.xml", received({Received1, replaced(Received2, "\"Temp\"", "\"Oil temp\"")}));
         },
         0,
         {"  changed: received 0x182 (11-bit) \"Oil temp\", row 2: Mnemonic Temp → \"Oil temp\" (not on the device)"}},
        {"same identifier written otherwise",
         [](const fs::path& p) {
             // 385 is 0x181 in decimal (256 + 128 + 1), so the frame is still matched. The
             // difference in spelling is listed, but the exit code stays 0.
             writeFile(p / "Receive_Frame.xml", received({replaced(Received1, "\"0x181\"", "\"385\""), Received2}));
         },
         0,
         {"  changed: received 0x181 (11-bit) \"Speed\", row 1: Cob_Id 0x181 → 385 (not on the device)"}},
        // The format is part of the frame's name: another format is another frame.
        {"format changed",
         [](const fs::path& p) {
             // The number 0x182 stays the same and only the format differs, so one edit gives a
             // removal and an addition. The 29-bit identifier is printed with eight digits, and
             // both lines name image byte 2 because the map file is unchanged.
             writeFile(p / "Receive_Frame.xml",
                       received({Received1, replaced(Received2, "2.0A (11 bits)", "2.0B (29 bits)")}));
         },
         1,
         {"  removed: received 0x182 (11-bit) \"Temp\", row 2: Dimension 1, TimeOut 1000; image bytes 2",
          "  added: received 0x00000182 (29-bit) \"Temp\", row 2: Dimension 1, TimeOut 1000; image bytes 2"}},
        {"mapping changed",
         [](const fs::path& p) {
             // Moving the second byte from 1 to 7 gives one mapping line but two owner lines,
             // since output byte 1 loses its owner and output byte 7 gains one. Byte 1 of the
             // frame stays at output byte 0 and is not expected in the output.
             writeFile(p / "Send_Info.xml", byteMap("Send_Frames_Info", {R"x(<row B1="0" B2="7"/>)x"}));
         },
         1,
         {"Mapping:", "  sent 0x201 (11-bit) \"Cmd\" byte 2: output byte 1 → 7",
          "Image bytes whose owners change:", "  output byte 1: COB ID 0x201, Cmd, byte 2 (row 1) → free",
          "  output byte 7: free → COB ID 0x201, Cmd, byte 2 (row 1)"}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps files written by one edit out of the next comparison, and
        // lets the check for a bin folder speak for this case alone.
        const TempFolder folder;
        const fs::path before = folder.path() / "before";
        const fs::path after = folder.path() / "after";
        writeBase(before);
        writeBase(after);
        if (c.edit)
            c.edit(after);
        const auto run = runCli({"diff", before.string(), after.string()});
        // The checks in this loop are EXPECTs, so one failing case does not hide the results of
        // those after it.
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(hasLine(run.out, "From " + before.string() + " (project) to " + after.string() + " (project)"))
            << run.out;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(hasLine(run.out, line)) << line << "\nin:\n" << run.out;
        // Unlike the lines above, this is a search for a part of the text. "moved" is also found
        // within "removed", so the case that uses it rules out both kinds of line.
        if (c.absent) {
            EXPECT_EQ(run.out.find(c.absent), std::string::npos) << run.out;
        }
        // Comparing never writes: no images appear in either project.
        EXPECT_FALSE(fs::exists(before / "bin"));
        EXPECT_FALSE(fs::exists(after / "bin"));
    }
}

// Two image folders, one holding the images itself, the other in its bin
// folder: the records are matched as frames are, named as dump names them.
TEST_F(DiffCli, ImageFoldersAreComparedRecordByRecord)
{
    const fs::path before = version("before");
    // Two differences at once: the rows are swapped together with their map rows, and 0x181 gets a
    // shorter timeout. The first is order only; the second makes the expected exit code 1.
    const fs::path after = version("after", [](const fs::path& p) {
        writeFile(p / "Receive_Frame.xml",
                  received({Received2, replaced(Received1, "TimeOut=\"1000\"", "TimeOut=\"500\"")}));
        writeFile(p / "Receive_Info.xml", byteMap("Receive_Frames_Info", {Map2, Map1}));
    });
    // Compiling leaves the images in the project's bin folder, which the copies below need, so a
    // failure here ends the test.
    ASSERT_EQ(runCli({"compile", before.string()}).status, 0);
    ASSERT_EQ(runCli({"compile", after.string()}).status, 0);
    const fs::path images = m_folder.path() / "images";
    // The target does not exist yet, so the copy creates it and puts the image files directly
    // inside. This is the folder that holds the images itself.
    fs::copy(before / "bin", images);
    const fs::path device = m_folder.path() / "device";
    // fs::copy creates the last folder of the target path but not its parents, so this one has to
    // exist before bin is copied into it.
    fs::create_directories(device);
    fs::copy(after / "bin", device / "bin");

    auto run = runCli({"diff", images.string(), device.string()});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(hasLine(run.out, "From " + images.string() + " (images) to " + device.string() + " (images)"));
    // The expected names carry no mnemonic, unlike those for projects, where the same frame is
    // 0x182 (11-bit) "Temp".
    EXPECT_TRUE(hasLine(run.out, "  moved: received 0x182 (11-bit), row 2 → 1 (order only)")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  changed: received 0x181 (11-bit), row 2: timeout 1000 → 500")) << run.out;
    EXPECT_EQ(run.out.find("Settings"), std::string::npos) << run.out;

    // The images of a project against the project itself: nothing differs.
    run = runCli({"diff", (after / "bin").string(), after.string()});
    // An image folder can be compared with a project. These images were compiled from that very
    // project, so exit code 0 also shows that both sides are read to the same records.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(hasLine(run.out, "No differences; nothing changes on the device.")) << run.out;
}

// --images compiles both projects into a folder of its own and names the
// record and field where the images differ; order alone still exits 0.
TEST_F(DiffCli, ImagesAreCompiledAsideAndComparedByteByByte)
{
    const fs::path before = version("before");
    // A pure change of order is the interesting input here: the bytes of the images differ
    // although the device behaves the same.
    const fs::path after = version("after", [](const fs::path& p) {
        writeFile(p / "Receive_Frame.xml", received({Received2, Received1}));
        writeFile(p / "Receive_Info.xml", byteMap("Receive_Frames_Info", {Map2, Map1}));
    });
    // TMPDIR points to an empty folder of the test's own, so anything the command leaves behind
    // can be seen at the end. Going through the shell sets the variable for this one command.
    const fs::path temporary = m_folder.path() / "tmp";
    fs::create_directories(temporary);
    const auto run = runShell("TMPDIR=" + shellQuoted(temporary.string()) + " CLI diff --images " +
                                  shellQuoted(before.string()) + " " + shellQuoted(after.string()),
                              m_folder.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(hasLine(run.out, "Compiled images, byte by byte:")) << run.out;
    // Record 0 holds 0x181 with dimension 2 before the swap and 0x182 with dimension 1 after it,
    // so both its identifier and its dimension differ.
    EXPECT_TRUE(hasLine(run.out, "  bank2.bin 0x000 record #0 id: 0x181 (11-bit) → 0x182 (11-bit)")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  bank2.bin 0x00E record #0 dimension: 2 → 1")) << run.out;
    EXPECT_FALSE(fs::exists(before / "bin"));
    EXPECT_FALSE(fs::exists(after / "bin"));
    EXPECT_TRUE(fs::is_empty(temporary)) << "the compiled images are left behind";

    // The same folder on both sides gives equal images, which covers the line printed when there
    // is no byte to name.
    const auto same = runCli({"diff", "--images", before.string(), before.string()});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_TRUE(hasLine(same.out, "  bank1.bin and bank2.bin are the same")) << same.out;
}

TEST_F(DiffCli, JsonForScripts)
{
    const fs::path before = version("before");
    const fs::path after = version("after", [](const fs::path& p) {
        writeFile(p / "pargen.xml", pargen("6"));
        writeFile(p / "Send_Info.xml", byteMap("Send_Frames_Info", {R"x(<row B1="0" B2="7"/>)x"}));
    });
    const auto run = runCli({"diff", "--json", before.string(), after.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    // Compared as exact text, so the order of the keys and the spacing count. It stops after the
    // first entry of parameter_block without closing the list, which leaves later entries open.
    const std::string head = "{\"before\": {\"folder\": \"" + before.string() +
                             "\", \"kind\": \"project\"}, \"after\": {\"folder\": \"" + after.string() +
                             "\", \"kind\": \"project\"}, \"device_changes\": true, \"settings\": [{\"element\": "
                             "\"Eth_IP4\", \"old\": \"5\", \"new\": \"6\"}], \"parameter_block\": [{\"offset\": "
                             "\"0x028\", \"name\": \"IpAddress\", \"old\": \"192.168.0.5\", \"new\": \"192.168.0.6\"}";
    // substr() cuts at the end of a shorter output instead of throwing, so a truncated answer
    // fails as a plain mismatch.
    EXPECT_EQ(run.out.substr(0, head.size()), head) << run.out;
    // The closing bracket is part of the text, so this must be the sole mapping entry. Data bytes
    // count from 1 and image bytes from 0: B2 is byte 2, going from image byte 1 to 7.
    EXPECT_NE(run.out.find("\"mapping\": [{\"side\": \"sent\", \"id\": \"0x201\", \"format\": \"11-bit\", \"byte\": 2, "
                           "\"old\": 1, \"new\": 7}]"),
              std::string::npos)
        << run.out;
    // Owners are lists, and a free byte has an empty one.
    EXPECT_NE(run.out.find("{\"image\": \"output\", \"byte\": 1, \"old\": [{\"side\": \"sent\", \"id\": \"0x201\", "
                           "\"mnemonic\": \"Cmd\", \"row\": 1, \"byte\": 2}], \"new\": []}"),
              std::string::npos)
        << run.out;
    // Without --images the key is still there, with null as its value, and the object ends with a
    // newline.
    EXPECT_NE(run.out.find("\"images\": null}\n"), std::string::npos) << run.out;

    // It parses, whatever the folder names hold.
    const auto parsed = runShell("CLI diff --json " + shellQuoted(before.string()) + " " + shellQuoted(after.string()) +
                                     " | python3 -m json.tool >/dev/null",
                                 m_folder.path());
    // The status of a pipe is that of its last command, so this is the verdict of json.tool and
    // not the 1 that diff returns for these projects.
    EXPECT_EQ(parsed.status, 0) << parsed.err;
}

// Exit code 2 keeps a failed comparison apart from 1, which means that the device changes.
TEST_F(DiffCli, ErrorsExitTwo)
{
    const fs::path project = version("project");
    // The folder exists and is not empty, so this differs from the missing folder below: it is
    // turned down for what it holds.
    const fs::path neither = m_folder.path() / "neither";
    fs::create_directories(neither);
    writeFile(neither / "notes.txt", "not a project");
    const fs::path half = m_folder.path() / "half";
    fs::create_directories(half / "bin");
    // A bank1.bin without its bank2.bin is an incomplete pair of images.
    writeFile(half / "bin" / "bank1.bin", std::string(2048, '\0'));
    // "x" is not a number, so the row has no usable identifier and the project cannot be compiled.
    const fs::path broken = version("broken", [](const fs::path& p) {
        writeFile(p / "Receive_Frame.xml", received({replaced(Received1, "\"0x181\"", "\"x\"")}));
    });

    const struct
    {
        const char* name;
        std::vector<std::string> args;
        // An empty message means that the case asks for some text on stderr without fixing its
        // wording.
        std::string message; // a line of stderr
    } cases[] = {
        {"neither",
         {"diff", project.string(), neither.string()},
         "velmira-cli: " + neither.string() +
             " is neither a project (it holds none of pargen.xml, Receive_Frame.xml, Receive_Info.xml, "
             "Send_Frame.xml, Send_Info.xml) nor an image folder (it holds no bank1.bin or bank2.bin, nor does a bin "
             "folder in it)"},
        {"missing", {"diff", (m_folder.path() / "nowhere").string(), project.string()}, ""},
        {"one image", {"diff", half.string(), project.string()}, ""},
        {"does not compile", {"diff", project.string(), broken.string()}, ""},
        {"one folder", {"diff", project.string()}, "Usage: velmira-cli diff [--images] [--json] A B"},
        {"unknown option", {"diff", "--all", project.string(), project.string()}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runCli(c.args);
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
        if (!c.message.empty()) {
            EXPECT_TRUE(hasLine(run.err, c.message)) << run.err;
        }
    }
    // These two messages are checked in part, since the table can compare whole lines only.
    EXPECT_NE(runCli({"diff", half.string(), project.string()}).err.find("holds bank1.bin but no bank2.bin"),
              std::string::npos);
    EXPECT_NE(runCli({"diff", project.string(), broken.string()}).err.find("Receive_Frame.xml"), std::string::npos);
}

} // namespace
