/*
 * Holds the plain XML reader against expat. readsPlain asks the plain reader alone whether it
 * takes a document, and outcome turns the result of parseDocument and of parseDocumentWithExpat
 * into one text, either the tree or the error message. Documents of the plain subset must be
 * accepted, others declined, and in both cases the two outcomes must be equal, so that a caller of
 * parseDocument cannot tell which reader did the work.
 */
#include "core/documents/PlainXmlReader.h"

#include "core/documents/XmlDocument.h"

#include <gtest/gtest.h>

namespace velmira {
namespace {

// The whole tree in one text, sizes before contents so that no two trees read alike.
std::string treeText(XmlElement element)
{
    // An element a with the attribute x="1" and the text hi becomes <a x=1:1>2:hi</>. The sizes
    // keep a value that contains blanks, equals signs or angle brackets from looking like further
    // attributes or elements.
    std::string text = "<" + std::string(element.name());
    for (const XmlAttribute& attribute : element.attributes())
        text += " " + std::string(attribute.name) + "=" + std::to_string(attribute.value.size()) + ":" +
                std::string(attribute.value);
    text += ">";
    // Text is written for elements without children. Text that stands beside child elements is
    // therefore not part of the comparison.
    if (!element.hasChildElements())
        text += std::to_string(element.text().size()) + ":" + std::string(element.text());
    for (XmlElement child = element.firstChild(); child; child = child.nextSibling())
        text += treeText(child);
    return text + "</>";
}

std::string outcome(const Result<XmlDocument>& document)
{
    // The message is part of the outcome, so two failures are equal only if their wording, with
    // any place named in it, is the same.
    return document ? treeText(documentRoot(**document)) : "error " + document.error().message();
}

// Counts what a reader reports; nothing is built.
class CountingEvents final : public XmlEvents
{
public:
    void startElement(std::string_view, std::span<const XmlAttribute>) override { ++elements; }
    void characterData(std::string_view) override {}
    void endElement() override {}
    int elements = 0;
};

bool readsPlain(std::string_view bytes)
{
    // The events are thrown away; what counts is the return value, which tells whether the plain
    // reader took the whole input. Asking it directly matters because parseDocument gives the
    // right tree either way and would hide a plain reader that declines too much.
    CountingEvents events;
    return readPlainXml(bytes, events);
}

// The raw string needs its own delimiter, because the type ends in a bracket followed by a quote,
// which would close a raw string without one.
const std::string Row =
    R"row(<row Cob_Id="0x181" Type="2.0A (11 bits)" Dimension="8" TimeOut="100" Mnemonic="In 1" />)row";

// Documents of the subset, as the editors, earlier installs and other tools write them.
const std::pair<const char*, std::string> PlainDocuments[] = {
    {"frame table", renderRowDocument("EtherNetIP_to_Receive_CAN", "Receive_Frames",
                                      {{{"Cob_Id", "0x181"}, {"Type", "2.0A (11 bits)"}, {"Mnemonic", "In 1"}},
                                       {{"Cob_Id", " 0x18FF0001"}, {"Type", "2.0B (29 bits)"}, {"Mnemonic", ""}}})},
    {"byte map", renderRowDocument("Send_Frames_Info", std::nullopt, {{{"B1", "0"}, {"B2", "65535"}}})},
    {"settings", renderValueDocument("Par_Gen", {{"Eth_IP1", "192"}, {"Eth_PORT", " 44818 "}, {"Empty", ""}})},
    {"CRLF and BOM", "\xEF\xBB\xBF<Par_Gen>\r\n  <Eth_IP1>19\r2</Eth_IP1>\r\n  <A>\r\n\r\n</A>\r\n</Par_Gen>\r\n"},
    {"no declaration", "<Par_Gen><A>1</A><B/><C></C></Par_Gen>"},
    {"single quotes, spaces around =", "<?xml version='1.0' encoding='UTF-8'?><a x = 'say \"hi\"' y\t=\n\"it's\"/>"},
    {"standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a/>\n"},
    {"space in end tags", "<a><b>1</b\n></a >"},
    {"markup characters allowed in data", "<a x=\"1 > 0 ]]>\">]] > ] >x</a>"},
    {"UTF-8 in values and text",
     "<a m=\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\">\xC2\xA0\xED\x9F\xBF\xEF\xBF\xBD</a>"},
    {"names with digits, dots and dashes", "<a.b-c_1 d.e-f_2=\"1\"><_x/></a.b-c_1>"},
    {"text of an element with children is dropped", "<a>before<b>in</b>after</a>"},
    {"deep", "<a><b><c><d><e>5</e></d></c></b></a>"},
};

TEST(PlainXmlReader, ReadsThePlainDocumentsToWhatExpatReads)
{
    for (const auto& [name, bytes] : PlainDocuments) {
        // Without this check the comparison below could pass with expat having read both sides.
        EXPECT_TRUE(readsPlain(bytes)) << name;
        EXPECT_EQ(outcome(parseDocument(bytes, "x.xml")), outcome(parseDocumentWithExpat(bytes, "x.xml"))) << name;
    }
    // 3000 rows of 88 characters plus indent and line feed make about 280 kB, far more than the
    // small documents of the table, with the same two checks.
    std::string large = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EtherNetIP_to_Receive_CAN>\n  <Receive_Frames>\n";
    for (int k = 0; k < 3000; ++k)
        large += "    " + Row + "\n";
    large += "  </Receive_Frames>\n</EtherNetIP_to_Receive_CAN>\n";
    EXPECT_TRUE(readsPlain(large));
    EXPECT_EQ(outcome(parseDocument(large, "x.xml")), outcome(parseDocumentWithExpat(large, "x.xml")));
}

TEST(PlainXmlReader, LeavesEverythingElseToExpat)
{
    // Well-formed documents that need a rule of the full reader, and documents that are not well-formed:
    // the reader declines each, and parseDocument gives expat's tree or expat's message with its place.
    const std::pair<const char*, std::string> cases[] = {
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>"},
        {"declaration after a space", " <?xml version=\"1.0\"?><a/>"},
        {"other declaration", "<?xml version=\"1.1\"?><a/>"},
        {"processing instruction", "<?xml version=\"1.0\"?><?style x?><a/>"},
        {"comment", "<a><!-- c --></a>"},
        {"CDATA", "<a><![CDATA[<b>]]></a>"},
        {"document type", "<!DOCTYPE a><a/>"},
        {"entity reference in text", "<a>x &amp; y</a>"},
        {"character reference in a value", "<a x=\"&#10;\"/>"},
        {"tab in a value", "<a x=\"1\t2\"/>"},
        {"line feed in a value", "<a x=\"1\n2\"/>"},
        {"carriage return in a value", "<a x=\"1\r\n2\"/>"},
        {"colon in a name", "<a:b/>"},
        {"non-ASCII name", "<\xC3\xA9/>"},
        {"DEL", "<a>\x7F</a>"},
        {"C1 control", "<a>\xC2\x85</a>"},
        {"noncharacter U+FDD0", "<a>\xEF\xB7\x90</a>"},
        {"noncharacter U+1FFFE", "<a>\xF0\x9F\xBF\xBE</a>"},
        {"U+FFFE", "<a>\xEF\xBF\xBE</a>"},
        {"surrogate", "<a>\xED\xA0\x80</a>"},
        {"overlong", "<a>\xC0\xAF</a>"},
        {"beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>"},
        {"cut sequence", "<a>\xE2\x82</a>"},
        {"stray continuation byte", "<a x=\"\x80\"/>"},
        {"NUL", std::string("<a>\0</a>", 8)},
        {"control character", "<a>\x01</a>"},
        {"]]> in text", "<a>x]]>y</a>"},
        {"]]]> in text", "<a>]]]></a>"},
        {"repeated attribute", "<a x=\"1\" y=\"2\" x=\"3\"/>"},
        {"attributes without space", "<a x=\"1\"y=\"2\"/>"},
        {"unquoted value", "<a x=1/>"},
        {"< in a value", "<a x=\"<\"/>"},
        {"unterminated value", "<a x=\"1/>"},
        {"mismatched end tag", "<a><b></a></b>"},
        {"end tag of a longer name", "<a></ab>"},
        {"unclosed", "<a><b/>"},
        {"junk after the root", "<a/><b/>"},
        {"text after the root", "<a/>x"},
        {"text before the root", "x<a/>"},
        {"no root", "<?xml version=\"1.0\"?>\n"},
        {"empty", ""},
        {"lone <", "<a><</a>"},
        {"space after <", "< a/>"},
        {"/ without >", "<a/ >"},
        {"too many attributes",
         [] {
             // The 65 names x0 to x64 all differ, so it is their number that the plain reader
             // declines and not a repeated attribute.
             std::string element = "<a";
             for (int i = 0; i < 65; ++i)
                 element += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
             return element + "/>";
         }()},
    };
    for (const auto& [name, bytes] : cases) {
        // A plain reader that took one of these would be wrong even where the trees agree by
        // chance, so the refusal is checked apart from the outcome.
        EXPECT_FALSE(readsPlain(bytes)) << name;
        EXPECT_EQ(outcome(parseDocument(bytes, "x.xml")), outcome(parseDocumentWithExpat(bytes, "x.xml"))) << name;
    }
}

TEST(PlainXmlReader, ReadsEveryCutOfADocumentAsExpatDoes)
{
    // Every prefix of a plain document gives expat's tree or expat's message; none is taken half-read.
    const std::string document = std::string(PlainDocuments[0].second) + "<!-- beyond -->";
    // The bound is inclusive: length 0 is the empty document and the last round is the whole text.
    // Cuts inside a tag, a name or a quoted value all come up on the way.
    for (std::size_t length = 0; length <= document.size(); ++length) {
        const std::string_view prefix = std::string_view(document).substr(0, length);
        EXPECT_EQ(outcome(parseDocument(prefix, "x.xml")), outcome(parseDocumentWithExpat(prefix, "x.xml")))
            << "first " << length << " bytes";
    }
}

} // namespace
} // namespace velmira
