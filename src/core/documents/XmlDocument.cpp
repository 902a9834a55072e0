/*
 * Turns the bytes of an XML file into a flat, index-linked tree and renders settings or rows back
 * into XML text. Loading opens the file, may answer from the thread's innermost reuse scope, then
 * parses: a quick reader gets the first try and expat takes what that reader declines, both
 * driving the same builder. Elements handed out are a tree pointer plus an index, so they and the
 * views they return last only as long as the shared document. Failures travel as error values
 * carrying the file name. Writing passes every text through one cleaning and escaping step before
 * it reaches the output.
 */
#include "core/documents/XmlDocument.h"

#include "core/base/InputFile.h"
#include "core/base/MessageText.h"
#include "core/base/ProjectFiles.h"
#include "core/base/Text.h"
#include "core/base/Utf8.h"
#include "core/documents/PlainXmlReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <expat.h>
#include <limits>
#include <unordered_map>
#include <utility>

namespace velmira {

namespace {

// Code points of bytes 0x80 to 0xFF in the single-byte encodings the parser
// does not know itself. Files of earlier installs on Windows declare them.
using HighHalf = std::array<char16_t, 128>;

// Index i stands for byte 0x80 + i, so byte 0xE9 is looked up at 0x69 and gives U+00E9. The tables
// below start from this and overwrite only where their encoding differs.
constexpr HighHalf latin1HighHalf()
{
    HighHalf table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<char16_t>(0x80 + i);
    return table;
}

constexpr HighHalf Windows1252 = [] {
    HighHalf table = latin1HighHalf();
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned and keep their Latin-1 code points, as Windows reads them.
    constexpr std::array<char16_t, 32> c1 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                             0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Overwrites the first 32 entries, bytes 0x80 to 0x9F: byte 0x80 becomes U+20AC. Bytes from
    // 0xA0 up keep the Latin-1 values.
    std::copy(c1.begin(), c1.end(), table.begin());
    return table;
}();

constexpr HighHalf Iso885915 = [] {
    HighHalf table = latin1HighHalf();
    const std::pair<std::uint8_t, char16_t> changes[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161},
                                                         {0xB4, 0x017D}, {0xB8, 0x017E}, {0xBC, 0x0152},
                                                         {0xBD, 0x0153}, {0xBE, 0x0178}};
    // The pairs name whole byte values, so 0x80 is taken off to get the index: 0xA4 lands at 0x24.
    for (const auto& [byte, codePoint] : changes)
        table[byte - 0x80u] = codePoint;
    return table;
}();

// Matches without regard to ASCII case and gives null for a name it does not know. The result
// points at a constant with static lifetime, so nobody frees it.
const HighHalf* singleByteEncoding(std::string_view name)
{
    for (std::string_view known : {"windows-1252", "cp1252", "x-cp1252"}) {
        if (equalsIgnoringAsciiCase(name, known))
            return &Windows1252;
    }
    for (std::string_view known : {"ISO-8859-15", "ISO_8859-15", "latin-9", "latin9", "l9"}) {
        if (equalsIgnoringAsciiCase(name, known))
            return &Iso885915;
    }
    return nullptr;
}

// Expat calls this for a declared encoding it has no decoder for. An error status here makes the
// parse fail as an unknown encoding; the user data is ignored, which is why null is registered for
// it.
int XMLCALL unknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    const HighHalf* high = singleByteEncoding(name);
    if (!high)
        return XML_STATUS_ERROR;
    // The lower half is plain ASCII in both supported encodings, so each byte maps to itself.
    for (int byte = 0; byte < 0x80; ++byte)
        info->map[byte] = byte;
    for (int byte = 0x80; byte < 0x100; ++byte)
        info->map[byte] = (*high)[static_cast<std::size_t>(byte - 0x80)];
    // Every map entry is a code point and none announces a multi-byte sequence, so expat needs no
    // converter and there is nothing to release.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Lets a unique_ptr own the parser, so each return path of the expat parse frees it.
struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

// Reads `size` bytes from both sides without checking bounds; callers compare the two lengths
// first. A size of 0 counts as equal.
bool sameBytes(const char* a, const char* b, std::size_t size)
{
    // Names are a few letters long: a plain loop costs less than a call to memcmp.
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

// Builds an XmlTree from a reader's events. Names are stored once each;
// text is kept only for elements without child elements, the only text a
// reader ever asks for.
class XmlTreeBuilder final : public XmlEvents
{
public:
    // Reserving the input's size spares most regrowth of the string store. Text can still outgrow
    // it, for instance when a single-byte encoding becomes UTF-8, which is one reason the tree
    // keeps offsets and not pointers.
    explicit XmlTreeBuilder(std::size_t inputSize) : m_tree(std::make_unique<XmlTree>())
    {
        m_tree->m_strings.reserve(inputSize);
    }

    // Nodes are numbered in the order their start tags arrive. For `<r><a><c/></a><b/></r>` r, a,
    // c and b get 0 to 3: r's first child is 1, a's first child is 2 and a's next sibling is 3. A
    // reader must report the root first, because root() is index 0.
    void startElement(std::string_view name, std::span<const XmlAttribute> attributes) override
    {
        // The braces zero every field. Node has no member initialisers, and 0 is what marks a
        // missing child or sibling and an empty text.
        XmlTree::Node node{};
        node.name = storeName(name);
        node.nameSize = size32(name.size());
        // All attributes of an element are appended before another element can start, so they lie
        // side by side and a start index with a count describes them.
        node.firstAttribute = size32(m_tree->m_attributes.size());
        for (const XmlAttribute& attribute : attributes) {
            m_tree->m_attributes.push_back({storeName(attribute.name), size32(attribute.name.size()),
                                            store(attribute.value), size32(attribute.value.size())});
        }
        node.attributeCount = size32(attributes.size());
        const auto index = size32(m_tree->m_nodes.size());
        m_tree->m_nodes.push_back(node);
        if (!m_open.empty()) {
            Open& parent = m_open.back();
            // 0 can mean "no child yet" because index 0 belongs to the root, which is nobody's
            // child.
            if (parent.lastChild == 0) {
                m_tree->m_nodes[parent.node].firstChild = index;
                // Text gathered before the first child will never be stored. Swapping with an
                // empty string gives its memory back, where clear() would keep the capacity.
                std::string().swap(parent.text);
            } else {
                m_tree->m_nodes[parent.lastChild].nextSibling = index;
            }
            parent.lastChild = index;
        }
        // This may move the entries of m_open, so the `parent` reference above must not be used
        // past this point.
        m_open.push_back({index, 0, {}});
    }

    // Needs an open element. A reader may deliver one text in several calls, hence the append;
    // text after a first child is dropped.
    void characterData(std::string_view text) override
    {
        Open& open = m_open.back();
        if (open.lastChild == 0)
            open.text.append(text);
    }

    // Stores the text only now, when it is known that no child followed. An element with children
    // keeps offset and size 0, which text() returns as an empty view.
    void endElement() override
    {
        Open& open = m_open.back();
        if (open.lastChild == 0) {
            XmlTree::Node& node = m_tree->m_nodes[open.node];
            node.text = store(open.text);
            node.textSize = size32(open.text.size());
        }
        m_open.pop_back();
    }

    // Hands the tree over as shared and read-only. The builder has no tree afterwards, so this
    // must be the last call on it.
    XmlDocument take() { return std::move(m_tree); }

private:
    // An element whose end tag has not arrived. `lastChild` lets the next child be linked without
    // walking the siblings.
    struct Open
    {
        std::uint32_t node = 0;
        std::uint32_t lastChild = 0;
        std::string text;
    };

    std::uint32_t store(std::string_view text)
    {
        const auto offset = static_cast<std::uint32_t>(m_tree->m_strings.size());
        m_tree->m_strings.append(text);
        return offset;
    }

    // Gives equal names the same offset, element and attribute names alike. XmlElement::attribute
    // relies on this when it compares offsets in place of letters.
    std::uint32_t storeName(std::string_view name)
    {
        // A document uses a handful of names thousands of times: the slot finds a repeated one without hashing it.
        XmlTree::NameSlot& slot = m_tree->m_nameSlots[XmlTree::nameSlot(name)];
        if (slot.size == name.size() && sameBytes(m_tree->m_strings.data() + slot.offset, name.data(), name.size()))
            return slot.offset;
        return storeNewName(name, slot);
    }

    // Out of line, so that the frequent path above keeps few registers to save.
    [[gnu::noinline]] std::uint32_t storeNewName(std::string_view name, XmlTree::NameSlot& slot)
    {
        // Also reached by a name stored earlier whose slot another name has taken. "name" and
        // "nose" agree in length, first and last letter, so both fall in slot 3 (4 + 3 * 110 + 17
        // * 101 = 2051, modulo 256). The map, which forgets nothing, then supplies the old offset
        // and prevents a second copy.
        auto found = m_names.find(std::string(name));
        const std::uint32_t offset = found != m_names.end() ? found->second : store(name);
        if (found == m_names.end())
            m_names.emplace(std::string(name), offset);
        // The latest name takes the slot. Slots stay with the tree after the builder and its map
        // are gone, and XmlName resolves names through them.
        slot = {offset, size32(name.size())};
        return offset;
    }

    static std::uint32_t size32(std::size_t size) { return static_cast<std::uint32_t>(size); }

    std::unique_ptr<XmlTree> m_tree;
    // The chain of elements from the root to the current one, innermost last.
    std::vector<Open> m_open;
    // Every stored name with its offset. The keys are copies of their own, since views into
    // m_strings would dangle when it regrows.
    std::unordered_map<std::string, std::uint32_t> m_names;
};

namespace {

// Feeds expat's events to a builder and keeps what a handler refused.
class ExpatEvents
{
public:
    // Expat keeps the address of this object as user data, so it must stay in place and alive
    // until parsing ends.
    ExpatEvents(XML_Parser parser, XmlTreeBuilder& builder) : m_parser(parser), m_builder(builder)
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &ExpatEvents::startElement, &ExpatEvents::endElement);
        XML_SetCharacterDataHandler(parser, &ExpatEvents::characterData);
        XML_SetEntityDeclHandler(parser, &ExpatEvents::entityDeclaration);
        XML_SetSkippedEntityHandler(parser, &ExpatEvents::skippedEntity);
        XML_SetUnknownEncodingHandler(parser, &unknownEncoding, nullptr);
    }

    // Set when a handler stopped the parser: what it refused.
    const std::string& refusal() const { return m_refusal; }

private:
    static void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<ExpatEvents*>(data);
        self->m_attributes.clear();
        // Expat passes names and values alternately, ended by a null pointer, hence the step of 2.
        // The views hold only during this call; the builder copies what it keeps. The vector is a
        // member so its capacity is reused from element to element.
        for (const XML_Char** attribute = attributes; *attribute; attribute += 2)
            self->m_attributes.push_back({attribute[0], attribute[1]});
        self->m_builder.startElement(name, self->m_attributes);
    }
    static void XMLCALL endElement(void* data, const XML_Char*)
    {
        static_cast<ExpatEvents*>(data)->m_builder.endElement();
    }
    // The text is not null-terminated; only `length` tells where it ends.
    static void XMLCALL characterData(void* data, const XML_Char* text, int length)
    {
        static_cast<ExpatEvents*>(data)->m_builder.characterData(
            std::string_view(text, static_cast<std::size_t>(length)));
    }
    static void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                          const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<ExpatEvents*>(data)->refuse("entity declarations are not accepted");
    }
    static void XMLCALL skippedEntity(void* data, const XML_Char*, int)
    {
        static_cast<ExpatEvents*>(data)->refuse("undefined entity");
    }

    // Stopping without the option to resume makes XML_Parse report XML_ERROR_ABORTED, which
    // parseDocumentWithExpat exchanges for the text kept here. Expat may deliver a few more events
    // after the stop, so the first refusal wins.
    void refuse(std::string what)
    {
        if (m_refusal.empty())
            m_refusal = std::move(what);
        XML_StopParser(m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    XmlTreeBuilder& m_builder;
    std::vector<XmlAttribute> m_attributes;
    std::string m_refusal;
};

} // namespace

