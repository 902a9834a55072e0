// The "Simulate…" window: a small log through the example's images on a
// worker, the plot and the events list it fills, the compile it offers for
// stale images, Cancel, and the export of a table through the chooser.

#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "gui/simulation/SimulationPlot.h"
#include "gui/simulation/SimulationWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

using namespace velmira;
using gui::SimulationPlot;
using gui::SimulationWindow;

namespace {

// A copy of the example with its compiler, a log and the window.
class Simulation
{
public:
    // Builds the project folder first, then the workspace paths, then the compiler, and the window
    // last, since each step uses the one before. The images are not compiled here: a test either
    // calls compile() or lets the window offer it.
    Simulation()
    {
        const std::filesystem::path project = std::filesystem::path(m_folder.path().toStdString()) / "Line1";
        std::filesystem::copy(VELMIRA_EXAMPLES "/Line1", project, std::filesystem::copy_options::recursive);
        std::filesystem::remove(project / "signals.dbc"); // the image bytes alone
        m_workspace.projectDir = project.string();
        m_workspace.setDocumentPaths();
        m_compiler = std::make_unique<ImageCompiler>(m_workspace);
        // The window compiles through this callback, which captures this, so the object has to
        // stay where it was built.
        window = std::make_unique<SimulationWindow>([this] {
            ++compiles;
            return m_compiler->compileAndWrite();
        });
        window->setProjectDir(m_workspace.projectDir);
        // Each line holds a time, an interface and identifier#data in hex. The window counts time
        // from the first frame, so 10.500000 becomes 0.5 s, and 181#0304 sets input bytes 0 and 1
        // to 3 and 4.
        test::writeFile(path(QStringLiteral("bus.log")), "(10.000000) can0 181#0102\n"
                                                         "(10.500000) can0 181#0304\n"
                                                         "(10.600000) can0 7DF#01\n"
                                                         "(12.000000) can0 181#0506\n");
        window->findChild<QLineEdit*>(QStringLiteral("LogFile"))->setText(path(QStringLiteral("bus.log")));
    }

    QString path(const QString& name) const { return QDir(m_folder.path()).filePath(name); }
    Status compile() { return m_compiler->compileAndWrite(); }

    // Presses a button and waits for the worker to finish.
    bool pressAndWait(const QString& button)
    {
        // The spy has to listen before the click, or a run that ends quickly would go unnoticed.
        QSignalSpy done(window.get(), &SimulationWindow::finished);
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
        // wait() reports only a signal that arrives after it is called, so one already received
        // during the click is counted first. False means that ten seconds passed without an end.
        return done.count() > 0 || done.wait(10000);
    }

    // Counts compiles asked for by the window; calling compile() directly leaves it at zero.
    int compiles = 0;
    std::unique_ptr<SimulationWindow> window;

private:
    QTemporaryDir m_folder;
    Workspace m_workspace;
    std::unique_ptr<ImageCompiler> m_compiler;
};

} // namespace

class TestSimulation : public QObject
{
    Q_OBJECT
private slots:
    void plotsTheImageAndListsTheEvents();
    void offersToCompileMissingImages();
    void exportsATableThroughTheChooser();
};

