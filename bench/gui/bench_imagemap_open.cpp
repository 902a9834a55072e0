// Opening the "Image Map" window on the input image of the largest project
// (500 frames of eight bytes, a 500-byte image, every byte owned) against
// showing an empty window of the same size, each to its first paint, in one
// run. Prints both medians and their ratio; the target is within 3 times.
//
// Usage: xvfb-run -a bench_imagemap_open [ROUNDS]
// Run it on a display server: under the offscreen platform the empty window
// has no native window to create, which makes the baseline unlike any desktop.
#include "../LargeProject.h"
#include "BenchSupport.h"
#include "gui/imagemap/ImageMapView.h"
#include "gui/imagemap/ImageMapWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace velmira;
using namespace velmira::bench;

// The editor's side of the window, holding a state read once from the project.
class FixedSource final : public gui::ImageMapSource
{
public:
    explicit FixedSource(ByteMapState state) : m_state(std::move(state)) {}
    const ProjectSide& imageSide() const override { return ReceivedSide; }
    const ByteMapState& imageState() const override { return m_state; }
    const std::vector<ByteSignals>& frameSignals() const override { return m_signals; }
    QString exportFolder() const override { return {}; }
    QString projectFolder() const override { return {}; }
    bool hasUnsavedEntries() const override { return false; }
    bool saveEntries() override { return true; }
    void selectFrameByte(std::size_t, int) override {}
    bool commitPendingEntries() override { return true; }
    void replaceEntries(std::vector<ByteMapEntry> entries) override { m_state.entries = std::move(entries); }

private:
    ByteMapState m_state;
    std::vector<ByteSignals> m_signals;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    constexpr int WarmUpRounds = 3;

    QTemporaryDir folder;
    if (!bench::writeLargeProject(folder.path().toStdString())) {
        std::fprintf(stderr, "bench_imagemap_open: cannot write the project\n");
        return 1;
    }
    auto state = openByteMap(byteMapPaths(folder.path().toStdString(), ReceivedSide), ReceivedSide);
    if (!state || state->entries.size() != 500) {
        std::fprintf(stderr, "bench_imagemap_open: the project does not load\n");
        return 1;
    }
    FixedSource source(std::move(*state));

    std::vector<double> opening;
    std::vector<double> empty;
    QSize size;
    for (int round = 0; round < WarmUpRounds + rounds; ++round) {
        // (a) the image map: built from the editor's entries, laid out and painted.
        PaintWatcher watcher;
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<gui::ImageMapWindow>(source, nullptr);
        window->view()->installEventFilter(&watcher);
        window->show();
        waitForPaint(watcher);
        const double open = millisecondsSince(timer);
        size = window->size();
        if (window->view()->map().bytes.size() != 500) {
            std::fprintf(stderr, "bench_imagemap_open: the window shows no map\n");
            return 1;
        }
        window.reset();
        QCoreApplication::processEvents();

        // (b) an empty window of the same size.
        PaintWatcher bareWatcher;
        timer.start();
        auto bare = std::make_unique<QWidget>();
        bare->resize(size);
        bare->installEventFilter(&bareWatcher);
        bare->show();
        waitForPaint(bareWatcher);
        const double blank = millisecondsSince(timer);
        bare.reset();
        QCoreApplication::processEvents();

        if (round >= WarmUpRounds) {
            opening.push_back(open);
            empty.push_back(blank);
        }
    }

    std::printf("rounds                        %d (after %d warm-up), window %dx%d\n", rounds, WarmUpRounds,
                size.width(), size.height());
    printAgainstBaseline("image map, 500 frames", opening, "empty window of the same size", empty, 3);
    return 0;
}
