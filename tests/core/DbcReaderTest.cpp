/*
 * Feeds sample DBC files to readDbc and checks the messages, nodes and warnings it gives back, or
 * the text of its error. Most samples run through one table that pairs a file name with the rows
 * expected from it. The rest check senders and receivers, input cut at each length, and agreement
 * with canmatrix, whose output is read through a pipe and compared as text. The caller loads the
 * bytes, and the name passed beside them serves to label errors.
 */
#include "core/exchange/DbcReader.h"

#include "CoreTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace velmira {
namespace {

// The macro has to expand to a string literal, because it is joined to "/dbc" at compile time.
const std::string DbcCases = VELMIRA_TEST_DATA "/dbc";

// One expected message. The identifier alone does not tell frames apart: twins.dbc holds 0x100
// twice, once standard with 4 bytes and once extended with 6, so the extended flag is kept beside
// it and not folded into id.
struct Expected
{
    std::uint32_t id;
    bool extended;
    int dlc;
    std::string name;
    std::uint32_t cycleTimeMs;
};

// One sample file with its outcome. When error is set, the messages and warnings of the case are
// not compared, so they stay empty there.
struct DbcCase
{
    const char* file;
    std::vector<Expected> messages;
    std::vector<std::string> warnings; // a text each warning holds, in order
    std::string error;                 // a text the error holds; empty when the file reads
};

TEST(DbcReader, readsOneEdgePerFile)
{
    // Names are expected in UTF-8 whatever the encoding of the file. Their literals are split
    // before the "e" because a hex escape takes in all hex digits that follow: "\x9Fe" would be
    // read as one value too large for a char.
    const std::vector<DbcCase> cases = {
        {"extended-flag.dbc", {{0x0CF004FE, true, 8, "EEC1", 0}, {0x181, false, 2, "Speed", 0}}, {}, {}},
        {"twins.dbc", {{0x100, false, 4, "StdFrame", 0}, {0x100, true, 6, "ExtFrame", 0}}, {}, {}},
        {"inherited-cycle.dbc", {{16, false, 8, "Fast", 20}, {17, false, 8, "Default", 250}}, {}, {}},
        {"vframeformat.dbc",
         {{1200, true, 8, "ByIndex", 0}, {1300, true, 8, "ByText", 0}, {1400, false, 8, "Standard", 0}},
         {"line 8: message FdFrame is a CAN FD frame"},
         {}},
        {"multiline-comment.dbc", {{100, false, 1, "First", 0}, {101, false, 2, "Second", 0}}, {}, {}},
        {"long-names.dbc", {{512, false, 3, "Transmission_Output_Shaft_Speed_Message_Long", 0}}, {}, {}},
        {"cp1252.dbc",
         {{300, false, 2,
           "Gr\xC3\xBC\xC3\x9F"
           "e_\xE2\x82\xAC",
           0}},
         {},
         {}},
        {"dlc-out-of-range.dbc",
         {{11, false, 8, "Good", 0}},
         {"line 3: message Empty has 0 data bytes", "line 5: message Fd has 12 data bytes"},
         {}},
        {"std-id-too-large.dbc", {}, {}, "std-id-too-large.dbc: line 5: message TooLarge: standard identifier 2048"},
        {"no-nodes.dbc", {{1, false, 1, "One", 0}}, {}, {}},
        {"cr-line-ends.dbc", {{100, false, 1, "First", 0}, {101, false, 2, "Second", 50}}, {}, {}},
        {"utf16le.dbc",
         {{300, false, 2,
           "Gr\xC3\xBC\xC3\x9F"
           "e",
           20},
          {301, false, 1, "Clef_\xF0\x9D\x84\x9E", 0}},
         {},
         {}},
        {"utf16be.dbc",
         {{300, false, 2,
           "Gr\xC3\xBC\xC3\x9F"
           "e",
           20},
          {301, false, 1, "Clef_\xF0\x9D\x84\x9E", 0}},
         {},
         {}},
        // An unbalanced quote in a comment would swallow the later messages and their cycle times.
        {"unbalanced-quote.dbc",
         {},
         {},
         "unbalanced-quote.dbc: line 4: the quoted text that starts here is not closed before the BO_ statement on "
         "line 5"},
        {"unclosed-quote.dbc", {}, {}, "unclosed-quote.dbc: line 4: the quoted text that starts here is never closed"},
    };
    for (const DbcCase& c : cases) {
        // The short name goes in as the label, so the expected error texts can start with it and
        // do not depend on where the test data lies.
        auto read = readDbc(test::readFile(DbcCases + "/" + c.file), c.file);
        if (!c.error.empty()) {
            ASSERT_FALSE(read) << c.file;
            EXPECT_NE(read.error().message().find(c.error), std::string::npos)
                << c.file << ": " << read.error().message();
            continue;
        }
        ASSERT_TRUE(read) << c.file << ": " << read.error().message();
        // The sizes must match before the loop indexes both lists. A failed ASSERT leaves the
        // whole test, so the files further down the table are then not read.
        ASSERT_EQ(read->messages.size(), c.messages.size()) << c.file;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const DbcMessage& got = read->messages[i];
            const Expected& want = c.messages[i];
            EXPECT_EQ(got.id, want.id) << c.file << " #" << i;
            EXPECT_EQ(got.extended, want.extended) << c.file << " #" << i;
            EXPECT_EQ(got.dlc, want.dlc) << c.file << " #" << i;
            EXPECT_EQ(got.name, want.name) << c.file << " #" << i;
            EXPECT_EQ(got.cycleTimeMs, want.cycleTimeMs) << c.file << " #" << i;
        }
        // Warnings are matched by position and by a part of their text, so both their number and
        // their order count.
        ASSERT_EQ(read->warnings.size(), c.warnings.size()) << c.file;
        for (std::size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_NE(read->warnings[i].find(c.warnings[i]), std::string::npos) << c.file << ": " << read->warnings[i];
    }
}

TEST(DbcReader, tellsSendersAndReceivers)
{
    auto read = readDbc(test::readFile(DbcCases + "/nodes.dbc"), "nodes.dbc");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->nodes, (std::vector<std::string>{"Engine", "Brake", "Dash"}));
    ASSERT_EQ(read->messages.size(), 4u);
    EXPECT_EQ(read->messages[0].transmitters, std::vector<std::string>{"Engine"});
    // The receivers come as Dash, Brake although the node list has Brake before Dash, so a reader
    // that sorted them by node order would fail here.
    EXPECT_EQ(read->messages[0].receivers, (std::vector<std::string>{"Dash", "Brake"}));
    EXPECT_EQ(read->messages[3].transmitters, (std::vector<std::string>{"Engine", "Brake"}));
    EXPECT_TRUE(read->messages[3].receivers.empty());

