#include "core/documents/PlainXmlReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velmira {

namespace {

// Byte classes of the subset. A byte outside every class below a given use
// ends the reading: it needs a rule of the full reader or is not well-formed.
enum ByteClass : std::uint8_t
{
    NameStart = 1,   // ASCII letters and '_'
    NameRest = 2,    // NameStart, digits, '.', '-'
    Space = 4,       // ' ', tab, line feed, carriage return
    PlainText = 8,   // taken as it is in character data: printable ASCII but '<', '&', ']', and tab, line feed
    PlainValue = 16, // taken as it is in an attribute value: printable ASCII but '<' and '&'
    Multibyte = 32,  // a byte of a UTF-8 sequence, checked by utf8CharLength
};

constexpr std::array<std::uint8_t, 256> ByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c)
        classes[static_cast<std::size_t>(c)] |= NameStart | NameRest;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[static_cast<std::size_t>(c)] |= NameStart | NameRest;
    classes['_'] |= NameStart | NameRest;
    for (int c = '0'; c <= '9'; ++c)
        classes[static_cast<std::size_t>(c)] |= NameRest;
    classes['.'] |= NameRest;
    classes['-'] |= NameRest;
    for (char c : {' ', '\t', '\n', '\r'})
        classes[static_cast<unsigned char>(c)] |= Space;
    // DEL is a character of XML 1.0, but nothing the editors write holds it; leave it to the full reader.
    for (int c = 0x20; c < 0x7F; ++c) {
        if (c != '<' && c != '&' && c != ']')
            classes[static_cast<std::size_t>(c)] |= PlainText;
        if (c != '<' && c != '&')
            classes[static_cast<std::size_t>(c)] |= PlainValue;
    }
    classes['\t'] |= PlainText;
    classes['\n'] |= PlainText;
    for (int c = 0x80; c < 0x100; ++c)
        classes[static_cast<std::size_t>(c)] |= Multibyte;
    return classes;
}();

bool is(char c, ByteClass byteClass)
{
    return (ByteClasses[static_cast<unsigned char>(c)] & byteClass) != 0;
}

// The length of the UTF-8 sequence at `at` when it encodes a character the
// subset takes, else 0. Taken: U+00A0 to U+D7FF, U+E000 to U+FFFD but the
// noncharacters U+FDD0 to U+FDEF, and U+10000 to U+10FFFF but each plane's
// last two; in the shortest form only. The rest (C1 controls, surrogates,
// noncharacters, malformed sequences) is left to the full reader.
std::size_t utf8CharLength(const char* at, const char* end)
{
    const auto byte = [at](std::size_t i) { return static_cast<unsigned char>(at[i]); };
    const auto continuation = [&byte](std::size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
    const auto available = static_cast<std::size_t>(end - at);
    const unsigned lead = byte(0);
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        if (available < length || !continuation(1))
            return 0;
        codePoint = (lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
        return codePoint >= 0xA0 ? length : 0;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        if (available < length || !continuation(1) || !continuation(2))
            return 0;
        codePoint = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        const bool taken = codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF) &&
                           (codePoint < 0xFDD0 || codePoint > 0xFDEF) && codePoint < 0xFFFE;
        return taken ? length : 0;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        if (available < length || !continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        codePoint = (lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
        const bool taken = codePoint >= 0x10000 && codePoint <= 0x10FFFF && (codePoint & 0xFFFEu) != 0xFFFEu;
        return taken ? length : 0;
    }
    return 0;
}

// The declarations taken; any other text starting with "<?" is left to the full reader.
constexpr std::string_view Declarations[] = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<?xml version="1.0" encoding="utf-8"?>)",
    R"(<?xml version="1.0"?>)",
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
    R"(<?xml version='1.0' encoding='UTF-8'?>)",
    R"(<?xml version='1.0' encoding='utf-8'?>)",
};

// Elements may carry at most this many attributes here, which keeps the check for repeated names short.
constexpr std::size_t MaxAttributes = 64;

class PlainReader
{
public:
    PlainReader(std::string_view bytes, XmlEvents& events)
        : m_at(bytes.data()), m_end(bytes.data() + bytes.size()), m_events(events)
    {
    }

    bool read()
    {
        constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
        if (rest().starts_with(ByteOrderMark))
            m_at += ByteOrderMark.size();
        if (rest().starts_with("<?")) {
            bool known = false;
            for (std::string_view declaration : Declarations) {
                if (rest().starts_with(declaration)) {
                    m_at += declaration.size();
                    known = true;
                    break;
                }
            }
            if (!known)
                return false;
        }
        skipSpaces();
        if (!startTag())
            return false;
        while (!m_open.empty()) {
            if (!characterData() || m_at == m_end)
                return false;
            // At '<'.
            if (m_at + 1 < m_end && m_at[1] == '/') {
                if (!endTag())
                    return false;
            } else if (!startTag()) {
                return false;
            }
        }
        skipSpaces();
        return m_at == m_end;
    }

private:
    std::string_view rest() const { return {m_at, static_cast<std::size_t>(m_end - m_at)}; }

