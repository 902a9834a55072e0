/*
 * Turns a DBC file, a candump log or a CSV of a frame table into candidate rows for one side of a
 * project, and stores them there with the signals that belong to them. The text is recognised by
 * its content, and a reader for each kind fills an ImportSource with rows, notes and, for DBC,
 * signals. importFrames() runs the whole path: read the source, take the folder lock, load table
 * and byte map, mark duplicates, check the new rows alone, append them and save. A frame is
 * identified throughout by its identifier together with its format, so the same number in 11 and
 * 29 bits makes two frames.
 */
#include "core/exchange/FrameImport.h"

#include "core/base/AtomicFile.h"
#include "core/base/DelimitedText.h"
#include "core/base/FolderLock.h"
#include "core/base/InputFile.h"
#include "core/base/Text.h"
#include "core/base/TextToInt.h"
#include "core/base/Workspace.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/FrameMapLink.h"
#include "core/documents/XmlDocument.h"
#include "core/exchange/CandumpReader.h"
#include "core/exchange/DbcReader.h"
#include "core/exchange/SignalFile.h"
#include "core/exchange/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>

namespace velmira {

namespace {

constexpr auto MaxTimeMs = static_cast<std::uint32_t>(MaxFrameTimeMs);

// The beginning of a file, enough to tell a log by its first line.
constexpr std::size_t ImportHeadBytes = 64 * 1024;

// The buffer holds the longest result, "0xFFFFFFFF", which is 10 characters and the terminator.
std::string hexId(std::uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", id);
    return text;
}

// Index of the column with this attribute, or the number of columns when the side has none.
// Callers compare against that count to learn whether the column exists.
std::size_t columnOf(const ProjectSide& side, std::string_view attribute)
{
    for (std::size_t column = 0; column < side.columns.size(); ++column) {
        if (side.columns[column].attribute == attribute)
            return column;
    }
    return side.columns.size();
}

// Does nothing when the side lacks the attribute, so makeCandidate() can offer every value to
// either side. This relies on `cells` being as long as side.columns: the "not found" index then
// falls just outside it.
void setCell(std::vector<std::string>& cells, const ProjectSide& side, std::string_view attribute, std::string text)
{
    if (const std::size_t column = columnOf(side, attribute); column < cells.size())
        cells[column] = std::move(text);
}

// One frame as a row of the side's table.
ImportCandidate makeCandidate(const ProjectSide& side, std::uint32_t id, bool extended, int dlc, std::uint64_t periodMs,
                              std::string name, std::vector<std::string>& notes)
{
    ImportCandidate candidate;
    candidate.id = id;
    candidate.extended = extended;
    candidate.cells.resize(side.columns.size());
    // Built before `name` is moved into its cell at the end, since the notes below still need it.
    const std::string label = hexId(id) + (name.empty() ? "" : " " + name);
    setCell(candidate.cells, side, CobIdAttribute, hexId(id));
    setCell(candidate.cells, side, TypeAttribute, std::string(extended ? FrameType29Bits : FrameType11Bits));
    setCell(candidate.cells, side, DimensionAttribute, std::to_string(dlc));
    // The timeout is three periods: 100 ms gives 300 ms, and a period of 0 gives 0. The product is
    // formed in 64 bits so that a long period is cut and noted instead of wrapping. The column is
    // looked up first so that a side without it gets no note about a cut.
    if (columnOf(side, TimeOutAttribute) < side.columns.size()) {
        std::uint64_t timeout = 3ull * periodMs;
        if (timeout > MaxTimeMs) {
            notes.push_back(label + ": TimeOut " + std::to_string(timeout) + " ms cut to " + std::to_string(MaxTimeMs));
            timeout = MaxTimeMs;
        }
        setCell(candidate.cells, side, TimeOutAttribute, std::to_string(timeout));
    }
    // A known period makes the frame cyclic; a period of 0, such as a frame logged only once,
    // makes it sent on data change with a timer of 0. The cut comes before both cells are written,
    // so they agree on the same value.
    if (columnOf(side, SendTypeAttribute) < side.columns.size()) {
        if (periodMs > MaxTimeMs) {
            notes.push_back(label + ": period " + std::to_string(periodMs) + " ms cut to " + std::to_string(MaxTimeMs));
            periodMs = MaxTimeMs;
        }
        setCell(candidate.cells, side, SendTypeAttribute, std::string(periodMs > 0 ? SendOnTimer : SendOnDataChange));
        setCell(candidate.cells, side, TimerSendAttribute, std::to_string(periodMs));
    }
    setCell(candidate.cells, side, MnemonicAttribute, std::move(name));
    return candidate;
}

// The identifier and format of a Cob-ID and Type text, read as the editor's check reads them.
std::optional<std::pair<std::uint32_t, bool>> keyOf(std::string_view cobId, std::string_view type)
{
    // Nothing is returned for text that is no number or is negative, which would otherwise turn
    // into a large identifier in the cast. A type not checked as 11 bits counts as the 29-bit
    // format.
    auto value = textToInt(cobId);
    if (!value || *value < 0)
        return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(*value), !checkedAs11Bits(type)};
}

// The first line with more than blanks and control characters, without its '\n'; empty when there
// is none. The result is a view into `text`, which fromCsv() uses to find the header's offset.
std::string_view firstLine(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!trimBlanksAndControls(line).empty())
            return line;
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return {};
}

