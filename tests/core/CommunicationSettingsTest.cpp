/*
 * Pins the rules for the pargen.xml settings at three levels: validating values in memory, reading
 * and writing the XML, and the project check that reports on a folder. The rule tables start from
 * default settings and state just what differs, so a field that changes unexpectedly shows up too.
 * Tests that need a disk share a fixture with a temporary folder, put a file there, call the load,
 * save or check function and, where it matters, compare the bytes left behind. Reading keeps texts
 * as they stand, even invalid ones; judging them is left to validation.
 */
#include "core/documents/CommunicationSettings.h"

#include "StorageFaults.h"
#include "core/base/AtomicFile.h"
#include "core/documents/ProjectCheck.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace velmira {
namespace {

namespace fs = std::filesystem;

// The framework builds a new fixture object per test, so each one starts with an empty folder and
// no pargen.xml until it writes or saves one.
class CommunicationSettingsFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a string literal.
        char pattern[] = "/tmp/velmira-pargen-XXXXXX";
        m_folder = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        // The fault is set through a free function and not held by the fixture, so it is cleared
        // here before another test in the same process saves a file.
        setWriteFaultAfterBytes(std::nullopt);
        fs::remove_all(m_folder);
    }

    std::string path() const { return (m_folder / "pargen.xml").string(); }

    void write(std::string_view bytes) const
    {
        // The stream is closed when the function returns, so the bytes are in the file before the
        // code under test opens it.
        std::ofstream out(path(), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string read() const
    {
        // A file that cannot be opened yields an empty string, so read() alone does not tell a
        // missing file from an empty one.
        std::ifstream in(path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_folder;
};

// Parses a document with the given elements under a Par_Gen root.
CommunicationSettings readElements(std::string_view elements)
{
    auto document = parseDocument("<Par_Gen>" + std::string(elements) + "</Par_Gen>", "pargen.xml");
    // ASSERT_TRUE cannot be used in a function that returns a value. The expectation records the
    // failure, and the next line falls back to defaults so that a failed parse is never
    // dereferenced.
    EXPECT_TRUE(document) << document.error().message();
    return document ? readCommunicationSettings(documentRoot(**document)) : CommunicationSettings{};
}

TEST(CommunicationSettingsRules, ChecksRunInOrderAndReportTheFirstFailure)
{
    struct Case
    {
        const char* name;
        std::function<void(CommunicationSettings&)> edit;
        std::optional<std::string> message;
    };
    // Numbers are compared by value, not by spelling: "$2710" is 2 * 4096 + 7 * 256 + 16 = 10000,
    // so it hits the same forbidden port as "10000". A message of nullopt means that validation
    // must succeed.
    const Case cases[] = {
        {"defaults pass", [](CommunicationSettings&) {}, std::nullopt},
        {"IP1 before SM1",
         [](CommunicationSettings& s) {
             // Both octets are out of range, but just the IP1 message is expected: validation
             // stops at the first failure, and the address comes before the mask.
             s.address1 = "256";
             s.mask1 = "300";
         },
         "Error!! EtherNet/IP IP1 must be between 0 and 255. "},
        {"IP4 not a number", [](CommunicationSettings& s) { s.address4 = "1.5"; },
         "Error!! EtherNet/IP IP4 must be between 0 and 255. "},
        {"SM3 negative", [](CommunicationSettings& s) { s.mask3 = "-1"; },
         "Error!! EtherNet/IP SubNet Mask 3 must be between 0 and 255. "},
        {"empty gateway octet while the gateway is not in use",
         [](CommunicationSettings& s) {
             // Switching the gateway off does not exempt its octets, unlike the poll byte, which
             // is ignored while polls are off.
             s.gatewayEnabled = false;
             s.gateway3 = "";
         },
         "Error!! EtherNet/IP Gateway 3 must be between 0 and 255. "},
        {"octet bounds are inclusive",
         [](CommunicationSettings& s) {
             s.address1 = "0";
             s.gateway4 = "255";
         },
         std::nullopt},
        {"trailing blank is not a number", [](CommunicationSettings& s) { s.gateway4 = "1 "; },
         "Error!! EtherNet/IP Gateway 4 must be between 0 and 255. "},
        {"leading blanks and hex are numbers",
         [](CommunicationSettings& s) {
             s.address2 = "  168";
             s.inputSize = "0x10";
         },
         std::nullopt},
        {"port above 65535", [](CommunicationSettings& s) { s.port = "65536"; },
         "Error!! EtherNet/IP Port must be between 0 and 65535. "},
        {"empty port", [](CommunicationSettings& s) { s.port = ""; },
         "Error!! EtherNet/IP Port must be between 0 and 65535. "},
        {"port 10000", [](CommunicationSettings& s) { s.port = "10000"; },
         "Error!! EtherNet/IP Port must be different to 10000. "},
        {"port 10000 written in hex", [](CommunicationSettings& s) { s.port = "$2710"; },
         "Error!! EtherNet/IP Port must be different to 10000. "},
        {"input size 501", [](CommunicationSettings& s) { s.inputSize = "501"; },
         "Error!! EtherNet/IP Number Byte Input must be between 0 and 500. "},
        {"output size empty", [](CommunicationSettings& s) { s.outputSize = ""; },
         "Error!! EtherNet/IP Number Byte Output must be between 0 and 500. "},
        {"failing output size is reported by its own check",
         [](CommunicationSettings& s) {
             // Taken as a bound, 600 would allow poll bytes up to 599 and let 550 through. The
             // size check has to run first and report the bad size itself.
             s.outputSize = "600";
             s.pollEnabled = true;
             s.pollByte = "550";
         },
         "Error!! EtherNet/IP Number Byte Output must be between 0 and 500. "},
        {"poll byte 0 of 20",
         [](CommunicationSettings& s) {
             // The poll byte is a zero-based position in the output bytes. With the default output
             // size of 20 the last valid position is 19, and 20 is already outside.
             s.pollEnabled = true;
             s.pollByte = "0";
         },
         std::nullopt},
        {"poll byte 19 of 20",
         [](CommunicationSettings& s) {
             s.pollEnabled = true;
             s.pollByte = "19";
         },
         std::nullopt},
        {"poll byte 20 of 20",
         [](CommunicationSettings& s) {
             s.pollEnabled = true;
             s.pollByte = "20";
         },
         "Error!! En. CAN Polls must be between 0 and 19"},
        {"poll byte negative",
         [](CommunicationSettings& s) {
             s.pollEnabled = true;
             s.pollByte = "-1";
         },
         "Error!! En. CAN Polls must be between 0 and 19"},
        {"poll byte with no output bytes",
         [](CommunicationSettings& s) {
             // The upper bound is simply the size minus one, with no special case for zero: 0 - 1
             // gives -1, so even position 0 is refused and the message shows the empty range.
             s.outputSize = "0";
             s.pollEnabled = true;
             s.pollByte = "0";
         },
         "Error!! En. CAN Polls must be between 0 and -1"},
        {"poll byte bounded by the output size written in hex",
         [](CommunicationSettings& s) {
             s.outputSize = "0x8";
             s.pollEnabled = true;
             s.pollByte = "8";
         },
         "Error!! En. CAN Polls must be between 0 and 7"},
        {"poll byte unchecked while polls are off",
         [](CommunicationSettings& s) {
             s.pollEnabled = false;
             s.pollByte = "abc";
         },
         std::nullopt},
        {"no bit rate chosen is not checked", [](CommunicationSettings& s) { s.bitRateIndex = NoBitRate; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        CommunicationSettings settings;
        c.edit(settings);
        EXPECT_EQ(failureMessage(validateCommunicationSettings(settings)), c.message) << c.name;
    }
}

TEST(CommunicationSettingsRules, ReadsEachElementOnItsOwn)
{
    struct Case
    {
        const char* name;
        const char* elements;
        std::function<void(CommunicationSettings&)> expected; // applied to the defaults
    };
    // Can_Baud has two different fallbacks. A number outside the positions 0 to 9, such as 10, 12
    // or -1, gives NoBitRate, while a text that is no number, such as "abc" or an empty one, keeps
    // the default position 9. The flags are compared as text, so "1 " with a blank leaves them
    // off.
    const Case cases[] = {
        {"empty root gives the defaults", "", [](CommunicationSettings&) {}},
        {"texts taken unchanged, even when not numbers", "<Eth_IP1> 10</Eth_IP1><Eth_PORT>abc</Eth_PORT>",
         [](CommunicationSettings& s) {
             s.address1 = " 10";
             s.port = "abc";
         }},
        {"flag ticked only for exactly 1",
         "<Eth_EN_GAT>1</Eth_EN_GAT><EtherNetIP_En_CAN_Polls>1</EtherNetIP_En_CAN_Polls>",
         [](CommunicationSettings& s) {
             s.gatewayEnabled = true;
             s.pollEnabled = true;
         }},
        {"flag true is cleared", "<Eth_EN_GAT>true</Eth_EN_GAT>", [](CommunicationSettings&) {}},
        {"flag 1 with a blank is cleared", "<Eth_EN_GAT>1 </Eth_EN_GAT>", [](CommunicationSettings&) {}},
        {"flag empty is cleared", "<EtherNetIP_En_CAN_Polls/>", [](CommunicationSettings&) {}},
        {"missing poll byte keeps 0", "<Eth_IP1>1</Eth_IP1>", [](CommunicationSettings& s) { s.address1 = "1"; }},
        {"empty poll byte reads empty", "<EtherNetIP_CAN_Polls/>", [](CommunicationSettings& s) { s.pollByte = ""; }},
        {"bit rate position", "<Can_Baud>6</Can_Baud>", [](CommunicationSettings& s) { s.bitRateIndex = 6; }},
        {"bit rate position in hex", "<Can_Baud>0x3</Can_Baud>", [](CommunicationSettings& s) { s.bitRateIndex = 3; }},
        {"bit rate position 0", "<Can_Baud>0</Can_Baud>", [](CommunicationSettings& s) { s.bitRateIndex = 0; }},
        {"bit rate 12 chooses nothing", "<Can_Baud>12</Can_Baud>",
         [](CommunicationSettings& s) { s.bitRateIndex = NoBitRate; }},
        {"bit rate 10 chooses nothing", "<Can_Baud>10</Can_Baud>",
         [](CommunicationSettings& s) { s.bitRateIndex = NoBitRate; }},
        {"bit rate -1 chooses nothing", "<Can_Baud>-1</Can_Baud>",
         [](CommunicationSettings& s) { s.bitRateIndex = NoBitRate; }},
        {"bit rate abc gives 1000K", "<Can_Baud>abc</Can_Baud>", [](CommunicationSettings&) {}},
        {"bit rate empty gives 1000K", "<Can_Baud/>", [](CommunicationSettings&) {}},
        {"element holding elements gives the default", "<Eth_IP3><x>7</x></Eth_IP3><Eth_IP4>9</Eth_IP4>",
         [](CommunicationSettings& s) { s.address4 = "9"; }},
        {"first element with the name wins", "<Eth_SM4>128</Eth_SM4><Eth_SM4>7</Eth_SM4>",
         [](CommunicationSettings& s) { s.mask4 = "128"; }},
        {"other order and extra elements",
         "<Extra>1</Extra><Can_Baud>2</Can_Baud><Eth_NumByte_OUT>8</Eth_NumByte_OUT><eth_ip1>9</eth_ip1>"
         "<Eth_NumByte_IN>16</Eth_NumByte_IN>",
         [](CommunicationSettings& s) {
             // Order and unknown elements do not matter, but letter case does: eth_ip1 is not
             // Eth_IP1, so address1 keeps its default instead of becoming 9.
             s.bitRateIndex = 2;
             s.outputSize = "8";
             s.inputSize = "16";
         }},
    };
    for (const Case& c : cases) {
        // The whole object is compared, so a case also proves that the fields it does not mention
        // kept their defaults.
        CommunicationSettings expected;
        c.expected(expected);
        EXPECT_EQ(readElements(c.elements), expected) << c.name;
    }
}

TEST_F(CommunicationSettingsFolder, MissingFileGivesTheDefaults)
{
    // A missing file is a normal start and succeeds, whereas a file that exists but cannot be
    // parsed is an error.
    auto settings = loadCommunicationSettings(path());
    ASSERT_TRUE(settings) << settings.error().message();
    EXPECT_EQ(*settings, CommunicationSettings{});
}

TEST_F(CommunicationSettingsFolder, DefaultsAreWrittenAsAllNineteenElementsInOrder)
{
    ASSERT_TRUE(saveCommunicationSettings(path(), CommunicationSettings{}));
    // The file is examined through the plain XML loader, because a wrong element name shared by
    // the settings reader and writer would cancel out in a round trip.
    auto document = loadDocument(path());
    ASSERT_TRUE(document) << document.error().message();
    const XmlElement root = documentRoot(**document);
    EXPECT_EQ(root.name(), "Par_Gen");

    // Values are written even when they equal the defaults or are switched off, such as the
    // gateway octets beside Eth_EN_GAT 0. Can_Baud holds the position 9 in the list of rates, not
    // a rate.
    const std::pair<const char*, const char*> expected[] = {
        {"Eth_IP1", "192"},
        {"Eth_IP2", "168"},
        {"Eth_IP3", "0"},
        {"Eth_IP4", "5"},
        {"Eth_SM1", "255"},
        {"Eth_SM2", "255"},
        {"Eth_SM3", "255"},
        {"Eth_SM4", "0"},
        {"Eth_GAT1", "192"},
        {"Eth_GAT2", "168"},
        {"Eth_GAT3", "0"},
        {"Eth_GAT4", "1"},
        {"Eth_EN_GAT", "0"},
        {"Eth_PORT", "44818"},
        {"Eth_NumByte_IN", "20"},
        {"Eth_NumByte_OUT", "20"},
        {"EtherNetIP_En_CAN_Polls", "0"},
        {"EtherNetIP_CAN_Polls", "0"},
        {"Can_Baud", "9"},
    };
    const auto elements = childElements(root);
    // The count must match before the loop, which uses one index for both lists.
    ASSERT_EQ(elements.size(), std::size(expected));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].name(), expected[i].first) << "element " << i + 1;
        EXPECT_EQ(elements[i].text(), expected[i].second) << expected[i].first;
    }
}

TEST_F(CommunicationSettingsFolder, WhatIsWrittenReadsBackUnchanged)
{
    CommunicationSettings settings;
    settings.address1 = " 10";
    settings.address2 = "0x10";
    settings.address3 = "";
    // Text made of blanks alone has to survive as well, so neither writing nor parsing may drop or
    // trim whitespace.
    settings.mask1 = "  ";
    // These characters have a meaning in XML and come back unchanged only if the writer escapes
    // them.
    settings.gateway2 = "a<b&c>\"d'";
    settings.gatewayEnabled = true;
    settings.outputSize = "8";
    settings.pollEnabled = true;
    settings.pollByte = "\tx";
    settings.bitRateIndex = NoBitRate;
    ASSERT_TRUE(saveCommunicationSettings(path(), settings));
    // NoBitRate is stored as -1, which the reader turns back into NoBitRate because it lies
    // outside the valid positions.
    EXPECT_NE(read().find("<Can_Baud>-1</Can_Baud>"), std::string::npos) << read();

    auto loaded = loadCommunicationSettings(path());
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(*loaded, settings);
}

TEST_F(CommunicationSettingsFolder, MalformedFileIsAnErrorNamingTheFile)
{
    const std::string broken = "<Par_Gen><Eth_IP1>192</Eth_IP2></Par_Gen>";
    write(broken);
    auto settings = loadCommunicationSettings(path());
    ASSERT_FALSE(settings);
    // The message starts with the bare file name, although the full path was passed in.
    EXPECT_TRUE(settings.error().message().starts_with("pargen.xml: ")) << settings.error().message();
    // A failed load must not replace the broken file with defaults, since its content would then
    // be lost.
    EXPECT_EQ(read(), broken);
}

TEST_F(CommunicationSettingsFolder, FailedSaveKeepsTheOldFile)
{
    const std::string old = "<Par_Gen><Eth_IP1>1</Eth_IP1></Par_Gen>";
    write(old);
    CommunicationSettings settings;
    settings.address1 = "2";

    // Ten bytes are far fewer than the document needs, so the save breaks off in the middle of
    // writing and the old file has to survive that.
    setWriteFaultAfterBytes(10);
    auto saved = saveCommunicationSettings(path(), settings);
    // Without this reset the second save below could fail from the injected fault instead of from
    // the control character.
    setWriteFaultAfterBytes(std::nullopt);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message().find("pargen.xml"), std::string::npos) << saved.error().message();
    EXPECT_EQ(read(), old);

    // Character 1 is not allowed in XML 1.0, even escaped, unlike the tab in the round trip test.
    // The save must refuse it and leave the old file alone, or the next load would fail.
    settings.pollByte = std::string("1\x01", 2);
    saved = saveCommunicationSettings(path(), settings);
    ASSERT_FALSE(saved) << "a control character would make the file unreadable";
    EXPECT_EQ(saved.error().message(),
              "pargen.xml: EtherNetIP_CAN_Polls holds a control character, which the document cannot store");
    EXPECT_EQ(read(), old);
}

TEST_F(CommunicationSettingsFolder, ProjectCheckReportsTheDialogsVerdict)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> file; // nothing: no pargen.xml
        // An empty text means that the exact wording is not fixed; the loop then just requires
        // some message without the file name in front.
        std::string text;
        bool failed;
        bool warning;
        std::vector<std::string> shownOtherwise = {}; // the warnings that follow the verdict
    };
    // The well-formed cases that expect a single line give Can_Baud explicitly. Left out, it means
    // 250 kbit/s to the device and 1000 kbit/s to the dialog, which adds a warning line.
    const Case cases[] = {
        {"missing file warns", std::nullopt, "", false, true},
        {"defaults pass", "<Par_Gen><Can_Baud>9</Can_Baud></Par_Gen>", "ok", false, false},
        {"first failure", "<Par_Gen><Eth_IP2>256</Eth_IP2><Eth_PORT>10000</Eth_PORT><Can_Baud>9</Can_Baud></Par_Gen>",
         "Error!! EtherNet/IP IP2 must be between 0 and 255. ", true, false},
        {"poll byte",
         "<Par_Gen><EtherNetIP_En_CAN_Polls>1</EtherNetIP_En_CAN_Polls>"
         "<EtherNetIP_CAN_Polls>20</EtherNetIP_CAN_Polls><Can_Baud>9</Can_Baud></Par_Gen>",
         "Error!! En. CAN Polls must be between 0 and 19", true, false},
        {"malformed", "<Par_Gen>", "", true, false},
        // The compiler and the dialog read these differently: the device gets what the dialog does not show.
        {"read otherwise",
         "<Par_Gen><Eth_EN_GAT>true</Eth_EN_GAT><EtherNetIP_En_CAN_Polls>1</EtherNetIP_En_CAN_Polls></Par_Gen>",
         "ok",
         false,
         false,
         {"Eth_EN_GAT: the device gets the gateway, but Set Communication shows no gateway and saves that at its next "
          "OK",
          "EtherNetIP_En_CAN_Polls: the device gets no CAN polls, but Set Communication shows CAN polls from output "
          "byte 0 and saves that at its next OK",
          "Can_Baud: the device gets 250 kbit/s, but Set Communication shows 1000 kbit/s and saves that at its next "
          "OK"}},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so a file from the previous case must not stand in for a
        // missing one. Removing a file that does not exist is no error.
        fs::remove(path());
        if (c.file)
            write(*c.file);
        const auto lines = checkCommunicationSettings(m_folder.string());
        // The verdict comes first and the warnings follow in order. The count is asserted because
        // the lines are indexed below.
        ASSERT_EQ(lines.size(), 1u + c.shownOtherwise.size()) << c.name;
        for (std::size_t k = 0; k < c.shownOtherwise.size(); ++k) {
            EXPECT_TRUE(lines[k + 1].warning && !lines[k + 1].failed) << c.name;
            EXPECT_EQ(lines[k + 1].text, c.shownOtherwise[k]) << c.name;
        }
        EXPECT_EQ(lines[0].file, "pargen.xml") << c.name;
        EXPECT_EQ(lines[0].failed, c.failed) << c.name;
        EXPECT_EQ(lines[0].warning, c.warning) << c.name;
        // A warning alone does not fail the project, so a missing pargen.xml still passes.
        EXPECT_EQ(projectPassed(lines), !c.failed) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(lines[0].text, c.text) << c.name;
        } else {
            EXPECT_FALSE(lines[0].text.empty()) << c.name;
            // The file name has its own member, so the "pargen.xml: " that starts a load error
            // must not be repeated in the text.
            EXPECT_FALSE(lines[0].text.starts_with("pargen.xml")) << c.name << ": " << lines[0].text;
        }
        if (c.file) {
            EXPECT_EQ(read(), *c.file) << c.name << ": the check must not write";
        }
    }
}

} // namespace
} // namespace velmira
