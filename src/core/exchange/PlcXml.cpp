/*
 * Builds the common frame of two PLC XML formats in a pugixml document. A caller adds the
 * declaration, then one of the two heads, hangs its own content on the returned nodes and finally
 * turns the tree into text with xmlText(). The nodes are handles into the caller's document, so
 * they stay valid only as long as it lives.
 */
#include "core/exchange/PlcXml.h"

#include "core/exchange/TagExport.h"

#include <sstream>

namespace velmira {

void addXmlDeclaration(pugi::xml_document& document, bool standalone)
{
    // Prepending puts the declaration first even if the document already has a root, as XML
    // requires.
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    if (standalone)
        declaration.append_attribute("standalone") = "yes";
}

pugi::xml_node addLogixContent(pugi::xml_document& document, const std::string& targetName, const char* targetType,
                               const char* targetClass, const std::string& timestamp)
{
    pugi::xml_node content = document.append_child("RSLogix5000Content");
    content.append_attribute("SchemaRevision") = "1.0";
    content.append_attribute("SoftwareRevision") = std::string(LogixSoftwareRevision).c_str();
    content.append_attribute("TargetName") = targetName.c_str();
    content.append_attribute("TargetType") = targetType;
    // An empty string leaves the attribute out; the pointer itself is read, so it must not be
    // null.
    if (*targetClass)
        content.append_attribute("TargetClass") = targetClass;
    content.append_attribute("ContainsContext") = "true";
    content.append_attribute("ExportDate") = logixExportDate(timestamp).c_str();
    content.append_attribute("ExportOptions") = "References NoRawData L5KData DecoratedData Context Dependencies";
    return content;
}

PlcOpenHead addPlcOpenHead(pugi::xml_document& document, const std::string& projectName, const std::string& timestamp)
{
    pugi::xml_node project = document.append_child("project");
    project.append_attribute("xmlns") = "http://www.plcopen.org/xml/tc6_0201";
    // Declares the prefix of the xhtml:p elements that callers write as documentation below this
    // head.
    project.append_attribute("xmlns:xhtml") = "http://www.w3.org/1999/xhtml";
    pugi::xml_node header = project.append_child("fileHeader");
    header.append_attribute("companyName") = "";
    header.append_attribute("productName") = "velmira-cli";
    header.append_attribute("productVersion") = VELMIRA_VERSION;
    header.append_attribute("creationDateTime") = timestamp.c_str();
    pugi::xml_node content = project.append_child("contentHeader");
    content.append_attribute("name") = projectName.c_str();
    return {project, content};
}

void addPlcOpenCoordinates(pugi::xml_node content)
{
    pugi::xml_node coordinates = content.append_child("coordinateInfo");
    for (const char* language : {"fbd", "ld", "sfc"}) {
        pugi::xml_node scaling = coordinates.append_child(language).append_child("scaling");
        scaling.append_attribute("x") = "1";
        scaling.append_attribute("y") = "1";
    }
}

std::string xmlText(const pugi::xml_document& document)
{
    std::ostringstream out;
    // pugixml adds a declaration of its own when the document has none, so addXmlDeclaration()
    // decides what the text starts with.
    document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

} // namespace velmira
