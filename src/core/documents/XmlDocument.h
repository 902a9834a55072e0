// The two shapes of project documents and how they are read and written.
//
// A value document holds one child element per setting under its root, the
// value as the element's text. A row document holds `row` elements whose
// fields are attributes, either directly under the root or inside one list
// element. Every text is kept exactly as stored.
//
// Reading: loadDocument() returns the parsed document or an error naming the
// file, line and column. Only well-formed XML 1.0 is accepted, as expat
// (the XML reader the core links) judges it. The root is the
// document element, whatever its name and whatever precedes it (a declaration,
// a byte order mark). Texts are UTF-8 whatever the file's encoding. No entity
// is declared, expanded or fetched beyond the five predefined ones and
// character references. Lookups return std::nullopt for what is missing or
// unusable; the caller decides whether that means a default or an error.
//
// Writing: render*() produce the UTF-8 bytes of a whole document; save them
// with saveFileAtomically().
#pragma once

#include "core/base/Error.h"
#include "core/base/InputFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmira {

// Project documents are small (a thousand frames take well under 1 MiB);
// anything larger is refused before parsing, which bounds the memory a
// document can take.
inline constexpr std::size_t MaxDocumentBytes = 16u * 1024u * 1024u;

class XmlTree;
class XmlName;

// An array that grows by fixed chunks: no element is ever moved, and growing
// never holds the old and the new storage at once. T is trivial, so a new
// chunk is left untouched until elements are written into it: memory the
// array does not use is never paged in.
template <typename T> class ChunkedArray
{
    static_assert(std::is_trivially_default_constructible_v<T>);

public:
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t index) { return m_chunks[index / ChunkSize][index % ChunkSize]; }
    const T& operator[](std::size_t index) const { return m_chunks[index / ChunkSize][index % ChunkSize]; }
    void push_back(const T& value)
    {
        if (m_size % ChunkSize == 0)
            m_chunks.push_back(std::make_unique_for_overwrite<T[]>(ChunkSize));
        m_chunks.back()[m_size % ChunkSize] = value;
        ++m_size;
    }

private:
    static constexpr std::size_t ChunkSize = 1024;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

struct XmlAttribute
{
    std::string_view name;
    std::string_view value;
};

// One element of a loaded document, valid while the document lives. A
// default-constructed element is null and tests false.
class XmlElement
{
public:
    XmlElement() = default;
    explicit operator bool() const { return m_tree != nullptr; }

    std::string_view name() const;
    // The element's character data; empty when the element holds child elements.
    std::string_view text() const;
    bool hasChildElements() const;
    std::vector<XmlAttribute> attributes() const;
    // The value of the first attribute of that name.
    std::optional<std::string_view> attribute(std::string_view name) const;
    // The same for a name resolved once in this element's document, which a table's reader asks of every row.
    std::optional<std::string_view> attribute(const XmlName& name) const;
    // The first child element and the next sibling element, or a null element.
    XmlElement firstChild() const;
    XmlElement nextSibling() const;

private:
    friend class XmlTree;
    XmlElement(const XmlTree* tree, std::uint32_t index) : m_tree(tree), m_index(index) {}

    const XmlTree* m_tree = nullptr;
    std::uint32_t m_index = 0;
};

// An attribute name resolved in one document. Every name is stored once in a
// document, so where the document holds it, an attribute has that name exactly
// when it points at the same place, and a lookup compares no letters. It also
// remembers at which position it last found its attribute, where the rows of a
// table keep it: an XmlName serves one reader at a time. The text is borrowed
// and must outlive the XmlName.
class XmlName
{
public:
    XmlName(const XmlTree& document, std::string_view name);
    std::string_view text() const { return m_text; }

private:
    friend class XmlElement;
    std::string_view m_text;
    const XmlTree* m_tree;
    std::uint32_t m_offset = 0;
    bool m_resolved = false; // m_offset is where m_tree stores the name
    mutable std::uint32_t m_position = 0;
};

// A parsed document: every element with its name, attributes and text, kept
// compactly (a few times the size of the file at most).
class XmlTree
{
public:
    XmlElement root() const { return {this, 0}; }

private:
    friend class XmlElement;
    friend class XmlName;
    friend class XmlTreeBuilder;

    // Offsets and sizes in m_strings. Without member initialisers, so that a chunk of them is not written
    // whole when it is allocated; a node is made with Node{}.
    struct Node
    {
        std::uint32_t name;
        std::uint32_t nameSize;
        std::uint32_t text;
        std::uint32_t textSize;
        std::uint32_t firstAttribute;
        std::uint32_t attributeCount;
        std::uint32_t firstChild; // 0: none (the root is nobody's child)
        std::uint32_t nextSibling;
    };
    struct Attribute
    {
        std::uint32_t name;
        std::uint32_t nameSize;
        std::uint32_t value;
        std::uint32_t valueSize;
    };

    std::string_view string(std::uint32_t offset, std::uint32_t size) const
    {
        return std::string_view(m_strings).substr(offset, size);
    }

