/*
 * Keeps the grid as one flat vector of texts, row after row, beside a parallel vector of map
 * links. The row commands bring their row lists into sorted, distinct form, then shift texts and
 * links together, so a frame keeps its link wherever it goes. Loading fills the texts but leaves
 * the links unset until linkMapRows() is called. Checking, rendering and saving work on the
 * leading rows that frameRowCount() counts, while findRowGap() and rowGapRows() find frames
 * stranded further down. Saving does not validate: checkFrameTable() has to be called separately,
 * before it.
 */
#include "core/documents/FrameTable.h"

#include "core/base/AtomicFile.h"
#include "core/base/DelimitedText.h"
#include "core/base/MessageText.h"
#include "core/base/ProjectFiles.h"
#include "core/base/Text.h"
#include "core/base/TextToInt.h"
#include "core/documents/CobIdText.h"
#include "core/documents/XmlDocument.h"

#include <algorithm>
#include <filesystem>

namespace velmira {

namespace {

constexpr std::int32_t MaxCobId11Bits = 0x7FF;
constexpr std::int32_t MaxCobId29Bits = 0x1FFFFFFF;

// cell() returns a reference, so a position outside the table needs a string that outlives the
// call.
const std::string EmptyText;

bool inRange(std::optional<std::int32_t> value, std::int32_t low, std::int32_t high)
{
    return value && *value >= low && *value <= high;
}

// Rows count from 0 in code and from 1 in messages: row 2 gives "Error row 3". The tail must bring
// its own punctuation.
std::string rowMessage(std::size_t row, std::string_view tail)
{
    return "Error row " + std::to_string(row + 1) + std::string(tail);
}

} // namespace

// Both vectors get their full size here and keep it, so the other methods can index without
// growing them.
FrameTable::FrameTable(const ProjectSide& side)
    : m_side(&side), m_cells(FrameTableRows * side.columns.size()), m_mapRows(FrameTableRows, NoMapRow)
{
}

const std::string& FrameTable::cell(std::size_t row, std::size_t column) const
{
    if (row >= rowCount() || column >= columnCount())
        return EmptyText;
    return m_cells[row * columnCount() + column];
}

void FrameTable::setCell(std::size_t row, std::size_t column, std::string text)
{
    if (row >= rowCount() || column >= columnCount())
        return;
    m_cells[row * columnCount() + column] = std::move(text);
}

void FrameTable::clear()
{
    for (std::string& text : m_cells)
        text.clear();
    std::ranges::fill(m_mapRows, NoMapRow);
}

std::size_t FrameTable::mapRow(std::size_t row) const
{
    return row < rowCount() ? m_mapRows[row] : NoMapRow;
}

void FrameTable::linkMapRows(std::size_t count)
{
    for (std::size_t row = 0; row < rowCount(); ++row)
        m_mapRows[row] = row < count ? row : NoMapRow;
}

bool FrameTable::isBlankRow(std::size_t row) const
{
    // A linked row counts as occupied even when its cells are empty, which keeps insertRows() from
    // pushing its link off the bottom.
    if (mapRow(row) != NoMapRow)
        return false;
    for (std::size_t column = 0; column < columnCount(); ++column) {
        if (!cell(row, column).empty())
            return false;
    }
    return true;
}

// Moves the texts out, leaving the cells in an unspecified state and the link still set, so the
// caller must overwrite or clear the row afterwards. The row must lie inside the table.
FrameRowContent FrameTable::takeRow(std::size_t row)
{
    FrameRowContent content;
    content.cells.reserve(columnCount());
    for (std::size_t column = 0; column < columnCount(); ++column)
        content.cells.push_back(std::move(m_cells[row * columnCount() + column]));
    content.mapRow = m_mapRows[row];
    return content;
}

// Both rows must lie inside the table and differ, since std::swap_ranges needs ranges that do not
// overlap.
void FrameTable::swapRows(std::size_t a, std::size_t b)
{
    std::swap_ranges(m_cells.begin() + static_cast<std::ptrdiff_t>(a * columnCount()),
                     m_cells.begin() + static_cast<std::ptrdiff_t>((a + 1) * columnCount()),
                     m_cells.begin() + static_cast<std::ptrdiff_t>(b * columnCount()));
    std::swap(m_mapRows[a], m_mapRows[b]);
}

std::vector<std::size_t> tableRows(std::vector<std::size_t> rows)
{
    // Sorting comes first because std::ranges::unique drops repeats just among neighbours: {7, 2,
    // 7, 600} becomes {2, 7}.
    std::ranges::sort(rows);
    const auto [first, last] = std::ranges::unique(rows);
    rows.erase(first, last);
    std::erase_if(rows, [](std::size_t row) { return row >= FrameTableRows; });
    return rows;
}

std::vector<FrameRowContent> FrameTable::removeRows(std::vector<std::size_t> rows)
{
    rows = tableRows(std::move(rows));
    std::vector<FrameRowContent> removed;
    removed.reserve(rows.size());
    // Kept rows slide up over the removed ones; the freed rows at the bottom become blank.
    std::size_t next = 0;
    std::size_t to = 0;
    // The index from reads the rows in turn while to marks the place of the next kept row.
    // Removing rows 1 and 2 swaps row 3 into row 1 and row 4 into row 2, and to ends at 498.
    for (std::size_t from = 0; from < rowCount(); ++from) {
        if (next < rows.size() && rows[next] == from) {
            removed.push_back(takeRow(from));
            ++next;
            continue;
        }
        if (to != from)
            swapRows(to, from);
        ++to;
    }
    // The rows left here hold moved-from texts and stale links, so both have to be reset.
    for (; to < rowCount(); ++to) {
        for (std::size_t column = 0; column < columnCount(); ++column)
            m_cells[to * columnCount() + column].clear();
        m_mapRows[to] = NoMapRow;
    }
    return removed;
}

bool FrameTable::insertRows(std::vector<std::size_t> rows, std::vector<FrameRowContent> content)
{
    // Positions and contents travel as pairs through the normalising of the positions.
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (std::size_t i = 0; i < rows.size() && i < content.size(); ++i)
        places.emplace_back(rows[i], i);
    std::ranges::sort(places);
    // Pairs sort by position and then by index, so of several contents for one position the first
    // given stays and the others are dropped.
    places.erase(std::ranges::unique(places, {}, &std::pair<std::size_t, std::size_t>::first).begin(), places.end());
    std::erase_if(places, [this](const auto& place) { return place.first >= rowCount(); });
    if (places.empty())
        return true;

    const std::size_t count = places.size();
    // The positions are distinct and inside the table, so count is at most 500 and the subtraction
    // cannot wrap. Testing before any change leaves the table untouched on refusal.
    for (std::size_t row = rowCount() - count; row < rowCount(); ++row) {
        if (!isBlankRow(row))
            return false;
    }
    // Walk up from the bottom: each old row moves down by the number of
    // insertions at or above its new place.
    std::size_t from = rowCount() - count; // one past the last old row that stays
    std::size_t pending = count;
    // Inserting at rows 1 and 3 sends old row 497 to 499 and so on until old row 2 reaches 4; row
    // 3 takes its content, old row 1 goes to 2 and row 1 takes its content. The walk ends there,
    // as rows above the first insertion stay.
    for (std::size_t to = rowCount(); to-- > 0 && pending > 0;) {
        const auto& place = places[pending - 1];
        if (place.first == to) {
            FrameRowContent& row = content[place.second];
            // Short content is filled up with empty texts and surplus cells are cut off, so the
            // loop below can index by column.
            row.cells.resize(columnCount());
            for (std::size_t column = 0; column < columnCount(); ++column)
                m_cells[to * columnCount() + column] = std::move(row.cells[column]);
            m_mapRows[to] = row.mapRow;
            --pending;
        } else {
            --from;
            swapRows(to, from);
        }
    }
    return true;
}

bool FrameTable::moveRows(std::vector<std::size_t> rows, int step)
{
    rows = tableRows(std::move(rows));
    if (rows.empty() || (step != -1 && step != 1))
        return false;
    // Tested before the first swap, so a refusal changes nothing. As the list is sorted, its first
    // or last row decides.
    if ((step < 0 && rows.front() == 0) || (step > 0 && rows.back() + 1 >= rowCount()))
        return false;
    // Each row swaps with its neighbour; going up from the top, going down from the bottom,
    // so a block of rows moves as a whole and the row it passes ends on its other side.
    if (step < 0) {
        // With rows 2 and 3, swapping 1 with 2 and then 2 with 3 leaves them at 1 and 2 and old
        // row 1 at 3.
        for (std::size_t row : rows)
            swapRows(row - 1, row);
    } else {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            swapRows(*row, *row + 1);
    }
    return true;
}

std::size_t FrameTable::frameRowCount() const
{
    std::size_t rows = 0;
    // A cell holding only blanks counts as filled here.
    while (rows < rowCount() && !cell(rows, CobIdColumn).empty())
        ++rows;
    return rows;
}

std::string FrameTable::copyText(const CellRange& range) const
{
    std::string text;
    for (std::size_t row = range.top; row <= range.bottom && row < rowCount(); ++row) {
        for (std::size_t column = range.left; column <= range.right && column < columnCount(); ++column) {
            if (column != range.left)
                text += '\t';
            appendDelimitedCell(text, cell(row, column), '\t');
        }
        text += '\n';
    }
    return text;
}

std::vector<RefusedCell> FrameTable::pasteText(std::size_t row, std::size_t column, std::string_view text,
                                               std::optional<CellRange>* changed)
{
    std::vector<RefusedCell> refused;
    std::optional<CellRange> written;
    const auto lines = splitDelimitedRows(text, '\t');
    for (std::size_t i = 0; i < lines.size() && row + i < rowCount(); ++i) {
        const auto& fields = lines[i];
        for (std::size_t j = 0; j < fields.size() && column + j < columnCount(); ++j) {
            const std::size_t r = row + i;
            const std::size_t c = column + j;
            // A refused field is skipped on its own; its neighbours are still pasted.
            if (!m_side->columns[c].accepts(fields[j])) {
                refused.push_back({r, c, fields[j]});
                continue;
            }
            setCell(r, c, fields[j]);
            if (!written) {
                written = CellRange{r, c, r, c};
            } else {
                // The range is the rectangle around the written cells and may enclose refused
                // ones. Rows are visited downwards, so the first write settles the top, but the
                // left edge can still move left when an earlier line had its first field refused.
                written->bottom = std::max(written->bottom, r);
                written->right = std::max(written->right, c);
                written->left = std::min(written->left, c);
            }
        }
    }
    if (changed)
        *changed = written;
    return refused;
}

std::optional<RowGap> findRowGap(const FrameTable& table)
{
    const std::size_t empty = table.frameRowCount();
    std::optional<RowGap> gap;
    // Cob-IDs in rows 0, 1, 4 and 6 give emptyRow 2, firstBelow 4 and lastBelow 6. In a full table
    // empty is 500 and the loop does not run.
    for (std::size_t row = empty + 1; row < table.rowCount(); ++row) {
        if (table.cell(row, CobIdColumn).empty())
            continue;
        if (!gap)
            gap = RowGap{empty, row, row};
        gap->lastBelow = row;
    }
    return gap;
}

std::string rowGapQuestion(const RowGap& gap)
{
    return "Rows " + std::to_string(gap.firstBelow + 1) + " to " + std::to_string(gap.lastBelow + 1) +
           " lie below the empty row " + std::to_string(gap.emptyRow + 1) + " and would not be saved. Close the gap?";
}

std::vector<std::size_t> rowGapRows(const FrameTable& table, const RowGap& gap)
{
    std::vector<std::size_t> rows;
    // For Cob-IDs in rows 0, 1, 4 and 6 the list is 2, 3 and 5; after removeRows() the frames
    // stand in rows 0 to 3. Texts in other columns of the listed rows go with them.
    for (std::size_t row = gap.emptyRow; row <= gap.lastBelow && row < table.rowCount(); ++row) {
        if (table.cell(row, CobIdColumn).empty())
            rows.push_back(row);
    }
    return rows;
}

std::vector<RowAttributes> FrameTable::records() const
{
    std::vector<RowAttributes> rows;
    const std::size_t count = frameRowCount();
    rows.reserve(count);
    for (std::size_t row = 0; row < count; ++row) {
        RowAttributes attributes;
        attributes.reserve(columnCount());
        // Empty cells become attributes too, since loadFrameTable() refuses a record that lacks
        // one.
        for (std::size_t column = 0; column < columnCount(); ++column)
            attributes.emplace_back(std::string(m_side->columns[column].attribute), cell(row, column));
        rows.push_back(std::move(attributes));
    }
    return rows;
}

Result<LoadedFrameTable> loadFrameTable(const std::string& path, const ProjectSide& side)
{
    LoadedFrameTable loaded{FrameTable(side), 0, std::nullopt};
    // Taken before the document is opened: if another program saves in between, this identity is
    // the older one and a later comparison notices the change.
    auto identity = currentIdentity(path);
    if (!identity)
        return std::unexpected(identity.error());
    loaded.identity = *identity;
    auto document = openRowDocument(path, side.frameList);
    if (!document)
        return std::unexpected(document.error());
    const std::string file = fileNameOf(path);
    if (!document->present)
        return loaded;
    const auto& records = document->rows;
    // Keeps the full count, although just the first 500 records are read and checked for missing
    // attributes.
    loaded.recordCount = records.size();
    const std::size_t shown = std::min(records.size(), FrameTableRows);
    std::vector<XmlName> names;
    for (const FrameColumn& column : side.columns)
        names.emplace_back(*document->document, column.attribute);
    for (std::size_t row = 0; row < shown; ++row) {
        for (std::size_t column = 0; column < side.columns.size(); ++column) {
            auto text = records[row].attribute(names[column]);
            if (!text)
                return fail(missingAttribute(file, row, side.columns[column].attribute));
            // Stored without asking accepts() as pasteText() does, so a text outside a drop-down's
            // entries stays in its cell.
            loaded.table.setCell(row, column, std::string(*text));
        }
    }
    return loaded;
}

bool checkedAs11Bits(std::string_view type)
{
    return toUpperAscii(trimBlanksAndControls(type)) == toUpperAscii(FrameType11Bits);
}

Status checkFrameTable(const FrameTable& table)
{
    const auto& columns = table.side().columns;
    // The message names the row itself; the row and the attribute let an editor point at the cell.
    auto refuse = [&columns](std::size_t row, std::size_t column, std::string_view tail) {
        return fail(Error{.row = row + 1,
                          .attribute = std::string(columns[column].attribute),
                          .text = rowMessage(row, tail),
                          .rowInText = true});
    };
    const std::size_t rows = table.frameRowCount();
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string& cobIdText = table.cell(row, CobIdColumn);
        const auto cobId = textToInt(cobIdText);

        const std::string& type = table.cell(row, TypeColumn);
        if (trimBlanksAndControls(type).empty())
            return refuse(row, TypeColumn, "!! Cob-Id Type must be 2.0A (11 bits) or 2.0B (29 bits). ");

        // The Type is settled first because it sets the Cob-ID's upper bound: 2048 fails in an
        // 11-bit frame and passes in a 29-bit one.
        const bool narrow = checkedAs11Bits(type);
        if (!inRange(cobId, 0, narrow ? MaxCobId11Bits : MaxCobId29Bits)) {
            auto refused = refuse(row, CobIdColumn,
                                  narrow ? "!! CAN Cob-Id must be between 0x000 and 0x7FF. "
                                         : "!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF. ");
            refused.error().hint = cobIdHexHint(cobIdText).value_or("");
            return refused;
        }

        // The -1 lies outside 1 to 8, so wherever it stands in for the number the cell is refused.
        if (!inRange(textToInt(table.cell(row, DimensionColumn), -1), 1, 8))
            return refuse(row, DimensionColumn, "!! CAN Dimension must be between 1 and 8. ");

        const std::size_t time = table.side().timeColumn;
        if (!inRange(textToInt(table.cell(row, time), -1), 0, MaxFrameTimeMs))
            return refuse(row, time, "!! TimeOut must be between 0 and " + std::to_string(MaxFrameTimeMs) + " ms. ");
    }
    return {};
}