// Like the other accessors below, this dereferences the tree, so the element must not be null. The
// view points into the document's string store.
std::string_view XmlElement::name() const
{
    const XmlTree::Node& node = m_tree->m_nodes[m_index];
    return m_tree->string(node.name, node.nameSize);
}

std::string_view XmlElement::text() const
{
    const XmlTree::Node& node = m_tree->m_nodes[m_index];
    return m_tree->string(node.text, node.textSize);
}

bool XmlElement::hasChildElements() const
{
    return m_tree->m_nodes[m_index].firstChild != 0;
}

// Index 0 means no child and becomes a null element, which ends loops of the form `for (child;
// child; child = child.nextSibling())`.
XmlElement XmlElement::firstChild() const
{
    const std::uint32_t child = m_tree->m_nodes[m_index].firstChild;
    return child ? XmlElement(m_tree, child) : XmlElement();
}

XmlElement XmlElement::nextSibling() const
{
    const std::uint32_t sibling = m_tree->m_nodes[m_index].nextSibling;
    return sibling ? XmlElement(m_tree, sibling) : XmlElement();
}

std::vector<XmlAttribute> XmlElement::attributes() const
{
    const XmlTree::Node& node = m_tree->m_nodes[m_index];
    std::vector<XmlAttribute> result;
    result.reserve(node.attributeCount);
    for (std::uint32_t i = 0; i < node.attributeCount; ++i) {
        const XmlTree::Attribute& attribute = m_tree->m_attributes[node.firstAttribute + i];
        result.push_back(
            {m_tree->string(attribute.name, attribute.nameSize), m_tree->string(attribute.value, attribute.valueSize)});
    }
    return result;
}

