/*
 * Converts between the project's signal database and the DBC text it is stored as. Reading goes
 * from the file through readDbc() to messages reduced by signalMessageOf(), with repeated
 * identifiers dropped; writing renders the whole text anew from the database. Only what
 * SignalDatabase holds survives a round trip, so other content of a DBC file is lost once it is
 * saved from here. Loading tells a missing file, which is no error, from one that cannot be read
 * or parsed.
 */
#include "core/exchange/SignalFile.h"

#include "core/base/AtomicFile.h"
#include "core/base/ProjectFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmira {

namespace {

// DBC files mark a 29-bit identifier by setting bit 31 of the number in the message line.
constexpr std::uint32_t ExtendedFlag = 0x80000000u;
// The DBC placeholder for "no node". It fills the sender and receiver fields, which may not be
// left empty, and is kept out of the node list.
constexpr std::string_view NoNode = "Vector__XXX";

// The shortest text that reads back to the same double.
std::string number(double value)
{
    // std::to_chars() ignores the locale, so the decimal separator is a point everywhere, as DBC
    // needs. The shortest form of a double takes at most 24 characters, which fits the buffer.
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string("0");
}

// Quotes and backslashes get a backslash in front, since a bare quote would end the string early;
// other characters, line breaks included, pass unchanged.
std::string dbcString(std::string_view text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

// The identifier as DBC writes it, in decimal: 0x181 with 11 bits gives 385, and 0x18FEF100 with
// 29 bits becomes 0x98FEF100, written 2566844672. Every section that refers to a message must use
// this same number.
std::string rawId(const SignalMessage& message)
{
    return std::to_string(message.extended ? message.id | ExtendedFlag : message.id);
}

// Gives " m3" for a signal on page 3, " M" for a multiplexor, " m3M" for one that is both, and
// nothing for a plain signal. The leading space is included so that the caller can append it
// straight to the name.
std::string multiplexing(const Signal& signal)
{
    std::string text;
    if (signal.multiplexPage)
        text = "m" + std::to_string(*signal.multiplexPage);
    if (signal.multiplexor)
        text += "M";
    return text.empty() ? text : " " + text;
}

std::string joined(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::string(NoNode);
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

// Every node the file names: the listed ones, then the senders and receivers not listed.
std::vector<std::string> allNodes(const SignalDatabase& database)
{
    // The listed nodes keep their order and come first; the others follow in order of first use,
    // each once.
    std::vector<std::string> nodes = database.nodes;
    auto add = [&](const std::string& node) {
        if (!node.empty() && node != NoNode && std::ranges::find(nodes, node) == nodes.end())
            nodes.push_back(node);
    };
    for (const SignalMessage& message : database.messages) {
        add(message.transmitter);
        for (const Signal& signal : message.signalList)
            std::ranges::for_each(signal.receivers, add);
    }
    return nodes;
}

} // namespace

SignalMessage signalMessageOf(const DbcMessage& message)
{
    SignalMessage kept;
    kept.id = message.id;
    kept.extended = message.extended;
    // The symbol takes precedence, and the plain name serves only when there is none.
    kept.name = message.symbol.empty() ? message.name : message.symbol;
    kept.dlc = message.dlc;
    // SignalMessage holds a single sender, so only the first transmitter is kept; an empty one is
    // rendered as the placeholder node.
    kept.transmitter = message.transmitters.empty() ? std::string() : message.transmitters.front();
    kept.cycleTimeMs = message.cycleTimeMs;
    kept.comment = message.comment;
    kept.signalList = message.signalList;
    return kept;
}

// The order of the sections matters: nodes and messages come before the comments, value texts and
// value types that refer to them, and attributes are defined before they get defaults and values.
// The same database always gives the same text, so texts can be compared to see whether anything
// changed.
std::string renderSignalFile(const SignalDatabase& database)
{
    std::string text = "VERSION \"\"\n\n\nNS_ :\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tBA_DEF_DEF_\n\tSIG_VALTYPE_\n\n"
                       "BS_:\n\nBU_:";
    for (const std::string& node : allNodes(database))
        text += " " + node;
    text += "\n\n";
    for (const SignalMessage& message : database.messages) {
        text += "BO_ " + rawId(message) + " " + message.name + ": " + std::to_string(message.dlc) + " " +
                (message.transmitter.empty() ? std::string(NoNode) : message.transmitter) + "\n";
        for (const Signal& signal : message.signalList) {
            // An unsigned Intel signal of 16 bits from bit 8, with factor 0.1 and offset 0, begins
            // "Speed : 8|16@1+ (0.1,0)". After the @, 1 stands for Intel and 0 for Motorola.
            text += " SG_ " + signal.name + multiplexing(signal) + " : " + std::to_string(signal.startBit) + "|" +
                    std::to_string(signal.length) + "@" + (signal.byteOrder == ByteOrder::Intel ? "1" : "0") +
                    (signal.signMark ? "-" : "+") + " (" + number(signal.factor) + "," + number(signal.offset) + ") [" +
                    number(signal.minimum) + "|" + number(signal.maximum) + "] " + dbcString(signal.unit) + " " +
                    joined(signal.receivers) + "\n";
        }
        text += "\n";
    }
    text += "\n";
    for (const SignalMessage& message : database.messages) {
        if (!message.comment.empty())
            text += "CM_ BO_ " + rawId(message) + " " + dbcString(message.comment) + ";\n";
        for (const Signal& signal : message.signalList) {
            if (!signal.comment.empty())
                text += "CM_ SG_ " + rawId(message) + " " + signal.name + " " + dbcString(signal.comment) + ";\n";
        }
    }
    text += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 2147483647;\n";
    // Without a known rate the attribute is not even defined, so the file does not state a rate of
    // 0.
    if (database.baudRate != 0)
        text += "BA_DEF_ \"Baudrate\" INT 0 2147483647;\n";
    text += "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\n";
    if (database.baudRate != 0) {
        text += "BA_DEF_DEF_ \"Baudrate\" 0;\n";
        text += "BA_ \"Baudrate\" " + std::to_string(database.baudRate) + ";\n";
    }
    for (const SignalMessage& message : database.messages) {
        // A cycle time of 0 equals the default written above and needs no line of its own.
        if (message.cycleTimeMs != 0)
            text += "BA_ \"GenMsgCycleTime\" BO_ " + rawId(message) + " " + std::to_string(message.cycleTimeMs) + ";\n";
    }
    for (const SignalMessage& message : database.messages) {
        for (const Signal& signal : message.signalList) {
            if (signal.values.empty())
                continue;
            text += "VAL_ " + rawId(message) + " " + signal.name;
            for (const SignalValueText& value : signal.values)
                text += " " + number(value.value) + " " + dbcString(value.text);
            text += " ;\n";
        }
    }
    for (const SignalMessage& message : database.messages) {
        for (const Signal& signal : message.signalList) {
            // DBC takes a signal for an integer unless this section says otherwise, so only Float
            // (1) and Double (2) are written. Without these lines the raw bits would be read back
            // as integers.
            if (signal.valueType == SignalValueType::Float || signal.valueType == SignalValueType::Double)
                text += "SIG_VALTYPE_ " + rawId(message) + " " + signal.name + " : " +
                        (signal.valueType == SignalValueType::Float ? "1" : "2") + ";\n";
        }
    }
    return text;
}

Result<LoadedSignals> readSignalText(std::string_view bytes, const std::string& fileName)
{
    auto dbc = readDbc(bytes, fileName);
    if (!dbc)
        return std::unexpected(dbc.error());
    LoadedSignals loaded;
    loaded.warnings = std::move(dbc->warnings);
    loaded.database.nodes = std::move(dbc->nodes);
    loaded.database.baudRate = dbc->baudRate;
    for (const DbcMessage& message : dbc->messages) {
        // Identifier and format together must be unique in the database, as lookups go by both. A
        // later message with the same pair is dropped with its signals, and a warning names its
        // line.
        if (loaded.database.find(message.id, message.extended))
            loaded.warnings.push_back(fileName + ": line " + std::to_string(message.line) + ": message " +
                                      message.symbol + " repeats an identifier and format; the first is kept");
        else
            loaded.database.messages.push_back(signalMessageOf(message));
    }
    return loaded;
}

Result<std::optional<LoadedSignals>> loadProjectSignals(const std::string& projectDir)
{
    const std::string path = joinPath(projectDir, SignalFileName);
    std::error_code error;
    // An empty optional inside a successful result means that the project has no signals file,
    // which callers must tell from an error.
    if (!std::filesystem::exists(path, error))
        return std::optional<LoadedSignals>();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A file that could not be opened ends here. An empty one passes, because inserting an empty
    // buffer sets the fail state of `content`, not of `in`.
    if (!in && !in.eof())
        return fail({.file = std::string(SignalFileName), .text = "cannot be read"});
    // The bare file name is passed instead of the path, so messages do not carry the project's
    // folder.
    auto loaded = readSignalText(content.str(), std::string(SignalFileName));
    if (!loaded)
        return std::unexpected(loaded.error());
    return std::optional<LoadedSignals>(std::move(*loaded));
}

Status saveProjectSignals(const std::string& projectDir, const SignalDatabase& database)
{
    return saveFileLocked(joinPath(projectDir, SignalFileName), renderSignalFile(database));
}

} // namespace velmira
