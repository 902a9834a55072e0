/*
 * Converts the text of a DBC network description into a DbcFile. The Parser pulls tokens one at a
 * time from the Lexer, and run() picks a reader by the keyword that opens a statement. Messages
 * wait in a pending list, while comments, attributes, value texts and types gather in maps keyed
 * by the identifier as written, because they may come in any order. After the last token,
 * attachSignalDetails() must run before finish(), which checks the messages and moves them out.
 * Unreadable messages and signals cost a warning; an unbalanced quote or an identifier out of
 * range fails the whole read.
 */
#include "core/exchange/DbcReader.h"

#include "core/exchange/TextEncoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace velmira {

namespace {

// Bit 31 of the number in the file marks an extended identifier: 2566844672 is 0x98FEF100, so the
// frame is extended with identifier 0x18FEF100.
constexpr std::uint32_t ExtendedFlag = 0x80000000u;
constexpr std::uint32_t Max29Bits = 0x1FFFFFFFu;
constexpr std::uint32_t Max11Bits = 0x7FFu;

enum class TokenKind
{
    Word,
    String,
    Punct,
    End
};

// For a String, text is without the quotes and with escapes resolved, and line is where it opened.
// indented is set only together with firstOnLine.
struct Token
{
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t line = 0;
    bool firstOnLine = false;
    bool indented = false;
};

// Dots and signs count as word characters, so "-1.5e+3" and the "1+" of a signal layout each
// arrive as one word. Bytes from 0x80 up keep names with UTF-8 letters whole.
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '+' || static_cast<unsigned char>(c) >= 0x80;
}

// Statements the reader knows; any of them at the start of a line ends a
// statement the reader skips, so one without its closing ';' cannot swallow the next.
bool isStatementKeyword(std::string_view word)
{
    // The match is exact. A keyword missing from the list is an ordinary word, so it does not stop
    // a statement that is being skipped.
    static constexpr std::string_view Keywords[] = {
        "VERSION",     "NS_",        "BS_",          "BU_",         "BO_",     "SG_",
        "CM_",         "BA_DEF_",    "BA_DEF_DEF_",  "BA_",         "VAL_",    "VAL_TABLE_",
        "EV_",         "BO_TX_BU_",  "SIG_VALTYPE_", "BA_DEF_REL_", "BA_REL_", "BA_DEF_DEF_REL_",
        "SG_MUL_VAL_", "SIG_GROUP_", "BU_SG_REL_"};
    return std::ranges::find(Keywords, word) != std::end(Keywords);
}

// Copying a Lexer copies its position, which is how the Parser looks ahead without consuming
// anything. The text and the file name are only referred to and must outlive every copy.
class Lexer
{
public:
    Lexer(std::string_view text, const std::string& fileName) : m_text(text), m_fileName(fileName) {}

    // Set when a quoted text is not closed where it must be; next() then gives only End.
    const std::optional<Error>& error() const { return m_error; }

    Token next()
    {
        bool indented = false;
        while (m_at < m_text.size() && !m_error) {
            const char c = m_text[m_at];
            if (atLineEnd()) {
                skipLineEnd();
                m_lineStart = true;
                indented = false;
            } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
                indented = true;
                ++m_at;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                // Stops in front of the line end, so the next pass of the loop counts the line and
                // marks the line start.
                while (m_at < m_text.size() && !atLineEnd())
                    ++m_at;
            } else {
                break;
            }
        }
        Token token;
        // Taken before readString moves m_line, so a text over several lines reports the line of
        // its opening quote.
        token.line = m_line;
        token.firstOnLine = m_lineStart;
        // Blanks between two words of a line also set the local flag; only those before the first
        // token are an indentation.
        token.indented = indented && m_lineStart;
        m_lineStart = false;
        // At the end of the text or after an error, each further call gives End again, so loops
        // that test for End stop in both cases.
        if (m_at >= m_text.size() || m_error)
            return token;

        const char c = m_text[m_at];
        if (c == '"') {
            token.kind = TokenKind::String;
            readString(token);
            if (m_error) {
                token.kind = TokenKind::End;
                token.text.clear();
            }
        } else if (isWordChar(c)) {
            token.kind = TokenKind::Word;
            while (m_at < m_text.size() && isWordChar(m_text[m_at]))
                token.text += m_text[m_at++];
        } else {
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            ++m_at;
        }
        return token;
    }