// A keyword counts only at the very start of the text or right after a '\n', so a mention in the
// middle of a line does not make a DBC file.
bool looksLikeDbc(std::string_view text)
{
    for (std::string_view keyword : {"VERSION", "NS_", "BS_", "BU_", "BO_"}) {
        if (text.starts_with(keyword) || text.find("\n" + std::string(keyword)) != std::string_view::npos)
            return true;
    }
    return false;
}

std::optional<ImportKind> kindOf(std::string_view text, const std::string& fileName)
{
    if (looksLikeCandump(text))
        return ImportKind::Candump;
    if (firstLine(text).find("Cob-ID") != std::string_view::npos)
        return ImportKind::Csv;
    if (looksLikeDbc(text))
        return ImportKind::Dbc;
    if (equalsIgnoringAsciiCase(std::filesystem::path(fileName).extension().string(), ".dbc"))
        return ImportKind::Dbc;
    return std::nullopt;
}

Result<ImportSource> fromDbc(std::string_view bytes, const std::string& fileName, const ProjectSide& side,
                             const ImportOptions& options)
{
    auto dbc = readDbc(bytes, fileName);
    if (!dbc)
        return std::unexpected(dbc.error());
    ImportSource source;
    source.kind = ImportKind::Dbc;
    source.notes = dbc->warnings;
    // An unknown node is refused only when the file lists its nodes. Without a list the messages
    // themselves decide, and a node that none of them names gives an import with no frames.
    if (options.node && !dbc->nodes.empty() && std::ranges::find(dbc->nodes, *options.node) == dbc->nodes.end()) {
        std::string list;
        for (const std::string& node : dbc->nodes)
            list += (list.empty() ? "" : ", ") + node;
        return fail({.file = fileName, .text = "no node " + *options.node + "; its nodes are " + list});
    }
    const bool sent = side.isSent();
    // Only a 29-bit message counts as J1939 here, because the code below treats the lowest byte of
    // the identifier as the source address.
    const auto isJ1939 = [](const DbcMessage& message) { return message.j1939 && message.extended; };
    if (options.sourceAddress && std::ranges::none_of(dbc->messages, isJ1939))
        return fail({.file = fileName,
                     .text = "a source address can be set only in a DBC file that declares J1939 (ProtocolType "
                             "J1939 or VFrameFormat J1939PG)"});
    source.nodes = dbc->nodes;
    source.baudRate = dbc->baudRate;
    source.j1939 = std::ranges::any_of(dbc->messages, isJ1939);
    std::string nullAddressed;
    std::set<std::pair<std::uint32_t, bool>> kept;
    for (DbcMessage& message : dbc->messages) {
        if (options.node) {
            // The chosen node stands for the side's own role: a side that sends takes the messages
            // the node transmits, the other side those it receives.
            const auto& nodes = side.isSent() ? message.transmitters : message.receivers;
            if (std::ranges::find(nodes, *options.node) == nodes.end())
                continue;
        }
        // Replaces the lowest byte only: 0x18FEF1FE with source address 0x80 becomes 0x18FEF180.
        // This has to precede the key and the row made below, which must both carry the final
        // identifier. Without a given address, messages with the null address are gathered for one
        // common message after the loop.
        if (isJ1939(message)) {
            if (options.sourceAddress)
                message.id = (message.id & ~0xFFu) | *options.sourceAddress;
            else if ((message.id & 0xFFu) == J1939NullAddress)
                nullAddressed += (nullAddressed.empty() ? "" : ", ") + hexId(message.id) + " " + message.name;
        }
        if (std::ranges::any_of(message.signalList,
                                [](const Signal& signal) { return signal.multiplexor || signal.multiplexPage; }))
            source.notes.push_back(fileName + ": " + hexId(message.id) + " " + message.name +
                                   " is multiplexed: its pages share the same data bytes, so the image holds "
                                   "whichever page came last");
        // Two messages can end up with one key once their source address is replaced; the signals
        // of the first are kept. Both still become rows, and markDuplicates() flags the later one.
        // The signal message is made before the name is moved into the row below.
        if (kept.insert({message.id, message.extended}).second)
            source.signalMessages.push_back(signalMessageOf(message));
        source.frames.push_back(makeCandidate(side, message.id, message.extended, message.dlc, message.cycleTimeMs,
                                              std::move(message.name), source.notes));
    }
    // On a sending side the problem is stored in the source instead of being returned as a
    // failure, so a caller still gets the frames and notes; importFrames() turns it into an error.
    // On a receiving side it is only a note.
    if (!nullAddressed.empty() && sent)
        source.refusal = Error{.file = fileName,
                               .text = "source address 0xFE, the J1939 null address, in " + nullAddressed +
                                       ": a gateway must not transmit from it; give the converter's source address"};
    else if (!nullAddressed.empty())
        source.notes.push_back(fileName + ": source address 0xFE, the J1939 null address, in " + nullAddressed +
                               ": the ECU sends from its own address; give it as the source address");
    return source;
}

