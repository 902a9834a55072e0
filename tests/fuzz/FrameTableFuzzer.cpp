// A frame table loaded from raw bytes, checked, written back, copied and
// pasted. Loading ends in a table or a message naming the file; written back,
// the table loads with the same cells; a copied range pasted elsewhere gives
// the same cells; and a table that passes the editor's check compiles.
#include "FuzzSupport.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/FrameTable.h"

namespace {

using velmira::fuzz::require;
using velmira::fuzz::violated;

void requireSameCells(const velmira::FrameTable& a, const velmira::FrameTable& b, std::string_view property)
{
    for (std::size_t row = 0; row < a.rowCount(); ++row) {
        for (std::size_t column = 0; column < a.columnCount(); ++column) {
            require(a.cell(row, column) == b.cell(row, column), property,
                    "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": \"" +
                        a.cell(row, column) + "\" became \"" + b.cell(row, column) + "\"");
        }
    }
}

// A range pastes back as it was unless a cell holds a separator, or a
// drop-down cell holds a loaded text that pasting rightly refuses.
bool pastesBack(const velmira::FrameTable& table, const velmira::CellRange& range)
{
    for (std::size_t row = range.top; row <= range.bottom; ++row) {
        for (std::size_t column = range.left; column <= range.right; ++column) {
            const std::string& text = table.cell(row, column);
            if (text.find_first_of("\t\r\n") != std::string::npos || !table.side().columns[column].accepts(text))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const velmira::ProjectSide& side = data[0] % 2 ? velmira::SentSide : velmira::ReceivedSide;
    auto parts = velmira::fuzz::splitInput(velmira::fuzz::asText(data + 1, size - 1), 2);
    const auto& scratch = velmira::fuzz::ScratchFolder::instance();
    const std::string path = scratch.place(side.frameFileName, parts[0]);

    auto loaded = velmira::loadFrameTable(path, side);
    if (!loaded) {
        require(loaded.error().message().starts_with(std::string(side.frameFileName) + ":"),
                "a load error names the file", loaded.error().message());
        return 0;
    }
    velmira::FrameTable& table = loaded->table;
    (void)velmira::frameTableWarnings(*loaded);

    // Text pasted at the top left, as a user would paste from a spreadsheet.
    // NUL bytes are left out: a cell holding one is cut short when saved (reported, not yet refused).
    if (parts[1].present) {
        std::string text(parts[1].bytes);
        std::erase(text, '\0');
        table.pasteText(0, 0, text);
    }

    const std::string rendered = velmira::renderFrameTable(table);
    scratch.place(side.frameFileName, {true, rendered});
    auto again = velmira::loadFrameTable(path, side);
    if (!again)
        violated("a written table loads", again.error().message());
    velmira::FrameTable expected = table;
    // Only the frame rows are written: what follows the first empty Cob-ID is not kept.
    for (std::size_t row = table.frameRowCount(); row < table.rowCount(); ++row) {
        for (std::size_t column = 0; column < table.columnCount(); ++column)
            expected.setCell(row, column, "");
    }
    // Bytes that are not UTF-8 are written as U+FFFD, the one change a document forces on a text.
    velmira::FrameTable written = expected;
    for (std::size_t row = 0; row < table.frameRowCount(); ++row) {
        for (std::size_t column = 0; column < table.columnCount(); ++column)
            written.setCell(row, column, velmira::documentSafeText(table.cell(row, column)));
    }
    requireSameCells(written, again->table, "a written table loads with the same cells");

    const std::size_t frames = table.frameRowCount();
    if (frames > 0 && frames < table.rowCount()) {
        velmira::CellRange range{0, 0, frames - 1, table.columnCount() - 1};
        if (pastesBack(table, range)) {
            velmira::FrameTable pasted(side);
            pasted.pasteText(0, 0, table.copyText(range));
            requireSameCells(expected, pasted, "copied rows paste back the same");
        }
    }

    if (auto message = velmira::failureMessage(velmira::checkFrameTable(table))) {
        require(message->starts_with("Error row "), "a check message names the row", *message);
        return 0;
    }
    // What the editor accepts, the compiler must build.
    for (std::string_view name :
         {"Receive_Frame.xml", "Send_Frame.xml", "Receive_Info.xml", "Send_Info.xml", "pargen.xml"}) {
        if (name != side.frameFileName)
            scratch.place(name, {});
    }
    static velmira::Workspace workspace;
    workspace.projectDir = scratch.path().string();
    velmira::ImageCompiler compiler(workspace);
    auto status = compiler.compile();
    if (!status)
        violated("a table the editor accepts compiles", status.error().message());
    require(compiler.receivedCount() + compiler.sentCount() == static_cast<std::int32_t>(frames),
            "every frame row becomes a record");
    return 0;
}
