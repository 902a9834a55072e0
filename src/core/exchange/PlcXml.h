// The parts that every PLC file of the exports shares: the XML declaration,
// the head of a Logix L5X export and the head of a PLCopen TC6 XML project,
// and the indented UTF-8 text of a finished document. The tag export and the
// PLC code export fill in their own content below these heads.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace velmira {

// `<?xml version="1.0" encoding="UTF-8"?>`, with standalone="yes" when asked.
void addXmlDeclaration(pugi::xml_document& document, bool standalone);

// The RSLogix5000Content element of an L5X export of `targetName` as `targetType`
// ("DataType", "Program"), with `targetClass` where Logix writes one (empty:
// none), dated `timestamp` (ISO 8601, written in Logix's form).
pugi::xml_node addLogixContent(pugi::xml_document& document, const std::string& targetName, const char* targetType,
                               const char* targetClass, const std::string& timestamp);

struct PlcOpenHead
{
    pugi::xml_node project;
    pugi::xml_node content; // the contentHeader, where a caller may add its comment
};

// The project element with its fileHeader and contentHeader named `projectName`.
PlcOpenHead addPlcOpenHead(pugi::xml_document& document, const std::string& projectName, const std::string& timestamp);

// The contentHeader's coordinateInfo, which the schema requires; after any comment.
void addPlcOpenCoordinates(pugi::xml_node content);

std::string xmlText(const pugi::xml_document& document);

} // namespace velmira