private:
    // CR LF, LF and a CR alone all end a line.
    bool atLineEnd() const { return m_text[m_at] == '\n' || m_text[m_at] == '\r'; }

    void skipLineEnd()
    {
        // CR LF is consumed as a pair; counted separately, it would double the line numbers in
        // messages.
        if (m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    // The statement keyword (other than VERSION, a common word) that begins the line at m_at, if any.
    std::string_view keywordAtLineStart() const
    {
        // Looks exactly at m_at with no blanks skipped, so an indented keyword inside a quoted
        // text does not count.
        std::size_t end = m_at;
        while (end < m_text.size() && isWordChar(m_text[end]))
            ++end;
        const std::string_view word = m_text.substr(m_at, end - m_at);
        return word != "VERSION" && isStatementKeyword(word) ? word : std::string_view();
    }

    // A quoted text may span lines (comments do). One that runs over a line
    // beginning with a statement keyword must end with the ';' of its
    // statement; otherwise its opening quote was unbalanced and the rest of
    // the file would be swallowed.
    void readString(Token& token)
    {
        // m_line moves on inside a text of several lines, so the opening line is kept for the
        // error.
        const std::size_t opened = m_line;
        std::string_view keyword;
        std::size_t keywordLine = 0;
        ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (atLineEnd()) {
                const std::size_t before = m_at;
                skipLineEnd();
                // The line end goes into the text as the file has it, CR LF included.
                token.text += m_text.substr(before, m_at - before);
                // Only the first keyword line is remembered, as the most likely place where a
                // quote was missing.
                if (keyword.empty() && m_at < m_text.size()) {
                    keyword = keywordAtLineStart();
                    keywordLine = m_line;
                }
                continue;
            }
            // A backslash escapes only a quote or another backslash. In "C:\temp" it stays part of
            // the text.
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size() &&
                (m_text[m_at + 1] == '"' || m_text[m_at + 1] == '\\'))
                ++m_at;
            token.text += m_text[m_at];
            ++m_at;
        }
        if (m_at >= m_text.size()) {
            m_error =
                Error{.file = m_fileName, .line = opened, .text = "the quoted text that starts here is never closed"};
            return;
        }
        ++m_at; // the closing quote
        if (keyword.empty())
            return;
        // A comment with a line "BO_ is explained here" passes, since its closing quote is
        // followed by ';'. With a forgotten closing quote, the next quote found usually opens
        // another text and has no ';' after it.
        std::size_t after = m_at;
        while (after < m_text.size() &&
               (m_text[after] == ' ' || m_text[after] == '\t' || m_text[after] == '\r' || m_text[after] == '\n'))
            ++after;
        if (after >= m_text.size() || m_text[after] != ';')
            m_error = Error{.file = m_fileName,
                            .line = opened,
                            .text = "the quoted text that starts here is not closed before the " +
                                    std::string(keyword) + " statement on line " + std::to_string(keywordLine)};
    }

    std::string_view m_text;
    const std::string& m_fileName;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    bool m_lineStart = true;
    std::optional<Error> m_error;
};