// Looks only in the name's slot. Unresolved therefore does not mean absent: the document may hold
// the name while a later one occupies the slot, and attribute() then falls back to comparing
// letters.
XmlName::XmlName(const XmlTree& document, std::string_view name) : m_text(name), m_tree(&document)
{
    // The slot holds the last name stored with its size and letters; another name there means the
    // lookups compare letters.
    const XmlTree::NameSlot& slot = document.m_nameSlots[XmlTree::nameSlot(name)];
    // An empty name must not resolve: it would match an unused slot, whose size is 0, and take
    // offset 0, where the root's name is stored. An attribute named like the root would then be
    // found for it.
    if (!name.empty() && slot.size == name.size() &&
        sameBytes(document.m_strings.data() + slot.offset, name.data(), name.size())) {
        m_offset = slot.offset;
        m_resolved = true;
    }
}

// Compares letters for an unresolved name and offsets for a resolved one, trying the last
// successful position first. If every row has `id` at position 2, the first lookup scans and later
// ones check a single attribute.
std::optional<std::string_view> XmlElement::attribute(const XmlName& name) const
{
    const XmlTree::Node& node = m_tree->m_nodes[m_index];
    const char* strings = m_tree->m_strings.data();
    // An offset has meaning only in the tree it came from, so a name resolved in another document
    // is compared by its letters too.
    if (!name.m_resolved || name.m_tree != m_tree) {
        const std::string_view text = name.m_text;
        for (std::uint32_t i = 0; i < node.attributeCount; ++i) {
            const XmlTree::Attribute& attribute = m_tree->m_attributes[node.firstAttribute + i];
            if (attribute.nameSize == text.size() && sameBytes(strings + attribute.name, text.data(), text.size()))
                return std::string_view(strings + attribute.value, attribute.valueSize);
        }
        return std::nullopt;
    }
    // The bound matters because the attributes of the next element follow directly in the array; a
    // shorter row would otherwise read its neighbour's.
    if (name.m_position < node.attributeCount) {
        const XmlTree::Attribute& attribute = m_tree->m_attributes[node.firstAttribute + name.m_position];
        if (attribute.name == name.m_offset)
            return std::string_view(strings + attribute.value, attribute.valueSize);
    }
    for (std::uint32_t i = 0; i < node.attributeCount; ++i) {
        const XmlTree::Attribute& attribute = m_tree->m_attributes[node.firstAttribute + i];
        if (attribute.name == name.m_offset) {
            // Remembered even though the name is const. This write is why one XmlName must not be
            // shared between threads.
            name.m_position = i;
            return std::string_view(strings + attribute.value, attribute.valueSize);
        }
    }
    return std::nullopt;
}