std::string renderFrameTable(const FrameTable& table)
{
    return renderRowDocument(table.side().frameRoot, table.side().frameList, table.records());
}

Result<std::string> frameDocumentBytes(const FrameTable& table)
{
    const auto records = table.records();
    for (std::size_t row = 0; row < records.size(); ++row) {
        for (const auto& [attribute, text] : records[row]) {
            // Tested before rendering, while row and attribute are still known for the error. Rows
            // below the first empty Cob-ID are not among the records and go untested.
            if (!documentCanStore(text))
                return fail({.file = std::string(table.side().frameFileName),
                             .row = row + 1,
                             .attribute = attribute,
                             .text = attribute + " holds a control character, which the document cannot store"});
        }
    }
    return renderRowDocument(table.side().frameRoot, table.side().frameList, records);
}

Status saveFrameTable(const FrameTable& table, const std::string& path)
{
    // The bytes are complete before the save starts, so a cell that cannot be stored leaves the
    // old document as it was.
    auto bytes = frameDocumentBytes(table);
    if (!bytes)
        return std::unexpected(bytes.error());
    return saveFileLocked(path, *bytes);
}

std::vector<std::string> frameTableWarnings(const LoadedFrameTable& loaded)
{
    // Expects the table as loaded: recordCount is compared with it below, and row commands do not
    // update that count.
    std::vector<std::string> warnings;
    const FrameTable& table = loaded.table;
    const std::size_t frames = table.frameRowCount();

    // The editor takes any non-empty Type other than 2.0A as 29-bit, the compiler only the exact entry.
    for (std::size_t row = 0; row < frames; ++row) {
        const std::string& type = table.cell(row, TypeColumn);
        // A blank Type is left out because checkFrameTable() refuses it. The comparison with the
        // 29-bit entry is exact, so a blank in front of it is enough for a warning.
        if (type != FrameType29Bits && !trimBlanksAndControls(type).empty() && !checkedAs11Bits(type))
            warnings.push_back("row " + std::to_string(row + 1) + ": Type " + quotedValue(type) +
                               " is checked as 29-bit but compiled as 11-bit; only \"" + std::string(FrameType29Bits) +
                               "\" is compiled as 29-bit");
    }

    // The row scan stops at the first empty Cob-ID: that record and all below it are not written back.
    const std::size_t kept = std::min(loaded.recordCount, FrameTableRows);
    if (frames < kept) {
        // Ten records with the fourth Cob-ID empty give frames 3, kept 10 and below 6. As kept
        // exceeds frames, the subtraction cannot wrap.
        const std::size_t below = kept - frames - 1;
        std::string what =
            below == 0 ? std::string("it is") : "it and the " + std::to_string(below) + " row(s) below it are";
        warnings.push_back("row " + std::to_string(frames + 1) + " has an empty Cob_Id: " + what +
                           " dropped by the next OK in the editor");
    }

    if (loaded.recordCount > FrameTableRows)
        warnings.push_back(std::to_string(loaded.recordCount) + " records, of which the editor keeps the first " +
                           std::to_string(FrameTableRows));
    return warnings;
}

} // namespace velmira