    // Where a name was last stored, by a slot computed from its size and its first and last letters. Every
    // name is stored once, so an attribute whose name sits at that offset has that name.
    struct NameSlot
    {
        std::uint32_t offset = 0;
        std::uint32_t size = 0; // 0: empty (names are never empty)
    };
    static std::size_t nameSlot(std::string_view name)
    {
        const auto letter = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
        return name.empty() ? 0 : (name.size() + 3u * letter(0) + 17u * letter(name.size() - 1)) % NameSlots;
    }
    static constexpr std::size_t NameSlots = 256;

    std::string m_strings;
    ChunkedArray<Node> m_nodes;
    ChunkedArray<Attribute> m_attributes;
    std::array<NameSlot, NameSlots> m_nameSlots{};
};

// Shared, so that a document read once can serve several readers (DocumentReuse).
using XmlDocument = std::shared_ptr<const XmlTree>;

// Loads a whole file. Accepts UTF-8 with or without byte order mark, UTF-16
// with byte order mark, a declared single-byte encoding (ISO-8859-1,
// ISO-8859-15, windows-1252, US-ASCII), CRLF or LF line ends, with or without
// declaration.
Result<XmlDocument> loadDocument(const std::filesystem::path& path);

// While one lives, loadDocument() on its thread parses each file once: a file
// unchanged since it was last read (same device, inode, size and times) gives
// back the document read then. For a command that consults the same
// documents several times; a file that fails to read is read again.
class DocumentReuse
{
public:
    DocumentReuse();
    ~DocumentReuse();
    DocumentReuse(const DocumentReuse&) = delete;
    DocumentReuse& operator=(const DocumentReuse&) = delete;

private:
    friend Result<XmlDocument> loadDocument(const std::filesystem::path& path);
    struct Entry
    {
        std::string path;
        FileIdentity identity;
        XmlDocument document;
    };
    std::vector<Entry> m_entries;
    DocumentReuse* m_outer;
};

// Whether the document file is there. Only "no such file" means absent; a
// link that cannot be followed or a folder that may not be searched is an
// error naming the file, never a missing document.
Result<bool> documentExists(const std::filesystem::path& path);

// Whether a text can be stored in a document as it is: XML 1.0 carries no
// control character but tab, line feed and carriage return (a NUL would even
// cut the text short), so a text holding another is refused, not altered.
bool documentCanStore(std::string_view text);

// Parses bytes already in memory; `name` is used in error messages. A plain
// document (PlainXmlReader.h) is read by a quick reader of its own, any other
// by expat.
Result<XmlDocument> parseDocument(std::string_view bytes, std::string_view name);

// parseDocument with expat reading every document: the same result for every
// input, at a higher cost. The tests compare the two.
Result<XmlDocument> parseDocumentWithExpat(std::string_view bytes, std::string_view name);

// The root element of a loaded document.
XmlElement documentRoot(const XmlTree& document);

// The text of the first child element of `parent` with this name. Nothing when
// there is no such element or when it holds child elements (unusable); an
// empty element gives an empty text.
std::optional<std::string> valueText(XmlElement parent, std::string_view name);

// The first child element of `parent` with this name, or a null element.
XmlElement childElement(XmlElement parent, std::string_view name);

// Child elements of `parent` in document order, whatever their names.
std::vector<XmlElement> childElements(XmlElement parent);

// The attribute's text, or nothing when the element has no such attribute.
std::optional<std::string> attributeText(XmlElement element, std::string_view name);

// A row document as opened: its rows, valid while `document` lives. A missing
// file has no rows and no document.
struct RowDocument
{
    XmlDocument document;
    std::vector<XmlElement> rows;
    bool present = false;
};

// Opens the row document at `path`: the child elements, whatever their names,
// of the list element `list` under the root, or of the root itself when no
// list is given. A missing file gives no rows. Errors: the file cannot be
// read, is not well-formed XML, or has no list element under its root.
Result<RowDocument> openRowDocument(const std::string& path, std::optional<std::string_view> list);

// The problems of a row's attribute in `file`; `index` counts from 0, the messages from 1.
Error missingAttribute(std::string_view file, std::size_t index, std::string_view attribute);
Error attributeNotANumber(std::string_view file, std::size_t index, std::string_view attribute, std::string_view value);
// The problem of a list element the document lacks.
Error missingElement(std::string_view file, std::string_view element);

// The text as a document can hold it: each byte that is not part of valid
// UTF-8 and each character XML 1.0 cannot carry (control characters other
// than tab, line feed and carriage return; U+FFFE, U+FFFF) becomes U+FFFD.
// The renderers write every text through this, so what they write reads back.
std::string documentSafeText(std::string_view text);

using NamedText = std::pair<std::string, std::string>;
using RowAttributes = std::vector<NamedText>;

// A value document: the root and one element per value, in the given order.
std::string renderValueDocument(std::string_view root, const std::vector<NamedText>& values);

// A row document: the root, the list element when `list` is given (written
// even with no rows), and one `row` element per record with its attributes in
// the given order.
std::string renderRowDocument(std::string_view root, std::optional<std::string_view> list,
                              const std::vector<RowAttributes>& rows);

} // namespace velmira
