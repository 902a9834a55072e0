/*
 * Exercises the parsing, loading and rendering of XML documents, and the atomic saving of files.
 * The parsing tests feed byte strings to `parseDocument`, reach the root through `documentRoot`
 * and look texts up by name, while the round-trip tests render a document first and parse what
 * came out. Tests that need a disk work inside their own `TempFolder`. Failing saves are provoked
 * with `setWriteFaultAfterBytes`, and a test that sets this fault clears it before its first
 * assertion, because a failed ASSERT returns at once and would skip the clearing.
 */
#include "core/documents/XmlDocument.h"

#include "CoreTestSupport.h"
#include "StorageFaults.h"
#include "core/base/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velmira {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::TempFolder;
using test::writeFile;

// One root holds the awkward shapes together: a name used twice, an element with no text, one that
// holds another element and one with blanks only. An element that is there but empty gives an
// empty string, which callers can tell from the `std::nullopt` of a missing one.
TEST(ValueDocument, ReadsValuesByNameWhateverTheirOrder)
{
    auto document = parseDocument("<?xml version=\"1.0\"?>\n<Par_Gen><Other>x</Other><B> 20</B><A>1</A>"
                                  "<A>2</A><Empty/><Nested><X>1</X></Nested><Blank>  </Blank></Par_Gen>",
                                  "pargen.xml");
    ASSERT_TRUE(document) << document.error().message();
    XmlElement root = documentRoot(**document);
    EXPECT_EQ(root.name(), "Par_Gen");
    // Of the two A elements, holding 1 and 2, the first in document order wins.
    EXPECT_EQ(valueText(root, "A"), "1");
    // Blanks belong to the value: the space before 20 comes back untrimmed, as do the two spaces
    // of Blank.
    EXPECT_EQ(valueText(root, "B"), " 20");
    EXPECT_EQ(valueText(root, "Empty"), "");
    EXPECT_EQ(valueText(root, "Blank"), "  ");
    // An element with a child element has no value of its own, so it answers like a name that is
    // absent.
    EXPECT_EQ(valueText(root, "Nested"), std::nullopt);
    EXPECT_EQ(valueText(root, "Missing"), std::nullopt);
    EXPECT_EQ(valueText(root, "a"), std::nullopt) << "names are case-sensitive";
}

TEST(ValueDocument, LoadsTheEncodingsAndLineEndsOfEarlierInstalls)
{
    const std::string body =
        "<Par_Gen>\r\n  <Eth_IP1>192</Eth_IP1>\r\n  <Mnemo>\xC3\xA9t\xC3\xA9</Mnemo>\r\n</Par_Gen>\r\n";
    std::u16string utf16 = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><Par_Gen><Eth_IP1>192</Eth_IP1>"
                           u"<Mnemo>\u00E9t\u00E9</Mnemo></Par_Gen>";
    std::string utf16Bytes;
    // Each code unit is written low byte first, as UTF-16 LE requires: U+FEFF becomes the bytes FF
    // FE, which is the byte order mark, and U+00E9 becomes E9 00.
    for (char16_t c : utf16) {
        utf16Bytes += static_cast<char>(c & 0xFF);
        utf16Bytes += static_cast<char>(c >> 8);
    }
    // The same two values appear in each variant, so one pair of expectations serves them all. In
    // the single-byte cases the é is the lone byte E9 and must still come out as the UTF-8 pair C3
    // A9.
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8 with CRLF", body},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + body},
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"UTF-16 LE with BOM", utf16Bytes},
        {"declared windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Par_Gen><Eth_IP1>192</Eth_IP1>"
                                  "<Mnemo>\xE9t\xE9</Mnemo></Par_Gen>"},
        {"declared ISO-8859-15", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n<Par_Gen><Eth_IP1>192</Eth_IP1>"
                                 "<Mnemo>\xE9t\xE9</Mnemo></Par_Gen>"},
        {"declared ISO-8859-1", "<?xml version='1.0' encoding='iso-8859-1'?><Par_Gen><Eth_IP1>192</Eth_IP1>"
                                "<Mnemo>\xE9t\xE9</Mnemo></Par_Gen>"},
    };
    for (const auto& [name, bytes] : cases) {
        auto document = parseDocument(bytes, "pargen.xml");
        ASSERT_TRUE(document) << name << ": " << document.error().message();
        XmlElement root = documentRoot(**document);
        EXPECT_EQ(valueText(root, "Eth_IP1"), "192") << name;
        EXPECT_EQ(valueText(root, "Mnemo"), "\xC3\xA9t\xC3\xA9") << name;
    }
}