// The whole text must be the number: "12a", "-5", "+5", an empty text and a value beyond 64 bits
// all give nothing.
std::optional<std::uint64_t> unsignedNumber(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Takes forms such as "-40" and "1e-3", but no leading '+'. from_chars also reads "inf" and "nan",
// which the isfinite test turns away.
std::optional<double> realNumber(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// An attribute value as written: a number or a quoted text.
struct AttributeValue
{
    std::string text;
    // Decides how enumText reads a number: a bare 1 can be an index, a quoted "1" is literal text.
    bool quoted = false;
};

// Filled by two statements in either order: BA_DEF_ sets the enumeration texts, BA_DEF_DEF_ the
// default.
struct AttributeDefinition
{
    std::vector<std::string> enumValues;
    std::optional<AttributeValue> defaultValue;
};

// m_token is the first token not yet consumed. A statement reader is entered with m_token on its
// keyword and leaves it on the first token after what it read.
class Parser
{
public:
    // The lexer gets the parameter, not the member m_fileName, which is declared after it and not
    // yet constructed. The caller's text and file name must therefore outlive the parser.
    Parser(std::string_view text, const std::string& fileName) : m_lexer(text, fileName), m_fileName(fileName)
    {
        advance();
    }

    Result<DbcFile> run()
    {
        while (m_token.kind != TokenKind::End) {
            // A stray mark or quoted text between statements is stepped over one token at a time
            // until a word comes.
            if (m_token.kind != TokenKind::Word) {
                advance();
                continue;
            }
            // A copy, because the readers below replace m_token as they advance.
            const std::string keyword = m_token.text;
            // Asked first, because it takes only some forms of CM_ and BA_. Those it declines come
            // back unread and go to the branches below.
            if (readSignalStatement(keyword))
                continue;
            if (keyword == "NS_")
                skipNewSymbols();
            else if (keyword == "BU_")
                readNodes();
            else if (keyword == "BO_") {
                if (Status read = readMessage(); !read)
                    return std::unexpected(read.error());
            } else if (keyword == "BO_TX_BU_")
                readTransmitters();
            else if (keyword == "BA_DEF_")
                readAttributeDefinition();
            else if (keyword == "BA_DEF_DEF_")
                readAttributeDefault();
            else if (keyword == "BA_")
                readAttribute();
            else if (keyword == "CM_" || keyword == "VERSION" || keyword == "BS_")
                skipStatement(keyword != "CM_");
            else
                skipStatement(false);
        }
        // A lexer error looks like End to the loop above, so it must be checked before anything is
        // made of a half-read file.
        if (m_lexer.error())
            return fail(*m_lexer.error());
        attachSignalDetails();
        return finish();
    }

private:
    void advance() { m_token = m_lexer.next(); }

    bool atPunct(char c) const
    {
        return m_token.kind == TokenKind::Punct && m_token.text.size() == 1 && m_token.text[0] == c;
    }

    // End counts as a start, so loops that wait for the next statement also stop at the end of the
    // text. Indentation does not matter, only being first on the line.
    bool atStatementStart() const
    {
        return m_token.kind == TokenKind::End ||
               (m_token.firstOnLine && m_token.kind == TokenKind::Word && isStatementKeyword(m_token.text));
    }

    // Skips to just after the next ';', or to the next statement at a line
    // start. A statement without ';' (VERSION, BS_) ends with its line.
    void skipStatement(bool endsWithLine)
    {
        const std::size_t line = m_token.line;
        // The keyword is itself a statement start; without stepping past it, the loop would stop
        // at once and run() would see the same token again.
        advance();
        while (!atStatementStart()) {
            if (endsWithLine && m_token.line != line && m_token.firstOnLine)
                return;
            // Noted before advance() replaces the token, so that the ';' is consumed as well.
            const bool end = atPunct(';');
            advance();
            if (end)
                return;
        }
    }

    // The symbol list after NS_ is indented and may name statement keywords.
    void skipNewSymbols()
    {
        // Indentation alone separates the symbols from the next statement: an indented "CM_" is
        // still part of the list, while "BS_:" at the left margin ends it.
        advance();
        while (m_token.kind != TokenKind::End && !(m_token.firstOnLine && !m_token.indented))
            advance();
    }

    // Words up to the end of the current line.
    std::vector<Token> restOfLine(std::size_t line)
    {
        // Compares line numbers and ignores ';'. A quoted text that opens on this line is taken
        // whole, but what follows it on a later line is left to the caller.
        std::vector<Token> tokens;
        while (m_token.kind != TokenKind::End && m_token.line == line && !(m_token.firstOnLine && !tokens.empty())) {
            tokens.push_back(m_token);
            advance();
        }
        return tokens;
    }

    void readNodes()
    {
        m_hasNodes = true;
        const std::size_t line = m_token.line;
        advance();
        // The ':' after the keyword is a mark, not a word, and so drops out. Several BU_
        // statements add up.
        for (const Token& token : restOfLine(line)) {
            if (token.kind == TokenKind::Word)
                m_file.nodes.push_back(token.text);
        }
    }

    // "BO_ 256 Engine: 8 ECU" leaves the words 256, Engine, 8 and ECU, since the ':' is a mark;
    // the positions below rely on this. The sender may be missing. Identifier range and data
    // length are judged in finish(), once the attributes are known.
    Status readMessage()
    {
        const std::size_t line = m_token.line;
        advance();
        auto tokens = restOfLine(line);
        // BO_ <id> <name> : <dlc> <sender>
        std::vector<std::string> words;
        for (const Token& token : tokens) {
            if (token.kind == TokenKind::Word)
                words.push_back(token.text);
        }
        auto rawId = words.size() >= 1 ? unsignedNumber(words[0]) : std::nullopt;
        auto dlc = words.size() >= 3 ? unsignedNumber(words[2]) : std::nullopt;
        if (!rawId || words.size() < 3 || !dlc || *rawId > 0xFFFFFFFFu) {
            m_file.warnings.push_back(m_fileName + ": line " + std::to_string(line) +
                                      ": a message that cannot be read: skipped");
            // The signals of a skipped message go with it.
            skipSignals();
            return {};
        }
        Pending message;
        message.rawId = static_cast<std::uint32_t>(*rawId);
        message.message.name = words[1];
        // symbol keeps the name used in the file, even when finish() puts a long name into name.
        message.message.symbol = words[1];
        // The cap keeps a huge number within int; finish() still sees it as too long and skips the
        // message.
        message.message.dlc = static_cast<int>(std::min<std::uint64_t>(*dlc, 1000));
        message.message.line = line;
        // The placeholder name stands for no sender, so it must not enter the list as a node.
        if (words.size() >= 4 && words[3] != "Vector__XXX")
            message.message.transmitters.push_back(words[3]);
        readSignals(message.message);
        m_pending.push_back(std::move(message));
        return {};
    }

    void skipSignals()
    {
        while (m_token.kind == TokenKind::Word && m_token.text == "SG_") {
            const std::size_t line = m_token.line;
            advance();
            restOfLine(line);
        }
    }

    // SG_ <name> [mux] : <start>|<len>@<order><sign> (<factor>,<offset>) [<min>|<max>] "<unit>" <receivers>
    void readSignals(DbcMessage& message)
    {
        // Signals belong to the message only while SG_ lines follow directly; the first other
        // token ends the list.
        while (m_token.kind == TokenKind::Word && m_token.text == "SG_") {
            const std::size_t line = m_token.line;
            advance();
            auto tokens = restOfLine(line);
            if (auto signal = readSignal(tokens, line, message.symbol))
                message.signalList.push_back(std::move(*signal));
            // The unit is the only quoted text on the line and marks where the receivers begin.
            // They are collected for the message even if the signal itself was refused above.
            auto unit = std::ranges::find_if(tokens, [](const Token& t) { return t.kind == TokenKind::String; });
            if (unit == tokens.end())
                continue;
            for (auto it = std::next(unit); it != tokens.end(); ++it) {
                if (it->kind == TokenKind::Word && it->text != "Vector__XXX" &&
                    std::ranges::find(message.receivers, it->text) == message.receivers.end())
                    message.receivers.push_back(it->text);
            }
        }
    }

    // BO_TX_BU_ <id> : <node>,<node>... ;
    void readTransmitters()
    {
        advance();
        std::optional<std::uint64_t> id;
        if (m_token.kind == TokenKind::Word)
            id = unsignedNumber(m_token.text);
        std::vector<std::string> nodes;
        while (!atStatementStart() && !atPunct(';')) {
            // The identifier is still the current token when the loop starts; the number test
            // keeps it out of the node list.
            if (m_token.kind == TokenKind::Word && !unsignedNumber(m_token.text))
                nodes.push_back(m_token.text);
            advance();
        }
        if (atPunct(';'))
            advance();
        // A later statement for the same identifier replaces the earlier list.
        if (id)
            m_extraTransmitters[*id] = std::move(nodes);
    }

    // BA_DEF_ [BU_|BO_|SG_|EV_] "<name>" <type> [...] ;
    void readAttributeDefinition()
    {
        advance();
        // Absent for an attribute of the whole network, where the name follows the keyword
        // directly.
        if (m_token.kind == TokenKind::Word)
            advance(); // the object kind
        if (m_token.kind != TokenKind::String) {
            skipRest();
            return;
        }
        const std::string name = m_token.text;
        advance();
        // Reuses an existing entry, so a default that was read earlier survives.
        AttributeDefinition& definition = m_definitions[name];
        if (m_token.kind == TokenKind::Word && m_token.text == "ENUM") {
            advance();
            definition.enumValues.clear();
            while (!atStatementStart() && !atPunct(';')) {
                // The order of the texts matters: enumText uses their positions, from 0, as
                // indexes.
                if (m_token.kind == TokenKind::String)
                    definition.enumValues.push_back(m_token.text);
                advance();
            }
        }
        skipRest();
    }

    // The quoted attribute name after the keyword, or nothing (the statement is then skipped).
    std::optional<std::string> attributeName()
    {
        advance();
        if (m_token.kind != TokenKind::String) {
            skipRest();
            return std::nullopt;
        }
        std::string name = m_token.text;
        // Leaves m_token on what follows the name, which is an object kind or the value.
        advance();
        return name;
    }

    // A number or a quoted text, taken when the current token is one.
    std::optional<AttributeValue> takeValue()
    {
        if (m_token.kind != TokenKind::String && m_token.kind != TokenKind::Word)
            return std::nullopt;
        AttributeValue value{m_token.text, m_token.kind == TokenKind::String};
        advance();
        return value;
    }

    // BA_DEF_DEF_ "<name>" <value> ;
    void readAttributeDefault()
    {
        auto name = attributeName();
        if (!name)
            return;
        // A default without a definition still creates an entry, just with no enumeration texts.
        if (auto value = takeValue())
            m_definitions[*name].defaultValue = std::move(*value);
        skipRest();
    }

    // BA_ "<name>" [BU_ <node> | BO_ <id> | SG_ <id> <signal> | EV_ <name>] <value> ;
    void readAttribute()
    {
        auto name = attributeName();
        if (!name)
            return;
        // Only message attributes are kept here. Those of nodes, signals and environment variables
        // are skipped, and network attributes went to readNetworkAttribute before.
        if (m_token.kind == TokenKind::Word && m_token.text == "BO_") {
            advance();
            auto id = m_token.kind == TokenKind::Word ? unsignedNumber(m_token.text) : std::nullopt;
            advance();
            auto value = takeValue();
            // Stored under the number as written, bit 31 included; a repeated statement replaces
            // the value.
            if (id && value)
                m_messageAttributes[{*id, *name}] = std::move(*value);
        }
        skipRest();
    }

    // Unlike skipStatement, this does not step over the current token first, as the caller is
    // already past the keyword. It does nothing when the next statement has been reached, so a
    // missing ';' costs no further statement.
    void skipRest()
    {
        while (!atStatementStart()) {
            const bool end = atPunct(';');
            advance();
            if (end)
                return;
        }
    }

    // The message's own value wins over the default of the definition. Nothing is returned when
    // neither exists.
    std::optional<AttributeValue> attribute(std::uint32_t rawId, const std::string& name) const
    {
        if (auto found = m_messageAttributes.find({rawId, name}); found != m_messageAttributes.end())
            return found->second;
        if (auto definition = m_definitions.find(name); definition != m_definitions.end())
            return definition->second.defaultValue;
        return std::nullopt;
    }

    // An enumeration value may be written as its index or as its text.
    std::string enumText(const std::string& name, const AttributeValue& value) const
    {
        // With the texts "StandardCAN" and "ExtendedCAN", a bare 1 gives "ExtendedCAN". A quoted
        // value and an index past the list come back as written.
        auto definition = m_definitions.find(name);
        if (!value.quoted && definition != m_definitions.end()) {
            if (auto index = unsignedNumber(value.text); index && *index < definition->second.enumValues.size())
                return definition->second.enumValues[*index];
        }
        return value.text;
    }

    Result<DbcFile> finish()
    {
        for (Pending& pending : m_pending) {
            DbcMessage& message = pending.message;
            const std::string where =
                m_fileName + ": line " + std::to_string(message.line) + ": message " + message.name;
            // A container for signals that belong to no message. It is dropped before the
            // identifier checks, where a refusal would fail the whole file.
            if (message.name == "VECTOR__INDEPENDENT_SIG_MSG")
                continue;

            message.extended = (pending.rawId & ExtendedFlag) != 0;
            message.id = message.extended ? pending.rawId & ~ExtendedFlag : pending.rawId;
            bool fd = false;
            // The frame format can make a message extended even when bit 31 is not set, so it is
            // read before the identifier is checked against 11 bits.
            if (auto format = attribute(pending.rawId, "VFrameFormat")) {
                const std::string text = enumText("VFrameFormat", *format);
                fd = text.ends_with("_FD");
                if (text.starts_with("Extended") || text == "J1939PG")
                    message.extended = true;
            }
            // An identifier out of range ends the whole read with an error, unlike the warnings
            // below, which drop one message.
            auto refuse = [&](std::string text) {
                return fail(
                    {.file = m_fileName, .line = message.line, .text = "message " + message.name + ": " + text});
            };
            // 2047 is the last standard identifier; 2048 without bit 31 or an extended frame
            // format is refused.
            if (!message.extended && message.id > Max11Bits)
                return refuse("standard identifier " + std::to_string(message.id) +
                              " is above 0x7FF; an extended identifier has bit 31 set");
            if (message.id > Max29Bits)
                return refuse("identifier " + std::to_string(message.id) + " is above 0x1FFFFFFF");

            if (fd) {
                m_file.warnings.push_back(where + " is a CAN FD frame: skipped");
                continue;
            }
            if (message.dlc < 1 || message.dlc > 8) {
                m_file.warnings.push_back(where + " has " + std::to_string(message.dlc) +
                                          " data bytes: skipped (a frame carries 1 to 8)");
                continue;
            }
            // The value may be the attribute's default. Zero or less leaves the cycle time unset;
            // 99.6 becomes 100.
            if (auto cycle = attribute(pending.rawId, "GenMsgCycleTime")) {
                if (auto value = realNumber(cycle->text); value && *value > 0 && *value < 4.0e9)
                    message.cycleTimeMs = static_cast<std::uint32_t>(std::lround(*value));
            }
            // Only a quoted, non-empty text replaces the name; an empty default would otherwise
            // erase it.
            if (auto longName = attribute(pending.rawId, "SystemMessageLongSymbol");
                longName && longName->quoted && !longName->text.empty())
                message.name = longName->text;
            // Adds to the sender from the BO_ line, without repeating it.
            if (auto extra = m_extraTransmitters.find(pending.rawId); extra != m_extraTransmitters.end()) {
                for (const std::string& node : extra->second) {
                    if (std::ranges::find(message.transmitters, node) == message.transmitters.end())
                        message.transmitters.push_back(node);
                }
            }
            m_file.messages.push_back(std::move(message));
        }
        if (!m_hasNodes)
            m_file.nodes.clear();
        // Gives the collected file away, so the parser can run only once.
        return std::move(m_file);
    }

    // The statements that describe signals, and the network attributes.
    // Returns false, having read nothing, for a statement that is not one of them.
    bool readSignalStatement(const std::string& keyword)
    {
        if (keyword == "CM_") {
            // Reading from a copy leaves m_lexer and m_token untouched, so on false another reader
            // can start from the same keyword.
            Lexer ahead = m_lexer;
            const Token object = ahead.next();
            if (object.kind != TokenKind::Word || (object.text != "SG_" && object.text != "BO_"))
                return false;
            readObjectComment();
        } else if (keyword == "VAL_") {
            readValueDescriptions();
        } else if (keyword == "SIG_VALTYPE_") {
            readSignalValueType();
        } else if (keyword == "SG_MUL_VAL_") {
            readExtendedMultiplexing();
        } else if (keyword == "BA_") {
            Lexer ahead = m_lexer;
            const Token name = ahead.next();
            const Token object = ahead.next();
            // An attribute with an object kind after its name is left to readAttribute, and so is
            // one without a readable name, which is skipped there.
            if (name.kind != TokenKind::String ||
                (object.kind == TokenKind::Word &&
                 (object.text == "BU_" || object.text == "BO_" || object.text == "SG_" || object.text == "EV_")))
                return false;
            readNetworkAttribute();
        } else {
            return false;
        }
        return true;
    }

    // The words and marks of an SG_ line after the keyword, read in order.
    class SignalTokens
    {
    public:
        // Keeps a reference, so the token list must outlive the object.
        explicit SignalTokens(const std::vector<Token>& tokens) : m_tokens(tokens) {}

        bool atEnd() const { return m_at >= m_tokens.size(); }
        const Token* peek() const { return atEnd() ? nullptr : &m_tokens[m_at]; }
        // Moves on only when the token is a word. An optional part can therefore be tried and, if
        // absent, the next part still starts at the same token.
        std::optional<std::string> word()
        {
            if (atEnd() || m_tokens[m_at].kind != TokenKind::Word)
                return std::nullopt;
            return m_tokens[m_at++].text;
        }
        bool punct(char c)
        {
            if (atEnd() || m_tokens[m_at].kind != TokenKind::Punct || m_tokens[m_at].text[0] != c)
                return false;
            ++m_at;
            return true;
        }
        // Consumes the word even when it is not a number; the caller gives up the signal in that
        // case.
        std::optional<double> number()
        {
            auto text = word();
            return text ? realNumber(*text) : std::nullopt;
        }
        std::size_t position() const { return m_at; }

    private:
        const std::vector<Token>& m_tokens;
        std::size_t m_at = 0;
    };

    // "M", "mN" or "mNM" after a signal's name.
    static bool readMultiplexing(std::string_view text, Signal& signal)
    {
        // "m3" is page 3 and "m3M" is page 3 of a signal that is itself a multiplexor. "mM" has no
        // page and fails after the multiplexor flag was set, so on false the caller must drop the
        // signal.
        if (text == "M") {
            signal.multiplexor = true;
            return true;
        }
        if (text.size() < 2 || text[0] != 'm')
            return false;
        text.remove_prefix(1);
        if (text.ends_with('M')) {
            signal.multiplexor = true;
            text.remove_suffix(1);
        }
        auto page = unsignedNumber(text);
        if (!page || *page > 0xFFFFFFFFu)
            return false;
        signal.multiplexPage = static_cast<std::uint32_t>(*page);
        return true;
    }

    // <name> [mux] : <start>|<length>@<order><sign> (<factor>,<offset>) [<min>|<max>] "<unit>" <receivers>
    std::optional<Signal> readSignal(const std::vector<Token>& tokens, std::size_t line, const std::string& message)
    {
        // Yields a complete signal or, through refuse, a warning and nothing. "Speed : 8|16@1+
        // (0.1,0) [0|6553.5]" becomes 16 unsigned Intel bits from bit 8 with factor 0.1.
        Signal signal;
        SignalTokens in(tokens);
        auto name = in.word();
        auto refuse = [&](const std::string& why) -> std::optional<Signal> {
            m_file.warnings.push_back(m_fileName + ": line " + std::to_string(line) + ": message " + message +
                                      ": signal " + (name ? *name : std::string("?")) + " " + why + ": skipped");
            return std::nullopt;
        };
        if (!name)
            return refuse("has no name");
        signal.name = *name;
        // Without a mark the next token is ':', so word() gives nothing and consumes nothing.
        if (auto mux = in.word(); mux && !readMultiplexing(*mux, signal))
            return refuse("has a multiplexing mark \"" + *mux + "\" that cannot be read");
        // A missing mark leaves its part empty instead of returning at once; the test further down
        // reports all of these cases together.
        auto start = in.punct(':') ? in.word() : std::nullopt;
        auto length = in.punct('|') ? in.word() : std::nullopt;
        auto order = in.punct('@') ? in.word() : std::nullopt;
        // "1+" is one word; "1 +" two.
        if (order && order->size() == 1) {
            if (auto sign = in.word())
                *order += *sign;
        }
        auto startBit = start ? unsignedNumber(*start) : std::nullopt;
        auto bits = length ? unsignedNumber(*length) : std::nullopt;
        if (!startBit || !bits || !order || order->size() != 2 || (order->at(0) != '0' && order->at(0) != '1') ||
            (order->at(1) != '+' && order->at(1) != '-'))
            return refuse("has a layout that cannot be read");
        if (*bits < 1 || *bits > 64 || *startBit > 511)
            return refuse("has " + std::to_string(*bits) + " bits from bit " + std::to_string(*startBit) +
                          " (1 to 64 bits from bit 0 to 511 can be kept)");
        signal.startBit = static_cast<int>(*startBit);
        signal.length = static_cast<int>(*bits);
        signal.byteOrder = order->at(0) == '1' ? ByteOrder::Intel : ByteOrder::Motorola;
        // Keeps the sign as written, since SIG_VALTYPE_ may later change valueType to a
        // floating-point type.
        signal.signMark = order->at(1) == '-';
        signal.valueType = signal.signMark ? SignalValueType::Signed : SignalValueType::Unsigned;
        std::optional<double> factor, offset, minimum, maximum;
        // Evaluated left to right and stopped at the first mismatch, so all four numbers are set
        // when the branch is taken.
        if (in.punct('(') && (factor = in.number()) && in.punct(',') && (offset = in.number()) && in.punct(')') &&
            in.punct('[') && (minimum = in.number()) && in.punct('|') && (maximum = in.number()) && in.punct(']')) {
            signal.factor = *factor;
            signal.offset = *offset;
            signal.minimum = *minimum;
            signal.maximum = *maximum;
        } else {
            return refuse("has a scaling or range that cannot be read");
        }
        // The unit is optional here: without it the signal is kept, with no unit and no receivers.
        if (const Token* unit = in.peek(); unit && unit->kind == TokenKind::String) {
            signal.unit = unit->text;
            for (std::size_t at = in.position() + 1; at < tokens.size(); ++at) {
                const Token& token = tokens[at];
                if (token.kind == TokenKind::Word && token.text != "Vector__XXX" &&
                    std::ranges::find(signal.receivers, token.text) == signal.receivers.end())
                    signal.receivers.push_back(token.text);
            }
        }
        return signal;
    }

    // The message identifier and signal name that open CM_ SG_, VAL_, SIG_VALTYPE_ and SG_MUL_VAL_.
    std::optional<std::pair<std::uint64_t, std::string>> signalKey()
    {
        // When the first token is not a number, nothing is consumed. When the name is missing, the
        // identifier already is, so callers finish with skipRest() either way.
        auto id = m_token.kind == TokenKind::Word ? unsignedNumber(m_token.text) : std::nullopt;
        if (!id)
            return std::nullopt;
        advance();
        if (m_token.kind != TokenKind::Word)
            return std::nullopt;
        std::string name = m_token.text;
        advance();
        return std::pair{*id, std::move(name)};
    }

    // CM_ SG_ <id> <signal> "<text>" ;   CM_ BO_ <id> "<text>" ;
    void readObjectComment()
    {
        // readSignalStatement has already looked ahead, so the token after CM_ is known to be SG_
        // or BO_.
        advance();
        const bool ofSignal = m_token.text == "SG_";
        advance();
        if (ofSignal) {
            auto key = signalKey();
            if (key && m_token.kind == TokenKind::String)
                m_signalComments[*key] = m_token.text;
        } else if (auto id = m_token.kind == TokenKind::Word ? unsignedNumber(m_token.text) : std::nullopt) {
            advance();
            if (m_token.kind == TokenKind::String)
                m_messageComments[*id] = m_token.text;
        }
        skipRest();
    }

    // VAL_ <id> <signal> <value> "<text>" ... ;  (VAL_ of an environment variable has no identifier)
    void readValueDescriptions()
    {
        advance();
        auto key = signalKey();
        if (!key) {
            skipRest();
            return;
        }
        std::vector<SignalValueText> values;
        // Gathers pairs in file order: 1 "First" 0 "Neutral" gives two entries. A number without a
        // text after it is dropped, and the token that follows is examined afresh.
        while (!atStatementStart() && !atPunct(';')) {
            auto value = m_token.kind == TokenKind::Word ? realNumber(m_token.text) : std::nullopt;
            advance();
            if (value && m_token.kind == TokenKind::String) {
                values.push_back({*value, m_token.text});
                advance();
            }
        }
        // A second VAL_ for the same signal replaces the first list.
        m_signalValues[*key] = std::move(values);
        skipRest();
    }

    // SIG_VALTYPE_ <id> <signal> : <1 float | 2 double> ;
    void readSignalValueType()
    {
        advance();
        auto key = signalKey();
        // The colon is accepted but not required.
        if (key && atPunct(':'))
            advance();
        // Another code stores nothing, so the type from the sign on the SG_ line stays.
        if (key && m_token.kind == TokenKind::Word) {
            if (m_token.text == "1")
                m_signalValueTypes[*key] = SignalValueType::Float;
            else if (m_token.text == "2")
                m_signalValueTypes[*key] = SignalValueType::Double;
        }
        skipRest();
    }

    // SG_MUL_VAL_ <id> <signal> <multiplexor> <from>-<to>, ... ;
    void readExtendedMultiplexing()
    {
        const std::size_t line = m_token.line;
        advance();
        // Only the first line per message is recorded, which gives one warning for each message
        // instead of one for each statement.
        if (auto key = signalKey(); key && !m_extendedMultiplexing.contains(key->first))
            m_extendedMultiplexing[key->first] = line;
        skipRest();
    }

    // BA_ "<name>" <value> ;  an attribute of the whole network.
    void readNetworkAttribute()
    {
        // Without a name, attributeName() has already skipped the statement; skipping again could
        // swallow the following one.
        if (auto name = attributeName()) {
            if (auto value = takeValue())
                m_networkAttributes[*name] = std::move(*value);
            skipRest();
        }
    }

    // The same fallback to the default as attribute(), for values that belong to no object.
    std::optional<AttributeValue> networkAttribute(const std::string& name) const
    {
        if (auto found = m_networkAttributes.find(name); found != m_networkAttributes.end())
            return found->second;
        if (auto definition = m_definitions.find(name); definition != m_definitions.end())
            return definition->second.defaultValue;
        return std::nullopt;
    }

    // Puts what later statements say about signals and messages into the messages read.
    void attachSignalDetails()
    {
        if (auto protocol = networkAttribute("ProtocolType"))
            m_file.j1939 = enumText("ProtocolType", *protocol) == "J1939";
        if (auto baudRate = networkAttribute("Baudrate")) {
            // A missing, unreadable or non-positive rate leaves baudRate as it was.
            if (auto value = realNumber(baudRate->text); value && *value > 0 && *value < 4.0e9)
                m_file.baudRate = static_cast<std::uint32_t>(std::lround(*value));
        }
        for (Pending& pending : m_pending) {
            DbcMessage& message = pending.message;
            if (auto comment = m_messageComments.find(pending.rawId); comment != m_messageComments.end())
                message.comment = comment->second;
            if (auto format = attribute(pending.rawId, "VFrameFormat"))
                message.j1939 = enumText("VFrameFormat", *format) == "J1939PG";
            // The network's protocol marks all its messages, whatever their own frame format says.
            message.j1939 = message.j1939 || m_file.j1939;
            for (Signal& signal : message.signalList) {
                // Built from the raw number, as the statements write it. It is widened to 64 bits
                // to match the map keys, so a statement with a larger identifier simply finds no
                // message.
                const std::pair key{std::uint64_t{pending.rawId}, signal.name};
                // Replaces the signed or unsigned type that readSignal took from the sign.
                if (auto type = m_signalValueTypes.find(key); type != m_signalValueTypes.end())
                    signal.valueType = type->second;
                if (auto comment = m_signalComments.find(key); comment != m_signalComments.end())
                    signal.comment = comment->second;
                if (auto values = m_signalValues.find(key); values != m_signalValues.end())
                    signal.values = values->second;
            }
            if (auto extended = m_extendedMultiplexing.find(pending.rawId); extended != m_extendedMultiplexing.end())
                m_file.warnings.push_back(m_fileName + ": line " + std::to_string(extended->second) + ": message " +
                                          message.symbol +
                                          ": extended multiplexing (SG_MUL_VAL_) is not kept; its signals read as "
                                          "simple multiplexing");
        }
    }

    // rawId stays apart from message.id because the maps are searched with bit 31 still in place,
    // while finish() removes it from message.id.
    struct Pending
    {
        std::uint32_t rawId = 0;
        DbcMessage message;
    };

    Lexer m_lexer;
    Token m_token;
    std::string m_fileName;
    DbcFile m_file;
    bool m_hasNodes = false;
    // In file order, which is also the order of the messages in the result.
    std::vector<Pending> m_pending;
    // Keyed by name alone, so definitions of the same name for different object kinds share one
    // entry.
    std::map<std::string, AttributeDefinition> m_definitions;
    // The identifiers in this and the following maps are as read, unchecked. An entry that matches
    // no message has no effect.
    std::map<std::pair<std::uint64_t, std::string>, AttributeValue> m_messageAttributes;
    std::map<std::uint64_t, std::vector<std::string>> m_extraTransmitters;
    std::map<std::pair<std::uint64_t, std::string>, std::string> m_signalComments;
    std::map<std::pair<std::uint64_t, std::string>, std::vector<SignalValueText>> m_signalValues;
    std::map<std::pair<std::uint64_t, std::string>, SignalValueType> m_signalValueTypes;
    std::map<std::uint64_t, std::string> m_messageComments;
    std::map<std::uint64_t, std::size_t> m_extendedMultiplexing; // the line of the first SG_MUL_VAL_ per message
    std::map<std::string, AttributeValue> m_networkAttributes;
};

} // namespace

Result<DbcFile> readDbc(std::string_view bytes, const std::string& fileName)
{
    // The parser keeps only a view of the converted text, so the string must live until run()
    // returns.
    const std::string text = toUtf8(bytes);
    return Parser(text, fileName).run();
}

} // namespace velmira
