// The two shapes of project documents and how they are read and written.
//
// A value document holds one child element per setting under its root, the
// value as the element's text. A row document holds `row` elements whose
// fields are attributes, either directly under the root or inside one list
// element. Every text is kept exactly as stored.
//
// Reading: loadDocument() returns the parsed document or an error naming the
// file, line and column. The root is the document element, whatever its name
// and whatever precedes it (a declaration, a byte order mark). Lookups return
// std::nullopt for what is missing or unusable; the caller decides whether that
// means a default or an error.
//
// Writing: render*() produce the bytes of a whole document; save them with
// saveFileAtomically().
#pragma once

#include "core/base/Error.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmira {

// Project documents are small; anything larger is refused before parsing.
inline constexpr std::size_t MaxDocumentBytes = 64u * 1024u * 1024u;

using XmlDocument = std::unique_ptr<pugi::xml_document>;

// Loads a whole file. Accepts UTF-8 with or without byte order mark, UTF-16
// with byte order mark, CRLF or LF line ends, with or without declaration.
Result<XmlDocument> loadDocument(const std::filesystem::path& path);

// Whether the document file is there. Only "no such file" means absent; a
// link that cannot be followed or a folder that may not be searched is an
// error naming the file, never a missing document.
Result<bool> documentExists(const std::filesystem::path& path);

// Parses bytes already in memory; `name` is used in error messages.
Result<XmlDocument> parseDocument(std::string_view bytes, std::string_view name);

// The root element of a loaded document.
pugi::xml_node documentRoot(const pugi::xml_document& document);

// The text of the first child element of `parent` with this name. Nothing when
// there is no such element or when it holds child elements (unusable); an
// empty element gives an empty text.
std::optional<std::string> valueText(pugi::xml_node parent, std::string_view name);

// The first child element of `parent` with this name, or a null node.
pugi::xml_node childElement(pugi::xml_node parent, std::string_view name);

// Child elements of `parent` in document order, whatever their names.
std::vector<pugi::xml_node> childElements(pugi::xml_node parent);

// The attribute's text, or nothing when the element has no such attribute.
std::optional<std::string> attributeText(pugi::xml_node element, std::string_view name);

// The document as UTF-8 text, indented by two blanks.
std::string renderDocument(const pugi::xml_document& document);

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