// The é of the test above is E9 in windows-1252, ISO-8859-1 and ISO-8859-15 alike, so it cannot
// show that one encoding was taken for another. The euro sign can, as its byte differs.
TEST(ValueDocument, SingleByteEncodingsAreReadAsTheirOwnCharacters)
{
    // The euro sign sits at 0x80 in windows-1252 and at 0xA4 in ISO-8859-15.
    const std::pair<const char*, const char*> cases[] = {
        {"windows-1252", "Velocit\xE0 \x80"},
        {"Windows-1252", "Velocit\xE0 \x80"},
        {"ISO-8859-15", "Velocit\xE0 \xA4"},
    };
    // Both spellings of the windows-1252 name must be known, so the case of the letters does not
    // matter. Whichever byte stood for the euro sign, the result is E2 82 AC, and E0 becomes C3
    // A0.
    for (const auto& [encoding, text] : cases) {
        auto document = parseDocument(std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
                                          "\"?><Par_Gen><Mnemo>" + text + "</Mnemo></Par_Gen>",
                                      "pargen.xml");
        ASSERT_TRUE(document) << encoding << ": " << document.error().message();
        EXPECT_EQ(valueText(documentRoot(**document), "Mnemo"), "Velocit\xC3\xA0 \xE2\x82\xAC") << encoding;
    }
}

TEST(Documents, MalformedInputNamesTheFileAndPlace)
{
    // Columns count from 1. In the second case `<Par_Gen>` takes 9 columns, `<A>` 3 and `caf` 3,
    // so the stray byte E9 stands at column 16. In the fourth the reference `&x;` fills columns 46
    // to 48, and the error is placed just after it, at 49.
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><Par_Gen/>",
         "pargen.xml: not a well-formed XML document: line 1, column 31: unknown encoding"},
        {"<Par_Gen><A>caf\xE9</A></Par_Gen>", "pargen.xml: not a well-formed XML document: line 1, column 16: "},
        {"<!DOCTYPE Par_Gen [\n<!ENTITY x \"1\">\n]><Par_Gen><A>&x;</A></Par_Gen>",
         "pargen.xml: not a well-formed XML document: line 2, column 12: entity declarations are not accepted"},
        {"<!DOCTYPE Par_Gen SYSTEM \"x.dtd\"><Par_Gen><A>&x;</A></Par_Gen>",
         "pargen.xml: not a well-formed XML document: line 1, column 49: undefined entity"},
        {"<Par_Gen><A>1</B></Par_Gen>", "pargen.xml: not a well-formed XML document: line 1, column"},
        {"<Par_Gen>\n<A>1</A>\n<B>", "pargen.xml: not a well-formed XML document: line 3"},
        {"", "pargen.xml: not a well-formed XML document"},
        {"<?xml version=\"1.0\"?>", "pargen.xml: not a well-formed XML document"},
    };
    // Only the start of a message is compared, so a case can leave out the wording or the exact
    // column where these are not what it is about.
    for (const auto& [bytes, prefix] : cases) {
        auto document = parseDocument(bytes, "pargen.xml");
        ASSERT_FALSE(document) << bytes;
        EXPECT_TRUE(document.error().message().starts_with(prefix)) << document.error().message();
    }
}

// A good document must give the same value by either route, and a bad one the same message.
// `loadDocument` gets a full path but names only the file in its message, hence the bare
// "pargen.xml" passed to `parseDocument`.
TEST(Documents, LoadingAFileReadsWhatParsingTheSameBytesReads)
{
    TempFolder folder;
    const std::pair<const char*, std::string> cases[] = {
        {"CRLF with BOM", "\xEF\xBB\xBF<Par_Gen>\r\n  <Eth_IP1> 192</Eth_IP1>\r\n</Par_Gen>\r\n"},
        {"empty file", ""},
        {"malformed", "<Par_Gen>\n<Eth_IP1>1</Eth_IP2>\n</Par_Gen>"},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path path = folder.path() / "pargen.xml";
        writeFile(path, bytes);
        auto loaded = loadDocument(path);
        auto parsed = parseDocument(bytes, "pargen.xml");
        // Once both outcomes are known to agree, the branches below may read the value or the
        // error of both results.
        ASSERT_EQ(loaded.has_value(), parsed.has_value()) << name;
        if (loaded)
            EXPECT_EQ(valueText(documentRoot(**loaded), "Eth_IP1"), valueText(documentRoot(**parsed), "Eth_IP1"))
                << name;
        else
            EXPECT_EQ(loaded.error().message(), parsed.error().message()) << name;
    }
    // This name was never written to the folder, so the failure comes from reading the file and
    // not from its content.
    auto missing = loadDocument(folder.path() / "Send_Frame.xml");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message().starts_with("Send_Frame.xml: cannot read ")) << missing.error().message();
}