// Takes the reader's result as it is, error included, so that the log read from memory and the one
// streamed from a file share this path.
Result<ImportSource> fromCandump(Result<CandumpLog> log, const std::string& fileName, const ProjectSide& side,
                                 const ImportOptions& options)
{
    if (!log)
        return std::unexpected(log.error());
    ImportSource source;
    source.kind = ImportKind::Candump;
    source.notes = log->warnings;
    for (const LoggedFrame& frame : log->frames) {
        // The length is the largest seen for the identifier, so a frame is skipped only when none
        // of its data frames in the log carried a byte.
        if (frame.dlc < 1) {
            source.notes.push_back(fileName + ": " + hexId(frame.id) + " has no data bytes: skipped");
            continue;
        }
        source.frames.push_back(
            makeCandidate(side, frame.id, frame.extended, frame.dlc, frame.periodMs, {}, source.notes));
    }
    // The load is a share of the bit rate, so without one no line about it is written.
    if (options.bitRate > 0) {
        for (const InterfaceTraffic& traffic : log->interfaces)
            source.notes.push_back(busLoadText(traffic, options.bitRate));
    }
    return source;
}

Result<ImportSource> fromCsv(std::string_view bytes, const std::string& fileName, const ProjectSide& side)
{
    // readImportText() has decoded only UTF-16 so far; bytes in other encodings arrive here as
    // they were in the file.
    const std::string text = toUtf8(bytes);
    const std::string_view header = firstLine(text);
    // A tab wins wherever it occurs, then a comma, and a semicolon counts only in a header without
    // commas. "Cob-ID;Type" is split at ';', "Cob-ID,Type;x" at ','.
    const char separator = header.find('\t') != std::string_view::npos ? '\t'
                           : header.find(',') == std::string_view::npos && header.find(';') != std::string_view::npos
                               ? ';'
                               : ',';
    // The header is a view into `text`, so the pointer difference is its offset; cutting there
    // drops blank lines before it and makes row 0 the header. kindOf() chose CSV because it found
    // Cob-ID in that line, so the view is not empty here.
    auto rows = splitDelimitedRows(text.substr(static_cast<std::size_t>(header.data() - text.data())), separator);
    std::vector<std::size_t> target; // the table column of each file column
    for (const std::string& title : rows.front()) {
        // A title the side does not know gets the number of columns as its target, and its fields
        // are ignored below. The file may thus have extra columns or another column order.
        auto column = std::ranges::find(side.columns, trimBlanksAndControls(title), &FrameColumn::title);
        target.push_back(static_cast<std::size_t>(column - side.columns.begin()));
    }
    const std::size_t cobIdAt = static_cast<std::size_t>(std::ranges::find(target, CobIdColumn) - target.begin());
    if (cobIdAt == target.size())
        return fail({.file = fileName, .text = "the header has no Cob-ID column"});

    ImportSource source;
    source.kind = ImportKind::Csv;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& fields = rows[r];
        if (std::ranges::all_of(fields, [](const std::string& f) { return f.empty(); }))
            continue;
        ImportCandidate candidate;
        candidate.cells.resize(side.columns.size());
        for (std::size_t f = 0; f < fields.size() && f < target.size(); ++f) {
            if (target[f] < side.columns.size())
                candidate.cells[target[f]] = fields[f];
        }
        // Row 0 is the header, so `r` numbers the data rows from 1; empty rows are skipped but
        // still counted.
        auto rowError = [&](std::size_t column, std::string problem) {
            return fail({.file = fileName,
                         .row = r,
                         .attribute = std::string(side.columns[column].title),
                         .text = std::move(problem)});
        };
        // Runs over the table's columns, not the file's, so a column the file lacks is checked as
        // an empty cell too.
        for (std::size_t column = 0; column < side.columns.size(); ++column) {
            if (!side.columns[column].accepts(candidate.cells[column]))
                return rowError(column, std::string(side.columns[column].title) + " \"" + candidate.cells[column] +
                                            "\" is not one of its entries");
        }
        auto key = keyOf(candidate.cells[CobIdColumn], candidate.cells[TypeColumn]);
        if (!key)
            return rowError(CobIdColumn, "Cob-ID \"" + candidate.cells[CobIdColumn] + "\" is not an identifier");
        candidate.id = key->first;
        candidate.extended = key->second;
        source.frames.push_back(std::move(candidate));
    }
    return source;
}

} // namespace

