#include "core/documents/XmlDocument.h"

#include "core/base/InputFile.h"

#include <sstream>

namespace velmira {

namespace {

// Keeps a value made only of blanks ("  ") instead of dropping it as layout.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

std::string position(std::string_view bytes, std::ptrdiff_t offset)
{
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size())
        return {};
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

bool isUtf8(pugi::xml_encoding encoding)
{
    return encoding == pugi::encoding_utf8 || encoding == pugi::encoding_auto;
}

} // namespace

Result<XmlDocument> parseDocument(std::string_view bytes, std::string_view name)
{
    if (bytes.size() > MaxDocumentBytes)
        return fail(std::string(name) + ": the file is larger than " + std::to_string(MaxDocumentBytes / 1048576) +
                    " MiB and is not a project document");

    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer(bytes.data(), bytes.size(), ParseOptions, pugi::encoding_auto);
    if (!result) {
        std::string where = isUtf8(result.encoding) ? position(bytes, result.offset) : std::string();
        return fail(std::string(name) + ": not a well-formed XML document: " + where + result.description());
    }
    if (!document->document_element())
        return fail(std::string(name) + ": not a well-formed XML document: no root element");
    return document;
}

Result<bool> documentExists(const std::filesystem::path& path)
{
    auto present = inputExists(path);
    if (!present)
        return fail(path.filename().string() + ": " + present.error().message);
    return present;
}

Result<XmlDocument> loadDocument(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    auto file = InputFile::open(path);
    if (!file)
        return fail(name + ": " + file.error().message);
    const std::size_t length = file->size();
    if (length > MaxDocumentBytes)
        return parseDocument(std::string_view("", MaxDocumentBytes + 1), name);
    if (length == 0)
        return parseDocument({}, name);

    // Read straight into a buffer the document takes over, so a document is
    // copied once from the file and parsed in place.
    void* buffer = pugi::get_memory_allocation_function()(length);
    if (!buffer)
        return fail(name + ": " + cannotRead(path, "out of memory"));
    if (auto read = file->read({static_cast<char*>(buffer), length}); !read) {
        pugi::get_memory_deallocation_function()(buffer);
        return fail(name + ": " + read.error().message);
    }

    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer_inplace_own(buffer, length, ParseOptions, pugi::encoding_auto);
    if (result && document->document_element())
        return document;

    // Parsing in place has altered the buffer; read the file again to say where it went wrong.
    document.reset();
    std::string content(length, '\0');
    if (auto read = file->read(content); !read)
        return fail(name + ": " + read.error().message);
    return parseDocument(content, name);
}

pugi::xml_node documentRoot(const pugi::xml_document& document)
{
    return document.document_element();
}

pugi::xml_node childElement(pugi::xml_node parent, std::string_view name)
{
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    }
    return {};
}

std::vector<pugi::xml_node> childElements(pugi::xml_node parent)
{
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element)
            elements.push_back(child);
    }
    return elements;
}

std::optional<std::string> valueText(pugi::xml_node parent, std::string_view name)
{
    pugi::xml_node element = childElement(parent, name);
    if (!element)
        return std::nullopt;
    std::string text;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element)
            return std::nullopt;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    return text;
}

std::optional<std::string> attributeText(pugi::xml_node element, std::string_view name)
{
    for (pugi::xml_attribute attribute : element.attributes()) {
        if (name == attribute.name())
            return std::string(attribute.value());
    }
    return std::nullopt;
}

std::string renderDocument(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(out).str();
}

namespace {

void addDeclaration(pugi::xml_document& document)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

} // namespace

std::string renderValueDocument(std::string_view root, const std::vector<NamedText>& values)
{
    pugi::xml_document document;
    addDeclaration(document);
    pugi::xml_node rootNode = document.append_child(std::string(root).c_str());
    for (const auto& [name, text] : values) {
        pugi::xml_node element = rootNode.append_child(name.c_str());
        if (!text.empty())
            element.append_child(pugi::node_pcdata).set_value(text.c_str());
    }
    return renderDocument(document);
}

std::string renderRowDocument(std::string_view root, std::optional<std::string_view> list,
                              const std::vector<RowAttributes>& rows)
{
    pugi::xml_document document;
    addDeclaration(document);
    pugi::xml_node parent = document.append_child(std::string(root).c_str());
    if (list)
        parent = parent.append_child(std::string(*list).c_str());
    for (const auto& attributes : rows) {
        pugi::xml_node row = parent.append_child("row");
        for (const auto& [name, text] : attributes)
            row.append_attribute(name.c_str()) = text.c_str();
    }
    return renderDocument(document);
}

} // namespace velmira
