// The row commands of the Send Frame dialog on a full table: 500 frames, each
// with its byte-map row. The first round deletes frame 1 (Ctrl+-); then each
// round inserts a row above row 1 (Ctrl+Insert) and deletes it again, every
// command moving all the rows below. Each is timed from the key to the end
// of the repaint it causes. Prints median, 95th percentile and maximum per command;
// a display frame lasts 16 ms.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_frametable_rows [ROUNDS]
#include "BenchSupport.h"
#include "core/base/Workspace.h"
#include "core/documents/FrameTable.h"
#include "gui/documents/FrameTableDialogs.h"
#include "gui/documents/FrameTableView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QUndoStack>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace velmira;
using bench::PaintWatcher;

double percentile(std::vector<double> values, double share)
{
    std::ranges::sort(values);
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

struct Timing
{
    double command = 0; // the key handled: tables, map links, undo step, model signals
    double painted = 0; // up to the end of the repaint it causes
};

// Sends the key to the grid as the keyboard would and waits for the repaint.
Timing timeKey(gui::FrameTableView* grid, PaintWatcher& watcher, int key, Qt::KeyboardModifiers modifiers)
{
    watcher.painted = false;
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(grid, &press);
    Timing timing;
    timing.command = bench::millisecondsSince(timer);
    bench::waitForPaint(watcher);
    timing.painted = bench::millisecondsSince(timer);
    return timing;
}

void report(const char* name, const std::vector<double>& values)
{
    std::printf("%-28s %.3f ms median, %.3f ms p95, %.3f ms max\n", name, percentile(values, 0.5),
                percentile(values, 0.95), std::ranges::max(values));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    constexpr int WarmUpRounds = 5;

    QTemporaryDir folder;
    Workspace workspace;
    workspace.projectDir = folder.path().toStdString();
    workspace.setDocumentPaths();
    {
        FrameTable full(SentSide);
        for (std::size_t row = 0; row < FrameTableRows; ++row) {
            full.setCell(row, CobIdColumn, "0x" + std::to_string(0x100 + row));
            full.setCell(row, TypeColumn, std::string(FrameType11Bits));
            full.setCell(row, DimensionColumn, "8");
            full.setCell(row, 3, std::string(SendOnTimer));
            full.setCell(row, 4, std::to_string(100 + row));
            full.setCell(row, 5, "frame " + std::to_string(row));
        }
        std::ofstream(workspace.sentFramesPath, std::ios::binary) << renderFrameTable(full);
        std::string map = "<Send_Frames_Info>";
        for (std::size_t row = 0; row < FrameTableRows; ++row)
            map += "<row B1=\"" + std::to_string(row % 500) +
                   "\" B2=\"65535\" B3=\"65535\" B4=\"65535\" "
                   "B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/>";
        std::ofstream(workspace.sentMapPath, std::ios::binary) << map << "</Send_Frames_Info>";
    }

    gui::SentFramesDialog dialog(workspace, nullptr);
    dialog.show();
    QCoreApplication::processEvents();
    auto* grid = dialog.findChild<gui::FrameTableView*>(QStringLiteral("sga"));
    if (dialog.model()->table().frameRowCount() != FrameTableRows) {
        std::fprintf(stderr, "bench_frametable_rows: the dialog did not load 500 frames\n");
        return 1;
    }
    PaintWatcher watcher;
    grid->viewport()->installEventFilter(&watcher);
    grid->setCurrentIndex(dialog.model()->index(0, 0));

    std::vector<double> deletes, deletesPainted, inserts, insertsPainted;
    for (int round = 0; round < WarmUpRounds + rounds; ++round) {
        const Timing removed = timeKey(grid, watcher, Qt::Key_Minus, Qt::ControlModifier);
        const Timing inserted = timeKey(grid, watcher, Qt::Key_Insert, Qt::ControlModifier);
        if (round >= WarmUpRounds) {
            deletes.push_back(removed.command);
            deletesPainted.push_back(removed.painted);
            inserts.push_back(inserted.command);
            insertsPainted.push_back(inserted.painted);
        }
    }
    const FrameTable& table = dialog.model()->table();
    if (table.cell(0, CobIdColumn) != "" || table.cell(1, CobIdColumn) != "0x" + std::to_string(0x100 + 1) ||
        table.cell(499, CobIdColumn) != "0x" + std::to_string(0x100 + 499) || table.mapRow(499) != 499) {
        std::fprintf(stderr, "bench_frametable_rows: the commands did not run as expected\n");
        return 1;
    }

    std::printf("rounds                       %d (after %d warm-up), 500 frames with their map rows\n", rounds,
                WarmUpRounds);
    report("delete (Ctrl+-), command", deletes);
    report("delete, to repaint", deletesPainted);
    report("insert (Ctrl+Ins), command", inserts);
    report("insert, to repaint", insertsPainted);
    std::printf("undo steps held              %d\n", dialog.model()->undoStack()->count());
    return 0;
}