// Cob-ID and type, followed by the last column when it is filled. importFrames() calls it on
// duplicates only, whose cells have not been moved away.
std::string ImportCandidate::label() const
{
    std::string text;
    for (std::size_t column : {CobIdColumn, TypeColumn}) {
        if (column < cells.size())
            text += (text.empty() ? "" : " ") + cells[column];
    }
    if (!cells.empty() && !cells.back().empty())
        text += " " + cells.back();
    return text;
}

Result<ImportSource> readImportText(std::string_view bytes, const std::string& fileName, const ProjectSide& side,
                                    const ImportOptions& options)
{
    // Text saved as UTF-16 (with its byte-order mark) is read as the UTF-8 it stands for.
    std::string decoded;
    // `decoded` is declared outside this block because `bytes` points into it until the reader
    // returns.
    if (isUtf16(bytes)) {
        decoded = toUtf8(bytes);
        bytes = decoded;
    }
    auto kind = kindOf(bytes, fileName);
    if (!kind)
        return fail({.file = fileName, .text = "not a DBC file, a candump -l log or a CSV of a frame table"});
    if (options.node && *kind != ImportKind::Dbc)
        return fail({.file = fileName, .text = "a node can be chosen only in a DBC file"});
    switch (*kind) {
    case ImportKind::Dbc:
        return fromDbc(bytes, fileName, side, options);
    case ImportKind::Candump:
        return fromCandump(readCandump(bytes, fileName), fileName, side, options);
    case ImportKind::Csv:
        break;
    }
    return fromCsv(bytes, fileName, side);
}

