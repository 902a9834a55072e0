// The project's signals file, signals.dbc: what the imported DBC files say
// about the contents of the project's frames, kept in the field's own format
// so that any CAN tool opens it.
//
// The program writes the file whole and atomically (renderSignalFile() gives
// its text); a file edited by hand is read as it stands, with the DBC reader.
// A project without the file has no signals, and everything else works as
// without them. The five documents and the two images never depend on it.
//
// Errors name the file and, where known, the line; loading a missing file is
// not an error.
#pragma once

#include "core/base/Error.h"
#include "core/exchange/DbcReader.h"
#include "core/signals/Signal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

inline constexpr std::string_view SignalFileName = "signals.dbc";

// A message of a DBC file as the signals file keeps it.
SignalMessage signalMessageOf(const DbcMessage& message);

// The whole file: the nodes, one BO_ per message with its SG_ lines, then the
// comments, attributes, value descriptions and value types. Numbers are
// written in the shortest form that reads back to the same value.
std::string renderSignalFile(const SignalDatabase& database);

struct LoadedSignals
{
    SignalDatabase database;
    std::vector<std::string> warnings; // what the reader left out, naming the line
};

// Reads a signals file from memory; `fileName` labels messages.
Result<LoadedSignals> readSignalText(std::string_view bytes, const std::string& fileName);

// The signals file of the project in `projectDir`; nothing when it has none.
Result<std::optional<LoadedSignals>> loadProjectSignals(const std::string& projectDir);

// Writes the project's signals file atomically, under the folder's lock.
Status saveProjectSignals(const std::string& projectDir, const SignalDatabase& database);

} // namespace velmira