// Resolves the name afresh on each call. Keep an XmlName when asking many elements for the same
// attribute. The returned view points into the tree, not into the temporary name.
std::optional<std::string_view> XmlElement::attribute(std::string_view name) const
{
    return attribute(XmlName(*m_tree, name));
}

namespace {

Error tooLarge(std::string_view name)
{
    return {.file = std::string(name),
            .text = "the file is larger than " + std::to_string(MaxDocumentBytes / 1048576) +
                    " MiB and is not a project document"};
}

} // namespace

// The limit itself is accepted; one byte more is refused.
Result<XmlDocument> parseDocument(std::string_view bytes, std::string_view name)
{
    if (bytes.size() > MaxDocumentBytes)
        return fail(tooLarge(name));
    // Expat reads a plain document to the same tree, at several times the cost.
    {
        // A builder that the quick reader gave up on may hold half a tree. It is discarded at the
        // end of this block, before expat starts with a new one.
        XmlTreeBuilder builder(bytes.size());
        if (readPlainXml(bytes, builder))
            return builder.take();
    }
    return parseDocumentWithExpat(bytes, name);
}

Result<XmlDocument> parseDocumentWithExpat(std::string_view bytes, std::string_view name)
{
    // Checked again because this function can be called directly. The limit also keeps each piece
    // length below within the int that XML_Parse takes.
    if (bytes.size() > MaxDocumentBytes)
        return fail(tooLarge(name));

    Parser parser(XML_ParserCreate(nullptr));
    if (!parser)
        return fail({.file = std::string(name), .text = "cannot read the document: out of memory"});
    XmlTreeBuilder builder(bytes.size());
    // Declared after the parser and the builder, so it is destroyed before either of them.
    const ExpatEvents events(parser.get(), builder);

    // Fed in pieces, so the parser's own buffer holds one piece and the token
    // in progress rather than a second copy of the whole file. Pieces grow
    // with the file, so a huge token is rescanned a bounded number of times.
    const std::size_t piece = std::max<std::size_t>(std::size_t{1} << 20, bytes.size() / 16);
    std::size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    // The body runs once even for empty input, with `last` true, so that expat gets to report the
    // missing root element.
    do {
        const std::size_t length = std::min(piece, bytes.size() - offset);
        const bool last = offset + length == bytes.size();
        status = XML_Parse(parser.get(), bytes.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
    } while (status == XML_STATUS_OK && offset < bytes.size());

    if (status != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(parser.get());
        // An abort comes from refuse(), whose text says more than expat's general message. Any
        // other failure uses expat's own description.
        const std::string detail = code == XML_ERROR_ABORTED && !events.refusal().empty()
                                       ? events.refusal()
                                       : std::string(XML_ErrorString(code));
        // Expat counts columns from 0 and lines from 1, so only the column is raised. The position
        // is read here while the parser still exists.
        return fail({.file = std::string(name),
                     .heading = "not a well-formed XML document",
                     .line = XML_GetCurrentLineNumber(parser.get()),
                     .column = XML_GetCurrentColumnNumber(parser.get()) + 1,
                     .text = detail});
    }
    return builder.take();
}

Error missingAttribute(std::string_view file, std::size_t index, std::string_view attribute)
{
    return {.file = std::string(file),
            .row = index + 1,
            .attribute = std::string(attribute),
            .text = "the attribute " + std::string(attribute) + " is missing"};
}

Error attributeNotANumber(std::string_view file, std::size_t index, std::string_view attribute, std::string_view value)
{
    return {.file = std::string(file),
            .row = index + 1,
            .attribute = std::string(attribute),
            .text = std::string(attribute) + " " + quotedValue(value) + " is not a number"};
}

Error missingElement(std::string_view file, std::string_view element)
{
    return {.file = std::string(file),
            .attribute = std::string(element),
            .text = "the element " + std::string(element) + " is missing"};
}

// The cast is essential: where char is signed, bytes from 0x80 up are negative and would count as
// control characters, refusing every text with non-ASCII letters.
bool documentCanStore(std::string_view text)
{
    return std::ranges::none_of(
        text, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
}

Result<bool> documentExists(const std::filesystem::path& path)
{
    auto present = inputExists(path);
    if (!present)
        return fail(inFile(present.error(), path.filename().string()));
    return present;
}

namespace {

// The innermost live DocumentReuse of this thread, or null when documents are not being reused.
thread_local DocumentReuse* t_reuse = nullptr;

// The size is checked before the buffer is allocated. An empty file skips the read and goes to the
// parser, which reports it as it would any malformed document.
Result<XmlDocument> readDocument(InputFile& file, const std::string& name)
{
    const std::size_t length = file.size();
    if (length > MaxDocumentBytes)
        return fail(tooLarge(name));
    if (length == 0)
        return parseDocument({}, name);
    std::string bytes(length, '\0');
    if (auto read = file.read(bytes); !read)
        return fail(inFile(read.error(), name));
    return parseDocument(bytes, name);
}

} // namespace

// Scopes nest like a stack: each remembers the one it replaced and the destructor puts that back.
// They must end in reverse order of creation and on the thread that made them. An inner scope
// starts with no entries and does not consult the outer one.
DocumentReuse::DocumentReuse() : m_outer(std::exchange(t_reuse, this)) {}

DocumentReuse::~DocumentReuse()
{
    t_reuse = m_outer;
}

Result<XmlDocument> loadDocument(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    // Opened even when the document may be known already, because the identity is taken from the
    // open file. Identity and contents thus belong to the same file if the path is replaced
    // meanwhile.
    auto file = InputFile::open(path);
    if (!file)
        return fail(inFile(file.error(), name));
    if (t_reuse == nullptr)
        return readDocument(*file, name);

    auto& entries = t_reuse->m_entries;
    // Paths are compared as written, so two spellings of one file get an entry each.
    auto known = std::find_if(entries.begin(), entries.end(),
                              [&path](const DocumentReuse::Entry& entry) { return entry.path == path.native(); });
    if (known != entries.end() && known->identity == file->identity())
        return known->document;
    auto document = readDocument(*file, name);
    // A failure leaves the entries alone, so the next call tries the file again.
    if (!document)
        return document;
    // Replacing an outdated entry does not disturb readers of the old document; their shared
    // pointers keep it alive.
    if (known != entries.end())
        *known = {path.native(), file->identity(), *document};
    else
        entries.push_back({path.native(), file->identity(), *document});
    return document;
}

XmlElement documentRoot(const XmlTree& document)
{
    return document.root();
}

namespace {

// Walks the child elements of `parent` in document order until `visit` returns true.
template <typename Visit> void forEachChild(XmlElement parent, Visit visit)
{
    // firstChild() would dereference the null tree, so this check is what lets childElements(),
    // childElement() and valueText() accept a null parent.
    if (!parent)
        return;
    for (XmlElement child = parent.firstChild(); child; child = child.nextSibling()) {
        if (visit(child))
            return;
    }
}

} // namespace

std::vector<XmlElement> childElements(XmlElement parent)
{
    std::vector<XmlElement> elements;
    forEachChild(parent, [&](XmlElement child) {
        elements.push_back(child);
        return false;
    });
    return elements;
}

XmlElement childElement(XmlElement parent, std::string_view name)
{
    XmlElement found;
    forEachChild(parent, [&](XmlElement child) {
        if (child.name() != name)
            return false;
        found = child;
        return true;
    });
    return found;
}

// A missing file is a success with `present` false, whereas a missing list element in an existing
// file is an error.
Result<RowDocument> openRowDocument(const std::string& path, std::optional<std::string_view> list)
{
    RowDocument opened;
    auto present = documentExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return opened;
    auto document = loadDocument(path);
    if (!document)
        return std::unexpected(document.error());
    XmlElement parent = documentRoot(**document);
    if (list) {
        parent = childElement(parent, *list);
        if (!parent)
            return fail(missingElement(fileNameOf(path), *list));
    }
    opened.rows = childElements(parent);
    // The rows point at the tree, not at this pointer, so moving it into the result leaves them
    // valid and makes the result keep their tree alive.
    opened.document = std::move(*document);
    opened.present = true;
    return opened;
}

std::optional<std::string> valueText(XmlElement parent, std::string_view name)
{
    XmlElement element = childElement(parent, name);
    // Without the child check, an element holding children would look like one with an empty text,
    // since text() gives an empty view for both.
    if (!element || element.hasChildElements())
        return std::nullopt;
    return std::string(element.text());
}

std::optional<std::string> attributeText(XmlElement element, std::string_view name)
{
    if (!element)
        return std::nullopt;
    if (auto value = element.attribute(name))
        return std::string(*value);
    return std::nullopt;
}

// Walks the text one character at a time and copies what XML can carry. "a", byte 0x01, "b" gives
// "a", U+FFFD, "b".
std::string documentSafeText(std::string_view text)
{
    constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::string safe;
    safe.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [length, codePoint] = decodeUtf8(text, i);
        const bool valid = length > 0;
        const bool allowed = codePoint >= 0x20 ? codePoint != 0xFFFE && codePoint != 0xFFFF
                                               : codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
        if (valid && allowed) {
            safe.append(text.substr(i, length));
            i += length;
        } else {
            safe.append(Replacement);
            // A character that decodes but is not allowed is skipped whole, so the three bytes of
            // U+FFFE give one replacement. For undecodable input only one byte is skipped, because
            // a valid character may start at the next.
            i += valid ? length : 1;
        }
    }
    return safe;
}

namespace {

// Escapes a text for element content or, with `attribute`, for a value in double quotes. Carriage
// returns (and in attributes tabs and line feeds) are written as references so a reader keeps them.
void appendEscaped(std::string& out, std::string_view text, bool attribute)
{
    // Going byte by byte is enough: every byte of a multi-byte UTF-8 character is 0x80 or above
    // and matches none of the cases.
    for (char c : documentSafeText(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        // Escaped so that the sequence `]]>`, which XML forbids in element content, cannot appear.
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        // A reader turns a raw carriage return into a line feed, so it needs a reference in both
        // places.
        case '\r':
            out += "&#13;";
            break;
        // In an attribute a raw line feed or tab would be read back as a space; in element content
        // both survive as they are.
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            out += c;
        }
    }
}

constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

void appendIndent(std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// An element on lines of its own holding `body` (lines already indented), or an empty element.
void appendElement(std::string& out, std::string_view name, int depth, std::string_view body)
{
    appendIndent(out, depth);
    if (body.empty()) {
        out += "<" + std::string(name) + " />\n";
        return;
    }
    out += "<" + std::string(name) + ">\n";
    out += body;
    appendIndent(out, depth);
    out += "</" + std::string(name) + ">\n";
}

} // namespace

// Names go out unescaped, so `root` and each value's name must be valid XML names. The text shares
// a line with its tags, because line breaks or indentation inside them would become part of the
// value.
std::string renderValueDocument(std::string_view root, const std::vector<NamedText>& values)
{
    std::string body;
    for (const auto& [name, text] : values) {
        appendIndent(body, 1);
        if (text.empty()) {
            body += "<" + name + " />\n";
            continue;
        }
        body += "<" + name + ">";
        appendEscaped(body, text, false);
        body += "</" + name + ">\n";
    }
    std::string out(Declaration);
    appendElement(out, root, 0, body);
    return out;
}

std::string renderRowDocument(std::string_view root, std::optional<std::string_view> list,
                              const std::vector<RowAttributes>& rows)
{
    std::string body;
    // Rows sit one level deeper inside a list element: four spaces with a list, two without.
    const int rowDepth = list ? 2 : 1;
    for (const auto& attributes : rows) {
        appendIndent(body, rowDepth);
        body += "<row";
        for (const auto& [name, text] : attributes) {
            body += " " + name + "=\"";
            appendEscaped(body, text, true);
            body += "\"";
        }
        body += " />\n";
    }
    // The finished rows become the body of the list element at depth 1. With no rows the body is
    // empty and appendElement writes the list as an empty element, which openRowDocument still
    // finds.
    if (list) {
        std::string listElement;
        appendElement(listElement, *list, 1, body);
        body = std::move(listElement);
    }
    std::string out(Declaration);
    appendElement(out, root, 0, body);
    return out;
}

} // namespace velmira
