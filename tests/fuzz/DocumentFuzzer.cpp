// Both document shapes read from raw bytes. Whatever the bytes, parsing ends
// in a document or a message naming the file, the same as expat alone gives;
// what was read, written back by the renderers, reads back as the same texts.
#include "FuzzSupport.h"
#include "core/documents/XmlDocument.h"

#include <array>
#include <map>

namespace {

using velmira::fuzz::require;
using velmira::fuzz::violated;

// The names the editors write: the settings and every attribute of the four row documents.
constexpr std::array<std::string_view, 20> ValueNames{"Eth_IP1",
                                                      "Eth_IP2",
                                                      "Eth_IP3",
                                                      "Eth_IP4",
                                                      "Eth_SM1",
                                                      "Eth_SM2",
                                                      "Eth_SM3",
                                                      "Eth_SM4",
                                                      "Eth_GAT1",
                                                      "Eth_GAT2",
                                                      "Eth_GAT3",
                                                      "Eth_GAT4",
                                                      "Eth_EN_GAT",
                                                      "Eth_PORT",
                                                      "Eth_NumByte_IN",
                                                      "Eth_NumByte_OUT",
                                                      "EtherNetIP_En_CAN_Polls",
                                                      "EtherNetIP_CAN_Polls",
                                                      "Can_Baud",
                                                      "Unknown"};
// Only attributes with these names are carried through the row round trip; others in the input are
// passed over.
constexpr std::array<std::string_view, 15> AttributeNames{"Cob_Id",  "Type",     "Dimension", "Send_Type", "Timer_Send",
                                                          "TimeOut", "Mnemonic", "B1",        "B2",        "B3",
                                                          "B4",      "B5",       "B6",        "B7",        "B8"};
constexpr std::array<std::string_view, 2> ListNames{"Send_Frames", "Receive_Frames"};

// Collects the known values that are present, renders them under a new root and compares them
// after parsing. The name of the original root plays no part, so any document can serve as input.
void checkValueRoundTrip(velmira::XmlElement root)
{
    std::vector<velmira::NamedText> values;
    for (std::string_view name : ValueNames) {
        if (auto text = velmira::valueText(root, name))
            values.emplace_back(std::string(name), *text);
    }
    std::string bytes = velmira::renderValueDocument("Par_Gen", values);
    auto again = velmira::parseDocument(bytes, "pargen.xml");
    // The call does not return, so the document is unwrapped below only when parsing succeeded.
    if (!again)
        violated("a rendered value document parses", again.error().message());
    velmira::XmlElement rootAgain = velmira::documentRoot(**again);
    for (const auto& [name, text] : values) {
        auto textAgain = velmira::valueText(rootAgain, name);
        // The value read back is optional, and a missing one differs even from an empty text. An
        // element dropped because its text was empty would therefore be caught.
        require(textAgain == text, "a value reads back as written",
                name + ": \"" + text + "\" became \"" + textAgain.value_or("<missing>") + "\"");
    }
}

// Rows as the frame tables (inside a list element) or the byte maps (under the root) hold them.
void checkRowRoundTrip(velmira::XmlElement parent, std::optional<std::string_view> list)
{
    std::vector<velmira::RowAttributes> rows;
    // A record without any known attribute still adds an empty row. This keeps row k and the k-th
    // element read back in step.
    for (velmira::XmlElement record : velmira::childElements(parent)) {
        velmira::RowAttributes attributes;
        for (std::string_view name : AttributeNames) {
            if (auto text = velmira::attributeText(record, name))
                attributes.emplace_back(std::string(name), *text);
        }
        rows.push_back(std::move(attributes));
    }
    std::string bytes = velmira::renderRowDocument("Root", list, rows);
    auto again = velmira::parseDocument(bytes, "rows.xml");
    if (!again)
        violated("a rendered row document parses", again.error().message());
    velmira::XmlElement parentAgain = velmira::documentRoot(**again);
    // A missing list gives an element that tests false, which the next check catches before its
    // children are asked for.
    if (list)
        parentAgain = velmira::childElement(parentAgain, *list);
    require(bool(parentAgain), "the list element is written even without rows");
    auto recordsAgain = velmira::childElements(parentAgain);
    // The loop below indexes the elements read back by row number, so the counts must be equal
    // before it starts.
    require(recordsAgain.size() == rows.size(), "every row is written",
            std::to_string(rows.size()) + " rows became " + std::to_string(recordsAgain.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Compares the attributes that were collected, whatever their order in the input. The row
        // number in the message counts from 1.
        for (const auto& [name, text] : rows[k]) {
            auto textAgain = velmira::attributeText(recordsAgain[k], name);
            require(textAgain == text, "an attribute reads back as written",
                    "row " + std::to_string(k + 1) + " " + name + ": \"" + text + "\" became \"" +
                        textAgain.value_or("<missing>") + "\"");
        }
    }
}

// The whole tree in one text, sizes before contents so that no two trees read alike.
std::string treeText(velmira::XmlElement element)
{
    // The size before each value marks where it ends. A value such as "1 c=1:2" is written with
    // the size 7 in front, so it cannot pass for two attributes.
    std::string text = "<" + std::string(element.name());
    for (const velmira::XmlAttribute& attribute : element.attributes())
        text += " " + std::string(attribute.name) + "=" + std::to_string(attribute.value.size()) + ":" +
                std::string(attribute.value);
    text += ">";
    // Text is recorded only for elements without child elements; text standing beside children
    // does not take part in the comparison. An empty leaf still adds "0:".
    if (!element.hasChildElements())
        text += std::to_string(element.text().size()) + ":" + std::string(element.text());
    // Children are added in document order, so a different order counts as a difference. The
    // recursion goes as deep as the elements are nested.
    for (velmira::XmlElement child = element.firstChild(); child; child = child.nextSibling())
        text += treeText(child);
    return text + "</>";
}

// Turns success and failure alike into one string, so a single comparison covers both. A tree
// always begins with an angle bracket and so never equals an error text, and two failures agree
// only if their messages do.
std::string outcome(const velmira::Result<velmira::XmlDocument>& document)
{
    return document ? treeText(velmira::documentRoot(**document)) : "error " + document.error().message();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = velmira::fuzz::asText(data, size);
    auto document = velmira::parseDocument(bytes, "fuzz.xml");
    const std::string read = outcome(document);
    // Gets the same bytes and the same file name as the first parse, because the name is part of
    // the messages being compared.
    const std::string readByExpat = outcome(velmira::parseDocumentWithExpat(bytes, "fuzz.xml"));
    require(read == readByExpat, "the quick reader reads what expat reads", read + "\n  expat: " + readByExpat);
    // The outcomes are known to be equal here, so expat has refused the input with the same
    // message. Only its form is left to check.
    if (!document) {
        require(document.error().message().starts_with("fuzz.xml: "), "a parse error names the file",
                document.error().message());
        return 0;
    }
    velmira::XmlElement root = velmira::documentRoot(**document);
    require(bool(root) && !root.name().empty(), "the root is an element, not a declaration");

    checkValueRoundTrip(root);
    // The children of any root are taken as rows, whatever they are called, so this runs for every
    // parsed document and not just for byte maps.
    checkRowRoundTrip(root, std::nullopt);
    // A list that is present but empty is checked as well, which is how the rule about writing a
    // list without rows gets exercised.
    for (std::string_view list : ListNames) {
        if (velmira::XmlElement element = velmira::childElement(root, list))
            checkRowRoundTrip(element, list);
    }
    return 0;
}