TEST(Documents, AReuseScopeParsesAnUnchangedFileOnce)
{
    TempFolder folder;
    const fs::path path = folder.path() / "pargen.xml";
    writeFile(path, "<Par_Gen><Eth_IP1>192</Eth_IP1></Par_Gen>");
    {
        // Reuse lasts as long as this object lives, which is why it has a name and a block of its
        // own: an unnamed temporary would be gone before the first load.
        const DocumentReuse reuse;
        auto first = loadDocument(path);
        auto again = loadDocument(path);
        ASSERT_TRUE(first && again);
        // Equal addresses show that the second load handed out the document already parsed; equal
        // values alone would not prove it.
        EXPECT_EQ(first->get(), again->get());

        // A save in between is seen, whether it replaces the file or rewrites it.
        ASSERT_TRUE(saveFileAtomically(path, "<Par_Gen><Eth_IP1>10</Eth_IP1></Par_Gen>"));
        auto replaced = loadDocument(path);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(valueText(documentRoot(**replaced), "Eth_IP1"), "10");
        writeFile(path, "<Par_Gen><Eth_IP1>172</Eth_IP1><Eth_IP2>16</Eth_IP2></Par_Gen>");
        auto rewritten = loadDocument(path);
        ASSERT_TRUE(rewritten);
        EXPECT_EQ(valueText(documentRoot(**rewritten), "Eth_IP1"), "172");

        // A file that has become malformed must fail, and not be answered with the last good
        // document read from the same path.
        writeFile(path, "<Par_Gen>");
        EXPECT_FALSE(loadDocument(path));
    }
    writeFile(path, "<Par_Gen><Eth_IP1>192</Eth_IP1></Par_Gen>");
    // The first document is still held while the second is loaded, so the two cannot share an
    // address by chance, and different addresses mean two parses.
    auto outside = loadDocument(path);
    auto outsideAgain = loadDocument(path);
    ASSERT_TRUE(outside && outsideAgain);
    EXPECT_NE(outside->get(), outsideAgain->get());
}

TEST(Documents, ValueDocumentRoundTripKeepsEveryText)
{
    // These texts break if rendering escapes too little or reading trims: a leading blank, an
    // empty text, blanks only, markup characters with both kinds of quote, and a letter outside
    // ASCII.
    const std::vector<NamedText> values = {{"A", "192"},        {"B", " 20"}, {"C", ""},           {"D", "0x10"},
                                           {"E", "a<b&c>\"d'"}, {"F", "  "},  {"G", "caf\xC3\xA9"}};
    auto document = parseDocument(renderValueDocument("Par_Gen", values), "pargen.xml");
    ASSERT_TRUE(document) << document.error().message();
    XmlElement root = documentRoot(**document);
    EXPECT_EQ(root.name(), "Par_Gen");
    // The lookups by name below would not notice an extra element, so the count is checked first.
    ASSERT_EQ(childElements(root).size(), values.size());
    for (const auto& [name, text] : values)
        EXPECT_EQ(valueText(root, name), text) << name;
}

