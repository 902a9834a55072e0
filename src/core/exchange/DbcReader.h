// A reader for the parts of a DBC file that describe which frames travel on a
// bus: the node list, the messages with their sender and the receivers of
// their signals, the cycle time and frame format attributes, and the long
// message names. Everything else (signal layouts, value tables, comments,
// environment variables) is stepped over without being interpreted.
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
};

struct DbcFile
{
    std::vector<std::string> nodes; // empty when the file has no node list
    std::vector<DbcMessage> messages;
    std::vector<std::string> warnings; // one per message left out, naming its line
};

// `fileName` only labels messages.
Result<DbcFile> readDbc(std::string_view bytes, const std::string& fileName);

} // namespace velmira
