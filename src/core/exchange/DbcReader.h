// A reader for the parts of a DBC file that describe which frames travel on a
// bus and what they carry: the node list, the messages with their sender and
// the receivers of their signals, the cycle time and frame format attributes,
// the long message names, and each message's signals (layout, scaling, unit,
// receivers, value type, comment, value descriptions, multiplexing) with the
// network's bit rate and protocol. Everything else (value tables, environment
// variables, signal groups) is stepped over without being interpreted.
// Extended multiplexing (SG_MUL_VAL_) is not kept: each message that uses it
// gets a warning, and its signals read as simple multiplexing.
//
// The text may be UTF-16 with its byte-order mark, UTF-8 or Windows-1252, its
// lines ended by CR LF, LF or CR alone; names come back as UTF-8. Messages
// the converter cannot carry (the pseudo message of independent signals, CAN
// FD frames, a data length of 0 or above 8) are left out, each with a warning
// that names its line. readDbc() fails only on what makes the file unusable:
// a standard identifier above 0x7FF, or a quoted text that is never closed or
// runs over a statement (an unbalanced quote, which would swallow the rest of
// the file); the error names the file and the line.
#pragma once

#include "core/base/Error.h"
#include "core/signals/Signal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

struct DbcMessage
{
    std::uint32_t id = 0; // without the extended flag
    bool extended = false;
    int dlc = 0;
    std::string name;                      // the long name when the file gives one
    std::vector<std::string> transmitters; // the sender first, then further transmitters
    std::vector<std::string> receivers;    // every node that receives one of its signals
    std::uint32_t cycleTimeMs = 0;         // 0 when neither the message nor the default gives one
    std::size_t line = 0;                  // 1-based line of its BO_ statement
    std::string symbol;                    // the name its BO_ statement gives
    std::string comment;
    std::vector<Signal> signalList; // in the file's order; a signal that cannot be read is left out with a warning
    bool j1939 = false;             // its VFrameFormat is J1939PG, or the file's ProtocolType is J1939
};

struct DbcFile
{
    std::vector<std::string> nodes; // empty when the file has no node list
    std::vector<DbcMessage> messages;
    std::vector<std::string> warnings; // one per message or signal left out, naming its line
    std::uint32_t baudRate = 0;        // the Baudrate attribute; 0 when the file gives none
    bool j1939 = false;                // the ProtocolType attribute says J1939
};

// `fileName` only labels messages.
Result<DbcFile> readDbc(std::string_view bytes, const std::string& fileName);

} // namespace velmira
