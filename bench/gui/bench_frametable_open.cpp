// Opening the Send Frame dialog on a full 500-row Send_Frame.xml (read, fill,
// first paint of the grid) against filling the same table from texts already
// in memory and painting the same grid, in one run. Prints both medians and
// their ratio; the target is an opening within 2 times the in-memory fill.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_frametable_open [ROUNDS]
#include "BenchSupport.h"
#include "core/base/Workspace.h"
#include "core/documents/FrameTable.h"
#include "gui/documents/FrameTableDialogs.h"
#include "gui/documents/FrameTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace velmira;
using bench::millisecondsSince;
using bench::PaintWatcher;
using bench::printAgainstBaseline;
using bench::waitForPaint;

std::string cellText(std::size_t row, std::size_t column)
{
    switch (column) {
    case CobIdColumn:
        return "0x" + std::to_string(0x100 + row);
    case TypeColumn:
        return std::string(FrameType11Bits);
    case DimensionColumn:
        return "8";
    case 3:
        return std::string(SendOnTimer);
    case 4:
        return std::to_string(100 + row);
    default:
        return "frame " + std::to_string(row);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    constexpr int WarmUpRounds = 3;

    QTemporaryDir folder;
    Workspace workspace;
    workspace.projectDir = folder.path().toStdString();
    workspace.setDocumentPaths();

    std::vector<std::string> texts;
    FrameTable full(SentSide);
    for (std::size_t row = 0; row < FrameTableRows; ++row)
        for (std::size_t column = 0; column < full.columnCount(); ++column) {
            texts.push_back(cellText(row, column));
            full.setCell(row, column, texts.back());
        }
    {
        std::ofstream out(workspace.sentFramesPath, std::ios::binary);
        out << renderFrameTable(full);
    }
    if (auto loaded = loadFrameTable(workspace.sentFramesPath, SentSide); !loaded || loaded->recordCount != 500) {
        std::fprintf(stderr, "bench_frametable_open: the 500-row document does not load\n");
        return 1;
    }

    gui::SentFramesDialog dialog(workspace, nullptr);
    auto* grid = dialog.findChild<gui::FrameTableView*>(QStringLiteral("sga"));
    PaintWatcher watcher;
    grid->viewport()->installEventFilter(&watcher);

    std::vector<double> opening;
    std::vector<double> fromMemory;
    for (int round = 0; round < WarmUpRounds + rounds; ++round) {
        // (a) the normal showing: showEvent reads the document and fills the grid.
        watcher.painted = false;
        QElapsedTimer timer;
        timer.start();
        dialog.show();
        waitForPaint(watcher);
        const double open = millisecondsSince(timer);
        if (dialog.model()->table().cell(499, 0) != texts[499 * full.columnCount()]) {
            std::fprintf(stderr, "bench_frametable_open: the dialog did not load the document\n");
            return 1;
        }

        // (b) the same table built from texts in memory, painted in the same grid.
        watcher.painted = false;
        timer.start();
        FrameTable table(SentSide);
        std::size_t i = 0;
        for (std::size_t row = 0; row < FrameTableRows; ++row)
            for (std::size_t column = 0; column < table.columnCount(); ++column)
                table.setCell(row, column, texts[i++]);
        dialog.model()->setTable(std::move(table));
        grid->viewport()->update();
        waitForPaint(watcher);
        const double memory = millisecondsSince(timer);

        dialog.hide();
        QCoreApplication::processEvents();
        if (round >= WarmUpRounds) {
            opening.push_back(open);
            fromMemory.push_back(memory);
        }
    }

    std::printf("rounds                        %d (after %d warm-up)\n", rounds, WarmUpRounds);
    printAgainstBaseline("open on 500-row file", opening, "fill from memory and paint", fromMemory, 2);
    return 0;
}