Result<ImportSource> readImportFile(const std::string& path, const ProjectSide& side, const ImportOptions& options)
{
    auto present = inputExists(path);
    if (!present)
        return std::unexpected(present.error());
    if (!*present)
        return fail({.file = path, .text = "no such file"});
    // Only a regular file is read, and its size is known before a byte is.
    auto file = InputFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    const std::string fileName = fileNameOf(path);

    // A log is streamed whatever its size; it is told by its first line.
    std::string head(std::min(file->size(), ImportHeadBytes), '\0');
    auto got = file->readAt(0, head);
    if (!got)
        return std::unexpected(got.error());
    // Fewer bytes may have been read than asked for; the zeros left in the buffer must not be
    // taken for file content.
    head.resize(*got);
    // A UTF-16 log is not streamed, since its lines are readable only after decoding; it goes
    // through readImportText() and so falls under the size limit below. The streamed path bypasses
    // that function, which is why the node option is refused here as well.
    if (!isUtf16(head) && looksLikeCandump(head)) {
        if (options.node)
            return fail({.file = fileName, .text = "a node can be chosen only in a DBC file"});
        return fromCandump(readCandumpFile(*file, fileName), fileName, side, options);
    }

    if (file->size() > MaxImportBytes)
        return fail({.file = path,
                     .text = "larger than " + std::to_string(MaxImportBytes >> 20) +
                             " MiB, more than a DBC file or a CSV of a frame table holds"});
    std::string bytes(file->size(), '\0');
    if (Status read = file->read(bytes); !read)
        return std::unexpected(read.error());
    return readImportText(bytes, fileName, side, options);
}

std::optional<std::pair<std::uint32_t, bool>> frameKey(const FrameTable& table, std::size_t row)
{
    return keyOf(table.cell(row, CobIdColumn), table.cell(row, TypeColumn));
}

// `seen` starts with the table's frames and grows with each candidate, so a candidate is a
// duplicate of a table row or of an earlier candidate, and the first of several equal ones stays
// new. Table rows whose identifier cannot be read take no part.
void markDuplicates(std::vector<ImportCandidate>& candidates, const FrameTable& table)
{
    std::set<std::pair<std::uint32_t, bool>> seen;
    for (std::size_t row = 0; row < table.frameRowCount(); ++row) {
        if (auto key = frameKey(table, row))
            seen.insert(*key);
    }
    for (ImportCandidate& candidate : candidates)
        candidate.duplicate = !seen.insert({candidate.id, candidate.extended}).second;
}

// Changes nothing: with 90 frames in a table of 100 rows, 10 new ones pass and 11 are refused as a
// whole.
Status checkRoom(const FrameTable& table, std::size_t count)
{
    const std::size_t first = table.frameRowCount();
    if (first + count > table.rowCount())
        return fail({.file = std::string(table.side().frameFileName),
                     .text = std::to_string(first) + " frames and " + std::to_string(count) + " new ones make " +
                             std::to_string(first + count) + ", more than the " + std::to_string(table.rowCount()) +
                             " rows the table holds; nothing imported"});
    return {};
}

// The room is checked before the first cell is written, so a refusal leaves the table untouched.
// Each candidate needs a cell for every column of the table, which holds when it was made for the
// same side.
Status appendCandidates(FrameTable& table, const std::vector<ImportCandidate>& candidates)
{
    if (Status room = checkRoom(table, candidates.size()); !room)
        return room;
    // Read once before the loop, as the count may grow while rows are being filled.
    const std::size_t first = table.frameRowCount();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t column = 0; column < table.columnCount(); ++column)
            table.setCell(first + i, column, candidates[i].cells[column]);
    }
    return {};
}

Status checkNewFrames(const FrameTable& table, const std::vector<ImportCandidate>& candidates,
                      const std::string& fileName)
{
    if (Status room = checkRoom(table, candidates.size()); !room)
        return room;
    // The new frames are checked in a table of their own, so a fault in rows already stored is not
    // blamed on the import. That table cannot show a clash with stored frames; markDuplicates()
    // has to have removed those before.
    FrameTable alone(table.side());
    if (Status appended = appendCandidates(alone, candidates); !appended)
        return appended;
    if (auto checked = checkFrameTable(alone); !checked)
        return fail({.file = fileName,
                     .text = "the frames read do not pass the table's check (rows counted from the first new frame): " +
                             checked.error().messageWithHint()});
    return {};
}