    auto bare = readDbc(test::readFile(DbcCases + "/no-nodes.dbc"), "no-nodes.dbc");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->nodes.empty());
    EXPECT_TRUE(bare->messages[0].transmitters.empty());
}

// Cut short anywhere, a file still reads or fails with a message; it never hangs or crashes.
TEST(DbcReader, survivesTruncation)
{
    const std::string text =
        test::readFile(DbcCases + "/vframeformat.dbc") + test::readFile(DbcCases + "/multiline-comment.dbc");
    // Every cut gives its rows, or an error that says what is wrong and where.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        // The view has no terminating null at the cut: the bytes after it are still in memory, so
        // the reader has to stop at the view's length.
        const auto read = readDbc(std::string_view(text).substr(0, length), "cut.dbc");
        if (read)
            continue;
        EXPECT_FALSE(read.error().text.empty()) << "cut at " << length;
        EXPECT_EQ(read.error().file, "cut.dbc") << "cut at " << length;
        EXPECT_GT(read.error().line, 0u) << "cut at " << length << ": " << read.error().message();
    }
}

// An independent reader (Debian's python3-canmatrix, a test tool only) must
// see the same messages, less those the converter cannot carry.
TEST(DbcReader, agreesWithAnIndependentReader)
{
    // A zero status needs both the interpreter and the module, so a machine without Python skips
    // the test as well.
    if (std::system("/usr/bin/python3 -c 'import canmatrix' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-canmatrix is not installed";
    for (const char* file : {"vehicle.dbc", "extended-flag.dbc", "twins.dbc", "inherited-cycle.dbc", "long-names.dbc",
                             "nodes.dbc", "multiline-comment.dbc"}) {
        const std::string path = DbcCases + "/" + file;
        const std::string command = "/usr/bin/python3 " VELMIRA_TEST_TOOLS "/dbc_frames.py '" + path + "' 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string expected;
        char buffer[512];
        // fgets keeps the newline, so a line can be appended to the expected text unchanged and
        // still match the "\n" written for the reader's own rows.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::istringstream line(buffer);
            std::string id, format, name;
            int dlc = 0;
            // The fields are parsed just to decide whether the line counts. If the length cannot
            // be read, dlc is 0 and the line is left out.
            line >> id >> format >> dlc >> name;
            if (name != "VECTOR__INDEPENDENT_SIG_MSG" && dlc >= 1 && dlc <= 8)
                expected += buffer;
        }
        // The exit status is checked before the comparison, since a script that failed midway
        // would otherwise look like a file with fewer messages.
        ASSERT_EQ(::pclose(pipe), 0) << file;

        auto read = readDbc(test::readFile(path), file);
        ASSERT_TRUE(read) << file << ": " << read.error().message();
        std::string got;
        for (const DbcMessage& message : read->messages) {
            char text[256];
            // This has to match the script's line format exactly. Identifier 0x0CF004FE, extended,
            // 8 bytes, named EEC1 and without a cycle time gives "CF004FE ext 8 EEC1 0", with no
            // leading zero.
            std::snprintf(text, sizeof text, "%X %s %d %s %u\n", message.id, message.extended ? "ext" : "std",
                          message.dlc, message.name.c_str(), message.cycleTimeMs);
            got += text;
        }
        EXPECT_EQ(got, expected) << file;
    }
}

} // namespace
} // namespace velmira