TEST(Documents, RowDocumentRoundTripKeepsAttributesAndOrder)
{
    // XML turns a literal tab or line feed inside an attribute into a space when it is read, so
    // the Mnemonic of the first row survives only if both are written as character references.
    const std::vector<RowAttributes> rows = {
        {{"Cob_Id", " 0x181"}, {"Type", "2.0A (11 bits)"}, {"Mnemonic", "a\"b<c>&d\te\nf"}},
        {{"Cob_Id", ""}, {"Type", ""}, {"Mnemonic", "  "}},
    };
    auto document = parseDocument(renderRowDocument("Root", "List", rows), "x.xml");
    ASSERT_TRUE(document) << document.error().message();
    XmlElement list = childElement(documentRoot(**document), "List");
    auto records = childElements(list);
    ASSERT_EQ(records.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Walks the attributes in document order beside the expected pairs, so a swapped order
        // fails as well as a wrong text. The ASSERT keeps the index inside the row when there are
        // too many attributes, and the check after the loop catches too few.
        std::size_t index = 0;
        for (const XmlAttribute& attribute : records[r].attributes()) {
            ASSERT_LT(index, rows[r].size());
            EXPECT_EQ(attribute.name, rows[r][index].first);
            EXPECT_EQ(attribute.value, rows[r][index].second) << "row " << r << " " << attribute.name;
            ++index;
        }
        EXPECT_EQ(index, rows[r].size());
    }

    auto empty = parseDocument(renderRowDocument("Root", "List", {}), "x.xml");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(childElement(documentRoot(**empty), "List")) << "the list element is written even when empty";

    // Without a list name the rows sit directly under the root, so the first child of the root is
    // the row itself.
    auto flat = parseDocument(renderRowDocument("Send_Frames_Info", std::nullopt, {{{"B1", "1"}}}), "x.xml");
    ASSERT_TRUE(flat);
    EXPECT_EQ(attributeText(childElements(documentRoot(**flat)).at(0), "B1"), "1");
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary)
{
    TempFolder folder;
    const fs::path file = folder.path() / "pargen.xml";
    writeFile(file, "old");
    ASSERT_TRUE(saveFileAtomically(file, "new content"));
    EXPECT_EQ(readFile(file), "new content");
    // The folder must hold exactly one entry, the saved file, so a leftover of whatever name would
    // be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailedSavesKeepTheOldFileAndNameIt)
{
    TempFolder folder;
    const fs::path file = folder.path() / "pargen.xml";

    struct Case
    {
        const char* name;
        std::function<fs::path()> prepare;
        std::function<void()> cleanup;
    };
    // Each case makes the save fail in another way: the writing stops partway, the target's folder
    // does not exist, or a folder already has the target's name.
    const Case cases[] = {
        {"disk full after 3 bytes",
         [&] {
             setWriteFaultAfterBytes(3);
             return file;
         },
         [] { setWriteFaultAfterBytes(std::nullopt); }},
        {"missing folder", [&] { return folder.path() / "missing" / "pargen.xml"; }, [] {}},
        {"folder in the way",
         [&] {
             fs::create_directory(folder.path() / "Send_Info.xml");
             return folder.path() / "Send_Info.xml";
         },
         [] {}},
    };
    for (const auto& c : cases) {
        // The old content is put back before `prepare` runs, so the write fault is not yet set
        // during the setup.
        writeFile(file, "old");
        fs::path target = c.prepare();
        // The text is 31 bytes long, well past the 3 bytes after which the first case fails.
        auto status = saveFileAtomically(target, "new content that is long enough");
        c.cleanup();
        ASSERT_FALSE(status) << c.name;
        EXPECT_NE(status.error().message().find(target.string()), std::string::npos) << status.error().message();
        EXPECT_EQ(readFile(file), "old") << c.name;
        // Looks for the temporary's name instead of counting entries, because the last case leaves
        // its own Send_Info.xml folder here.
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << c.name << ": temporary left behind: " << entry.path();
    }
}

// Renaming over a file needs only the folder's permission, so a file the user may not write would be replaced.
// Run by a user other than root (as root, the child takes the nobody account), in a folder anybody may write.
TEST(AtomicFile, AWriteProtectedFileIsRefused)
{
    TempFolder folder;
    // The child may run as another account, so the folder is opened to everybody. With the folder
    // writable, only the file's own mode can be the reason for a refusal.
    fs::permissions(folder.path(), fs::perms::all);
    const fs::path file = folder.path() / "pargen.xml";
    writeFile(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // Giving up root cannot be undone within a process, so a child does it and the test itself
    // keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, since a process that is no longer root may not change it.
        // Exit code 3 keeps a failed switch apart from a wrong answer of the save, which gives 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        auto status = saveFileAtomically(file, "new");
        // The child reports through its exit code and leaves with `_exit`, so it neither returns
        // into the test runner nor destroys its copy of `folder`.
        const bool said =
            !status && status.error().message() == "Cannot save " + file.string() + ": the file is write-protected";
        ::_exit(said ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saved over the write-protected file, or said something else";
    EXPECT_EQ(readFile(file), "old");
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "pargen.xml") << "left behind: " << entry.path();
}

TEST(AtomicFile, PairIsReplacedOnlyWhenBothFilesAreWritten)
{
    TempFolder folder;
    const fs::path first = folder.path() / "bank1.bin";
    const fs::path second = folder.path() / "bank2.bin";
    writeFile(first, "old1");
    writeFile(second, "old2");
    // The limit runs across both files: "new1" uses 4 of the 6 bytes, which leaves 2 for the 4
    // bytes of "new2".
    setWriteFaultAfterBytes(6); // the first file fits, the second does not
    auto status = saveFilesAtomically({{first, "new1"}, {second, "new2"}});
    setWriteFaultAfterBytes(std::nullopt);
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message().find("bank2.bin"), std::string::npos) << status.error().message();
    // The new content of the first file was written in full, yet the old one must stay, so neither
    // file may be replaced before both are written.
    EXPECT_EQ(readFile(first), "old1");
    EXPECT_EQ(readFile(second), "old2");
}

} // namespace
} // namespace velmira
