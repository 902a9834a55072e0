// Frames brought into a frame table from a DBC file, a candump -l log or a
// CSV of a frame table.
//
// readImportFile() tells the kind of file from its content (its extension
// decides only between kinds the content leaves open) and turns every frame
// the converter can carry into a candidate row of the side's table: Cob_Id as
// "0x" and capital hexadecimal digits, the Type entry, the data length, the
// period (received: TimeOut three times the period; sent: Timer_Send and
// Send_Type) and the name as Mnemonic. markDuplicates() flags candidates whose
// identifier and format a table holds already. importFrames() appends the
// chosen rows to the project's table and a byte-map row of none per new frame
// to the side's map, saving both documents as a pair (FrameMapLink); from a
// DBC file it also keeps the signals of every message it reads in the
// project's signals file (SignalFile.h), in place of what that file held for
// the same identifier and format. An editor that enters imported frames
// collects their signals (collectImportedSignals) and stores them with the
// table when it saves (saveImport), as importFrames() does: only the signals
// of frames the saved table holds, in the same save as the table.
//
// Errors name the file and, where known, its line; a refused import writes nothing.
#pragma once

#include "core/base/Error.h"
#include "core/base/FolderLock.h"
#include "core/documents/FrameMapLink.h"
#include "core/documents/FrameTable.h"
#include "core/signals/Signal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

enum class ImportKind
{
    Dbc,
    Candump,
    Csv
};

struct ImportCandidate
{
    std::vector<std::string> cells; // one per column of the side's table
    std::uint32_t id = 0;
    bool extended = false;
    bool duplicate = false; // the identifier and format are in the table, or earlier in the file

    // "0x181 2.0A (11 bits) EngineSpeed", for lists and messages.
    std::string label() const;
};

struct ImportSource
{
    ImportKind kind = ImportKind::Dbc;
    std::vector<ImportCandidate> frames;
    std::vector<std::string> notes; // frames left out, measured bus load
    // DBC only: the messages of the candidates, with their signals, identifiers as the candidates have them.
    std::vector<SignalMessage> signalMessages;
    std::vector<std::string> nodes;
    std::uint32_t baudRate = 0;
    bool j1939 = false; // DBC only: a message has a J1939 identifier, so a source address can be set
    // Why the frames read must not be imported as they are (sent frames from
    // the J1939 null address); they are listed all the same, so that an editor
    // can show them with the reason.
    std::optional<Error> refusal;
};

struct ImportOptions
{
    std::optional<std::string> node; // DBC only: the messages this node sends (sent side) or receives
    std::uint32_t bitRate = 0;       // for the bus load of a log; 0 leaves it out
    // DBC only, for a file that declares J1939: the source address put into every identifier read.
    std::optional<std::uint8_t> sourceAddress;
};

// A DBC file or a CSV larger than this is refused before it is read; a log is read line by line whatever its size.
inline constexpr std::size_t MaxImportBytes = std::size_t{64} << 20;

// The J1939 null address, which DBC files carry as a placeholder for the ECU's own.
inline constexpr std::uint8_t J1939NullAddress = 0xFE;

// A J1939 source address typed by the user, read by the number rule (0x21 or
// 33); nothing when it is not one of 0x00 to 0xFD, the addresses a node may
// take (0xFE is the null address, 0xFF the global one).
std::optional<std::uint8_t> readSourceAddress(std::string_view text);

// Reads the file at `path` into candidates for `side`; duplicates are not yet
// marked. Anything but a regular file is refused, naming what it is.
Result<ImportSource> readImportFile(const std::string& path, const ProjectSide& side, const ImportOptions& options);

// The same for text already in memory; `fileName` labels messages and gives the extension.
Result<ImportSource> readImportText(std::string_view bytes, const std::string& fileName, const ProjectSide& side,
                                    const ImportOptions& options);

// The identifier and format of a table row, read as the editor's check reads
// them; nothing when the Cob-ID is not a number.
std::optional<std::pair<std::uint32_t, bool>> frameKey(const FrameTable& table, std::size_t row);

// Flags every candidate whose identifier and format stand in the frame rows of
// `table` or in an earlier candidate.
void markDuplicates(std::vector<ImportCandidate>& candidates, const FrameTable& table);

// Refused, with the counts, when `count` new frames after the frame rows of
// `table` would pass its 500 rows.
Status checkRoom(const FrameTable& table, std::size_t count);

// Appends the candidates to the frame rows of `table`. Refused as checkRoom()
// refuses; nothing is changed then.
Status appendCandidates(FrameTable& table, const std::vector<ImportCandidate>& candidates);

// What an import checks before it changes anything: there is room for the
// candidates after the frame rows of `table`, and they pass the table's check
// on their own (rows counted from the first new frame), so that the table can
// still be saved. `fileName` names the imported file in the message.
Status checkNewFrames(const FrameTable& table, const std::vector<ImportCandidate>& candidates,
                      const std::string& fileName);

struct ImportReport
{
    ImportKind kind = ImportKind::Dbc;
    std::size_t firstRow = 0; // 1-based row of the first frame added
    std::size_t added = 0;
    std::vector<std::string> duplicates; // labels of the candidates skipped
    std::vector<std::string> notes;
    std::size_t signalMessages = 0; // messages whose signals the signals file holds now
    bool signalsWritten = false;    // the signals file changed
};

// Adds the signals of a DBC import to those collected from earlier ones, each
// message in place of one of the same identifier and format, with the nodes
// and the bit rate of its file. Nothing for a log or a CSV.
void collectImportedSignals(SignalDatabase& collected, const ImportSource& source);

// Refused, as saveImport() refuses, when the project's signals file cannot be
// read. An editor checks it as it enters the frames of a DBC file, so that
// its OK is not refused later for a file it cannot mend.
Status checkSignalFileReadable(const std::string& projectDir);

struct SignalFileUpdate
{
    std::size_t messages = 0; // collected messages whose frame the table holds
    bool changed = false;     // the signals file was (or is to be) written
};

// Saves what an import changed: the table and its byte map as a pair (when
// `framesChanged`), and the project's signals file holding, in place of those
// of the same identifier and format, the collected messages whose frame
// stands in the table's frame rows, when that changes the file's text. The
// files are written in one save, all or none. A signals file that cannot be
// read refuses the save. The caller holds the lock of the project folder,
// where the documents lie.
Result<SignalFileUpdate> saveImport(const std::string& projectDir, const FrameTable& table,
                                    const std::string& framePath, const StoredByteMap& map, const std::string& mapPath,
                                    const SignalDatabase& collected, bool framesChanged, const FolderLock& held);

// The whole import into the project in `projectDir`: reads the file, skips
// duplicates, checks the new rows as the editor would, appends and saves.
Result<ImportReport> importFrames(const std::string& projectDir, const std::string& path, const ProjectSide& side,
                                  const ImportOptions& options);

} // namespace velmira