void TestSimulation::plotsTheImageAndListsTheEvents()
{
    test::RecordingMessageBoxes boxes;
    Simulation simulation;
    QVERIFY(simulation.compile());
    QVERIFY(simulation.pressAndWait(QStringLiteral("Run")));
    QCOMPARE(boxes.errors, QStringList());
    // The images were just compiled and are up to date, so the window had no reason to offer a
    // compile.
    QCOMPARE(simulation.compiles, 0);
    QCOMPARE(simulation.window->findChild<QProgressBar*>(QStringLiteral("Progress"))->value(), 1000);

    // Input bytes 0 and 1 changed: both are offered and plotted, each step at its time.
    auto* series = simulation.window->findChild<QListWidget*>(QStringLiteral("Series"));
    QCOMPARE(series->count(), 2);
    QCOMPARE(series->item(0)->text(), QStringLiteral("input byte 0"));
    const auto& plotted = simulation.window->findChild<SimulationPlot*>(QStringLiteral("Plot"))->series();
    QCOMPARE(plotted.size(), 2);
    // Each point is (seconds since the first frame, value of byte 0): the frames at 10.0, 10.5 and
    // 12.0 s carry 01, 03 and 05. The 7DF frame at 10.6 s adds no point.
    QCOMPARE(plotted[0].points, (QVector<QPointF>{QPointF(0, 1), QPointF(0.5, 3), QPointF(2, 5)}));
    series->item(1)->setCheckState(Qt::Unchecked);
    // Unticking an entry takes its curve off the plot without a new run.
    QCOMPARE(simulation.window->findChild<SimulationPlot*>(QStringLiteral("Plot"))->series().size(), 1);

    // The time-out of 0x181 (1000 ms) after its frame at 0.5 s, and the unknown 0x7DF.
    auto* events = simulation.window->findChild<QTableWidget*>(QStringLiteral("Events"));
    // Rows are in time order: 7DF at 0.6 s, the time-out at 0.5 + 1.0 = 1.5 s, and 0x181 resuming
    // with its frame at 2.0 s.
    QCOMPARE(events->rowCount(), 3);
    QCOMPARE(events->item(0, 1)->text(), QStringLiteral("0x7DF"));
    QCOMPARE(events->item(0, 2)->text(), QStringLiteral("unknown"));
    QCOMPARE(events->item(1, 0)->text(), QStringLiteral("1.500000"));
    QCOMPARE(events->item(1, 2)->text(), QStringLiteral("timeout"));
    QCOMPARE(events->item(2, 2)->text(), QStringLiteral("resumed"));
    QVERIFY(simulation.window->findChild<QPlainTextEdit*>(QStringLiteral("Summary"))
                ->toPlainText()
                .contains(QStringLiteral("unknown identifiers: 1")));
}

void TestSimulation::offersToCompileMissingImages()
{
    test::RecordingMessageBoxes boxes;
    Simulation simulation;
    boxes.answers = {false};
    // A plain click, because a declined offer starts no worker and waiting for finished would just
    // run out its ten seconds.
    QTest::mouseClick(simulation.window->findChild<QPushButton*>(QStringLiteral("Run")), Qt::LeftButton);
    QCOMPARE(boxes.questions.size(), 1);
    QVERIFY(boxes.questions[0].startsWith(QStringLiteral("bin/bank1.bin is missing")));
    QVERIFY(!simulation.window->busy());
    QCOMPARE(simulation.compiles, 0);

    // Accepted this time: the same press compiles once through the callback and then goes on to
    // the run, so a single wait covers both.
    boxes.answers = {true};
    QVERIFY(simulation.pressAndWait(QStringLiteral("Run")));
    QCOMPARE(simulation.compiles, 1);
    QVERIFY(simulation.window->recording());
    QCOMPARE(boxes.errors, QStringList());
}

void TestSimulation::exportsATableThroughTheChooser()
{
    test::RecordingMessageBoxes boxes;
    test::ScriptedSaveFileChooser chooser;
    Simulation simulation;
    QVERIFY(simulation.compile());
    // Nothing has run yet, so there are no events to export.
    QVERIFY(!simulation.window->findChild<QPushButton*>(QStringLiteral("ExportEvents"))->isEnabled());
    QVERIFY(simulation.pressAndWait(QStringLiteral("Run")));
    // Still disabled after a run, since the project copy has no signals.dbc to take signals from.
    QVERIFY(!simulation.window->findChild<QPushButton*>(QStringLiteral("ExportSignals"))->isEnabled());

    chooser.answers = {simulation.path(QStringLiteral("events.csv"))};
    // The export runs like a simulation and ends with the same finished signal, so the file is
    // complete once the wait returns.
    QVERIFY(simulation.pressAndWait(QStringLiteral("ExportEvents")));
    QCOMPARE(chooser.calls, 1);
    // The rows match the events table, with times counted from the first frame. The last column
    // may be empty, but its comma stays.
    QCOMPARE(test::readFile(simulation.path(QStringLiteral("events.csv"))), QByteArray("time_s,cob_id,event,detail\n"
                                                                                       "0.600000,0x7DF,unknown,1\n"
                                                                                       "1.500000,0x181,timeout,\n"
                                                                                       "2.000000,0x181,resumed,\n"));
    QCOMPARE(boxes.errors, QStringList());

    chooser.answers = {QString()}; // cancelled: nothing runs
    // No wait here either: a cancelled chooser starts no work, which the busy() check confirms
    // right after the click.
    QTest::mouseClick(simulation.window->findChild<QPushButton*>(QStringLiteral("ExportSent")), Qt::LeftButton);
    QVERIFY(!simulation.window->busy());
}

QTEST_MAIN(TestSimulation)
#include "tst_simulation.moc"