Result<ImportReport> importFrames(const std::string& projectDir, const std::string& path, const ProjectSide& side,
                                  const ImportOptions& options)
{
    ImportOptions readOptions = options;
    // A rate of 0 means none was given, and the project's own is used. The copy keeps the caller's
    // options unchanged.
    if (readOptions.bitRate == 0) {
        auto bitRate = readCompiledCanBitRate(joinPath(projectDir, CommunicationFileName));
        if (!bitRate)
            return std::unexpected(bitRate.error());
        readOptions.bitRate = *bitRate;
    }
    auto source = readImportFile(path, side, readOptions);
    if (!source)
        return std::unexpected(source.error());
    if (source->refusal)
        return std::unexpected(*source->refusal);

    // The table is read, extended and saved under one lock: a second import
    // waits here instead of appending to the table as it was before this one.
    auto lock = FolderLock::acquire(projectDir);
    if (!lock)
        return std::unexpected(lock.error());
    const std::string tablePath = joinPath(projectDir, side.frameFileName);
    auto loaded = loadFrameTable(tablePath, side);
    if (!loaded)
        return std::unexpected(loaded.error());
    const std::string mapPath = joinPath(projectDir, side.mapFileName);
    auto map = loadLinkedByteMap(mapPath, *loaded);
    if (!map)
        return std::unexpected(map.error());
    // Stored map rows beyond the file's frames belong to no frame; the new
    // frames take those positions with rows of none instead.
    if (map->rows.size() > map->frameRecords)
        map->rows.resize(map->frameRecords);
    FrameTable& table = loaded->table;
    if (loaded->recordCount > table.rowCount())
        return fail({.file = std::string(side.frameFileName),
                     .text = std::to_string(loaded->recordCount) + " frames, more than the " +
                             std::to_string(table.rowCount()) + " rows the table holds; nothing imported"});
    const std::size_t framesBefore = table.frameRowCount();
    // Appending starts after the last counted frame, so records behind an empty Cob_Id would be
    // overwritten. With 12 records and an empty cell in row 5, framesBefore is 4 and the message
    // names row 5.
    if (loaded->recordCount > framesBefore)
        return fail({.file = std::string(side.frameFileName),
                     .text = "row " + std::to_string(framesBefore + 1) +
                             " has an empty Cob_Id, so the rows from there on would be lost; correct the table first"});
    markDuplicates(source->frames, table);

    ImportReport report;
    report.kind = source->kind;
    report.notes = std::move(source->notes);
    std::vector<ImportCandidate> fresh;
    for (ImportCandidate& candidate : source->frames) {
        if (candidate.duplicate)
            report.duplicates.push_back(candidate.label());
        else
            fresh.push_back(std::move(candidate));
    }
    // Rows are counted from 1 in the report. The value is set even when nothing is added, so
    // `added` has to be looked at first.
    report.firstRow = framesBefore + 1;
    report.added = fresh.size();
    if (!fresh.empty()) {
        if (Status checked = checkNewFrames(table, fresh, fileNameOf(path)); !checked)
            return std::unexpected(checked.error());
        if (Status appended = appendCandidates(table, fresh); !appended)
            return std::unexpected(appended.error());
    }
    // Signals are collected from the whole source, duplicates included, so importing a DBC file
    // again can update the signals of frames the table already has while adding no row.
    SignalDatabase collected;
    collectImportedSignals(collected, *source);
    // The flag tells whether table and map need writing at all. The lock is still held at this
    // point, so the files are saved from the state loaded under it.
    auto saved = saveImport(projectDir, table, tablePath, *map, mapPath, collected, !fresh.empty(), *lock);
    if (!saved)
        return std::unexpected(saved.error());
    report.signalMessages = saved->messages;
    report.signalsWritten = saved->changed;
    return report;
}