    bool skipSpaces()
    {
        const char* start = m_at;
        while (m_at < m_end && is(*m_at, Space))
            ++m_at;
        return m_at != start;
    }

    std::string_view name()
    {
        const char* start = m_at;
        if (m_at == m_end || !is(*m_at, NameStart))
            return {};
        ++m_at;
        while (m_at < m_end && is(*m_at, NameRest))
            ++m_at;
        return {start, static_cast<std::size_t>(m_at - start)};
    }

    // At '<'. Reads the start tag, or the whole empty-element tag, and reports it.
    bool startTag()
    {
        if (m_at == m_end || *m_at != '<')
            return false;
        ++m_at;
        const std::string_view element = name();
        if (element.empty())
            return false;
        m_attributes.clear();
        for (;;) {
            const bool spaced = skipSpaces();
            if (m_at == m_end)
                return false;
            if (*m_at == '>') {
                ++m_at;
                m_events.startElement(element, m_attributes);
                m_open.push_back(element);
                return true;
            }
            if (*m_at == '/') {
                if (m_at + 1 == m_end || m_at[1] != '>')
                    return false;
                m_at += 2;
                m_events.startElement(element, m_attributes);
                m_events.endElement();
                return true;
            }
            if (!spaced || !attribute())
                return false;
        }
    }

    bool attribute()
    {
        const std::string_view attributeName = name();
        if (attributeName.empty())
            return false;
        skipSpaces();
        if (m_at == m_end || *m_at != '=')
            return false;
        ++m_at;
        skipSpaces();
        if (m_at == m_end || (*m_at != '"' && *m_at != '\''))
            return false;
        const char quote = *m_at++;
        const char* start = m_at;
        const auto* close = static_cast<const char*>(std::memchr(m_at, quote, static_cast<std::size_t>(m_end - m_at)));
        if (close == nullptr)
            return false;
        // Tabs and line ends in a value would be normalised to spaces; references expanded. A multibyte
        // character holds no ASCII byte, so it ends before the closing quote.
        while (m_at < close) {
            if (is(*m_at, PlainValue))
                ++m_at;
            else if (!multibyte())
                return false;
        }
        const std::string_view value(start, static_cast<std::size_t>(close - start));
        ++m_at;
        if (m_attributes.size() == MaxAttributes)
            return false;
        for (const XmlAttribute& earlier : m_attributes) {
            if (earlier.name.size() == attributeName.size() && earlier.name.back() == attributeName.back() &&
                earlier.name == attributeName)
                return false;
        }
        m_attributes.push_back({attributeName, value});
        return true;
    }

    // At "</". Reads the end tag of the innermost open element and reports it.
    bool endTag()
    {
        m_at += 2;
        if (name() != m_open.back())
            return false;
        skipSpaces();
        if (m_at == m_end || *m_at != '>')
            return false;
        ++m_at;
        m_open.pop_back();
        m_events.endElement();
        return true;
    }

    // Reads character data up to the next '<' or the end and reports it.
    bool characterData()
    {
        const char* start = m_at;
        bool carriageReturn = false;
        while (m_at < m_end && *m_at != '<') {
            if (is(*m_at, PlainText)) {
                ++m_at;
            } else if (*m_at == '\r') {
                carriageReturn = true;
                ++m_at;
            } else if (*m_at == ']') {
                // "]]>" may not stand in character data.
                if (m_end - m_at >= 3 && m_at[1] == ']' && m_at[2] == '>')
                    return false;
                ++m_at;
            } else if (!multibyte()) {
                return false;
            }
        }
        if (m_at == start)
            return true;
        const std::string_view text(start, static_cast<std::size_t>(m_at - start));
        if (!carriageReturn) {
            m_events.characterData(text);
            return true;
        }
        // Line ends read as line feeds: CR LF and a lone CR alike.
        std::string lines;
        lines.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r')
                lines += text[i];
            else if (i + 1 == text.size() || text[i + 1] != '\n')
                lines += '\n';
        }
        m_events.characterData(lines);
        return true;
    }

    // Steps over one multibyte character the subset takes.
    bool multibyte()
    {
        if (!is(*m_at, Multibyte))
            return false;
        const std::size_t length = utf8CharLength(m_at, m_end);
        m_at += length;
        return length != 0;
    }

    const char* m_at;
    const char* m_end;
    XmlEvents& m_events;
    std::vector<XmlAttribute> m_attributes;
    std::vector<std::string_view> m_open;
};

} // namespace

bool readPlainXml(std::string_view bytes, XmlEvents& events)
{
    return PlainReader(bytes, events).read();
}

} // namespace velmira
