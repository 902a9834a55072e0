// What a DBC file says about the contents of a frame: its signals, each with
// its place in the data bytes, its scaling, unit, receivers, comment, value
// descriptions and multiplexing, and the message that carries them.
//
// These are plain values: the DBC reader fills them, the project's signals
// file stores them, and the signal table, the checks and the aligned auto-map
// read them. Nothing here reads or writes a file or fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmira {

// "@1" in a DBC file: least significant byte first; "@0": most significant first.
enum class ByteOrder
{
    Intel,
    Motorola,
};

// Unsigned or signed ("+" or "-"), or IEEE floating point (SIG_VALTYPE_ 1 or 2).
enum class SignalValueType
{
    Unsigned,
    Signed,
    Float,
    Double,
};

// One value description of a VAL_ statement: `value "text"`.
struct SignalValueText
{
    double value = 0;
    std::string text;

    bool operator==(const SignalValueText&) const = default;
};

struct Signal
{
    std::string name;
    bool multiplexor = false;                   // "M": its value selects the page
    std::optional<std::uint32_t> multiplexPage; // "mN": present only on page N
    int startBit = 0;                           // as the file writes it
    int length = 0;                             // bits
    ByteOrder byteOrder = ByteOrder::Intel;
    SignalValueType valueType = SignalValueType::Unsigned;
    bool signMark = false; // the layout's "-": signed, or for a float or double kept as the file writes it
    double factor = 1;
    double offset = 0;
    double minimum = 0;
    double maximum = 0;
    std::string unit;
    std::vector<std::string> receivers; // without the placeholder Vector__XXX
    std::string comment;
    std::vector<SignalValueText> values; // in the file's order

    bool operator==(const Signal&) const = default;
};

// The message of a DBC file that carries signals, keyed by identifier and format.
struct SignalMessage
{
    std::uint32_t id = 0; // without the extended flag
    bool extended = false;
    std::string name; // the symbol of its BO_ statement
    int dlc = 0;
    std::string transmitter;       // empty when the file names none
    std::uint32_t cycleTimeMs = 0; // 0 when the file gives none
    std::string comment;
    std::vector<Signal> signalList; // in the file's order

    bool operator==(const SignalMessage&) const = default;
};

// The messages a project keeps signals of, with what the file says about the
// whole network.
struct SignalDatabase
{
    std::vector<std::string> nodes;
    std::uint32_t baudRate = 0; // the network's bit rate; 0 when unknown
    std::vector<SignalMessage> messages;

    // The message with this identifier and format, or nullptr.
    const SignalMessage* find(std::uint32_t id, bool extended) const;

    // Puts each message in place of the one with the same identifier and
    // format, or after the others; adds the nodes not yet listed.
    void update(const std::vector<SignalMessage>& updated, const std::vector<std::string>& moreNodes);

    bool operator==(const SignalDatabase&) const = default;
};

// "unsigned", "signed", "float", "double".
const char* valueTypeName(SignalValueType type);

// "intel", "motorola".
const char* byteOrderName(ByteOrder order);

} // namespace velmira
