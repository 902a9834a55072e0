// A quick reader for the plain XML the editors write, in front of expat.
//
// Every project document the editors and the tools write is plain: UTF-8,
// at most the usual declaration, elements whose names and attribute names are
// ASCII, attribute values and texts without references, no comment, no
// processing instruction, no document type. readPlainXml() reads such a
// document in one pass and reports the same elements, attributes and texts,
// in the same order, as expat reports for it. It declines (returns false) at
// the first byte outside that subset, whether the document is well-formed or
// not: the caller then discards the events and lets expat read the whole
// document, so every other document, and every error message with its line
// and column, comes from expat. The subset is chosen so that accepting never
// needs a rule expat applies (encodings, line-end and attribute-value
// normalisation, entities), only the checks that make the subset well-formed.
#pragma once

#include "core/documents/XmlDocument.h"

#include <span>
#include <string_view>

namespace velmira {

// What a reader reports while it reads a document, in document order.
class XmlEvents
{
public:
    virtual ~XmlEvents() = default;
    // The attribute values are as the document holds them after reading.
    virtual void startElement(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
    // Character data of the innermost open element; an element's data may come in several pieces.
    virtual void characterData(std::string_view text) = 0;
    virtual void endElement() = 0;

protected:
    XmlEvents() = default;
    XmlEvents(const XmlEvents&) = default;
    XmlEvents& operator=(const XmlEvents&) = default;
};

// True when `bytes` are a whole plain document and every event was reported;
// false when the reader declined, after reporting any number of events.
bool readPlainXml(std::string_view bytes, XmlEvents& events);

} // namespace velmira