// Accepts 0 to 0xFD. The null address 0xFE and everything above it are refused, so the result fits
// in a byte.
std::optional<std::uint8_t> readSourceAddress(std::string_view text)
{
    auto address = textToInt(trimBlanksAndControls(text));
    if (!address || *address < 0 || *address >= J1939NullAddress)
        return std::nullopt;
    return static_cast<std::uint8_t>(*address);
}

namespace {

// The signals file an import updates; refused when it cannot be read, since
// writing it anew would drop what it holds.
Result<std::optional<LoadedSignals>> loadSignalsToUpdate(const std::string& projectDir)
{
    auto stored = loadProjectSignals(projectDir);
    if (!stored)
        return fail({.file = std::string(SignalFileName),
                     .text = stored.error().messageUnder(SignalFileName) + "; correct or remove it first"});
    return stored;
}

} // namespace

// Lets a caller learn early of the error that saveImport() would give for an unreadable signals
// file, without changing anything.
Status checkSignalFileReadable(const std::string& projectDir)
{
    auto stored = loadSignalsToUpdate(projectDir);
    if (!stored)
        return std::unexpected(stored.error());
    return {};
}

// Adds to what `collected` already holds, so several sources can be gathered before one save. Logs
// and CSV files bring no signals, and a source without a bit rate leaves the one collected
// earlier.
void collectImportedSignals(SignalDatabase& collected, const ImportSource& source)
{
    if (source.kind != ImportKind::Dbc)
        return;
    collected.update(source.signalMessages, source.nodes);
    if (source.baudRate != 0)
        collected.baudRate = source.baudRate;
}

Result<SignalFileUpdate> saveImport(const std::string& projectDir, const FrameTable& table,
                                    const std::string& framePath, const StoredByteMap& map, const std::string& mapPath,
                                    const SignalDatabase& collected, bool framesChanged, const FolderLock& held)
{
    // Only the signals of frames the table keeps are stored: a frame entered
    // and then deleted, or never entered, leaves nothing behind.
    std::set<std::pair<std::uint32_t, bool>> framesHeld;
    // The table must already contain the appended rows, or the signals of the new frames would be
    // dropped here.
    for (std::size_t row = 0; row < table.frameRowCount(); ++row) {
        if (auto key = frameKey(table, row))
            framesHeld.insert(*key);
    }
    std::vector<SignalMessage> kept;
    for (const SignalMessage& message : collected.messages) {
        if (framesHeld.contains({message.id, message.extended}))
            kept.push_back(message);
    }

    SignalFileUpdate update;
    update.messages = kept.size();
    std::string after;
    // With no signals to keep, the stored file is neither read nor written, so even an unreadable
    // one does not stop the import of a log.
    if (!kept.empty()) {
        auto stored = loadSignalsToUpdate(projectDir);
        if (!stored)
            return std::unexpected(stored.error());
        SignalDatabase database = *stored ? (*stored)->database : SignalDatabase{};
        // Both states are compared as rendered text, so a stored file that differs from the
        // rendering only in its layout is not rewritten. A missing file counts as changed whatever
        // the text.
        const std::string before = *stored ? renderSignalFile(database) : std::string();
        database.update(kept, collected.nodes);
        if (collected.baudRate != 0)
            database.baudRate = collected.baudRate;
        after = renderSignalFile(database);
        update.changed = !*stored || after != before;
    }

    const std::string signalPath = joinPath(projectDir, SignalFileName);
    // Changed frames are saved together with the map, and the signals file goes into the same call
    // when it changed too. If only signals changed, that file is replaced alone; if nothing did,
    // no file is touched.
    if (framesChanged) {
        std::vector<FileContent> alongside;
        if (update.changed)
            alongside.push_back({signalPath, after});
        if (Status saved = saveFramesWithMap(table, framePath, map, mapPath, held, alongside); !saved)
            return std::unexpected(saved.error());
    } else if (update.changed) {
        if (Status saved = saveFileAtomically(signalPath, after); !saved)
            return std::unexpected(saved.error());
    }
    return update;
}

} // namespace velmira
