/*
 * Simulates a bus log in the background and shows the recorded result as a summary, an event table
 * and a plot. Runs and exports take the same path: start() hands one job to QtConcurrent, and
 * workDone() picks up its outcome on the window's thread and frees the buttons again. m_cancelled
 * is the flag the window shares with the job. m_recording keeps the last successful run, which
 * feeds the plot and decides which exports are offered.
 */
#include "gui/simulation/SimulationWindow.h"

#include "core/base/ProjectFiles.h"
#include "core/exchange/SignalTable.h"
#include "core/simulation/SimulationImages.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/simulation/SimulationPlot.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <map>

namespace velmira::gui {

namespace {

// The values index Exports, m_exports and the path array in exportClicked(), so all of them must
// keep this order.
enum Table
{
    ImageTable,
    EventsTable,
    SentTable,
    SignalsTable,
};

struct TableExport
{
    const char* objectName;
    const char* caption;
    const char* fileName;
    const char* filters;
};

constexpr TableExport Exports[] = {
    {"ExportImage", "Export image CSV…", "image.csv", "CSV files (*.csv)"},
    {"ExportEvents", "Export events…", "events.csv", "CSV files (*.csv)"},
    {"ExportSent", "Export sent log…", "sent.log", "candump logs (*.log)"},
    {"ExportSignals", "Export signals CSV…", "signals.csv", "CSV files (*.csv)"},
};

QString toQt(const std::string& text)
{
    return fromUtf8(text);
}

std::string toCore(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Series keys: an image byte, or a signal by its index.
constexpr int SeriesKindRole = Qt::UserRole;
// The key means a byte number or an index into signalNames, depending on the kind stored beside
// it: 0 for a byte, 1 for a signal.
constexpr int SeriesKeyRole = Qt::UserRole + 1;

} // namespace

// The compile callback is used by runClicked() when the project's images are not up to date; it
// may be empty.
SimulationWindow::SimulationWindow(CompileImages compile, QWidget* parent)
    : QDialog(parent), m_compile(std::move(compile))
{
    setObjectName(QStringLiteral("SimulationWindow"));
    setWindowTitle(QStringLiteral("Simulate"));
    applyWindowLook(this);
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    m_log = new QLineEdit(this);
    m_log->setObjectName(QStringLiteral("LogFile"));
    m_outputs = new QLineEdit(this);
    m_outputs->setObjectName(QStringLiteral("OutputsFile"));
    m_outputs->setPlaceholderText(QStringLiteral("none: the output image stays all zero"));
    auto* chooseLog = new QPushButton(QStringLiteral("Choose…"), this);
    chooseLog->setObjectName(QStringLiteral("ChooseLog"));
    auto* chooseOutputs = new QPushButton(QStringLiteral("Choose…"), this);
    chooseOutputs->setObjectName(QStringLiteral("ChooseOutputs"));
    files->addWidget(new QLabel(QStringLiteral("Bus log (candump -l):"), this), 0, 0);
    files->addWidget(m_log, 0, 1);
    files->addWidget(chooseLog, 0, 2);
    files->addWidget(new QLabel(QStringLiteral("Outputs (time_s,byte,value):"), this), 1, 0);
    files->addWidget(m_outputs, 1, 1);
    files->addWidget(chooseOutputs, 1, 2);
    layout->addLayout(files);

    auto* running = new QHBoxLayout;
    m_run = new QPushButton(QStringLiteral("Run"), this);
    m_run->setObjectName(QStringLiteral("Run"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    // The bar counts in thousandths, the unit runClicked() computes.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_cancel->setEnabled(false);
    running->addWidget(m_run);
    running->addWidget(m_progress, 1);
    running->addWidget(m_cancel);
    layout->addLayout(running);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QSplitter(Qt::Horizontal, splitter);
    m_series = new QListWidget(top);
    m_series->setObjectName(QStringLiteral("Series"));
    m_plot = new SimulationPlot(top);
    top->addWidget(m_series);
    top->addWidget(m_plot);
    top->setStretchFactor(1, 3);
    auto* bottom = new QSplitter(Qt::Horizontal, splitter);
    m_events = new QTableWidget(0, 4, bottom);
    m_events->setObjectName(QStringLiteral("Events"));
    m_events->setHorizontalHeaderLabels(
        {QStringLiteral("time_s"), QStringLiteral("cob_id"), QStringLiteral("event"), QStringLiteral("detail")});
    m_events->horizontalHeader()->setStretchLastSection(true);
    m_events->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_summary = new QPlainTextEdit(bottom);
    m_summary->setObjectName(QStringLiteral("Summary"));
    m_summary->setReadOnly(true);
    bottom->addWidget(m_events);
    bottom->addWidget(m_summary);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    layout->addWidget(splitter, 1);

    auto* exports = new QHBoxLayout;
    for (int table = 0; table < static_cast<int>(std::size(Exports)); ++table) {
        auto* button = new QPushButton(QString::fromUtf8(Exports[table].caption), this);
        button->setObjectName(QString::fromLatin1(Exports[table].objectName));
        button->setEnabled(false);
        // The table number is captured by value, because the loop variable is gone by the time of
        // a click.
        connect(button, &QPushButton::clicked, this, [this, table] { exportClicked(table); });
        exports->addWidget(button);
        m_exports << button;
    }
    exports->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));
    exports->addWidget(close);
    layout->addLayout(exports);

    connect(chooseLog, &QPushButton::clicked, this, &SimulationWindow::chooseLogClicked);
    connect(chooseOutputs, &QPushButton::clicked, this, &SimulationWindow::chooseOutputsClicked);
    connect(m_run, &QPushButton::clicked, this, &SimulationWindow::runClicked);
    connect(m_cancel, &QPushButton::clicked, this, &SimulationWindow::cancelClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_series, &QListWidget::itemChanged, this, &SimulationWindow::seriesChanged);
}

SimulationWindow::~SimulationWindow()
{
    // A run still under way stops at its next check, and is waited for: it
    // writes into this window.
    m_cancelled = true;
    // There is a watcher only from start() until workDone() gives it up, so a window with no job
    // under way has nothing to wait for.
    if (m_watcher)
        m_watcher->waitForFinished();
}

void SimulationWindow::setProjectDir(const std::string& projectDir)
{
    m_projectDir = projectDir;
}

void SimulationWindow::chooseLogClicked()
{
    const QString file = openFileChooser().chooseOpenFile(this, QStringLiteral("Choose a bus log"), m_log->text(),
                                                          QStringLiteral("candump logs (*.log);;All files (*)"));
    // An empty answer leaves the earlier path in place.
    if (!file.isEmpty())
        m_log->setText(file);
}

void SimulationWindow::chooseOutputsClicked()
{
    const QString file =
        openFileChooser().chooseOpenFile(this, QStringLiteral("Choose an outputs file"), m_outputs->text(),
                                         QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!file.isEmpty())
        m_outputs->setText(file);
}

// Reads the fields as they are at this moment. outputsPath stays unset when its field is blank,
// and no export path is set here; exportClicked() adds the one it needs.
SimulationRequest SimulationWindow::request() const
{
    SimulationRequest request;
    request.projectDir = m_projectDir;
    request.logPath = toCore(m_log->text().trimmed());
    if (!m_outputs->text().trimmed().isEmpty())
        request.outputsPath = toCore(m_outputs->text().trimmed());
    return request;
}

void SimulationWindow::runClicked()
{
    // start() replaces the watcher, so a second job must not begin while one is under way.
    if (busy())
        return;
    if (m_log->text().trimmed().isEmpty()) {
        messageBoxes().showError(this, QStringLiteral("Choose a bus log to simulate."));
        return;
    }
    // The images are checked, and compiled if the user agrees, before the job starts. Answering
    // No, or a failed compile, ends here with the earlier recording still shown.
    if (Status current = imagesUpToDate(m_projectDir); !current) {
        if (!messageBoxes().askQuestion(this, toQt(current.error().message()) +
                                                  QStringLiteral(".\nCompile the project and simulate?")))
            return;
        // Calling an empty std::function would throw, so a missing callback is turned into an
        // ordinary error message.
        if (Status compiled = m_compile ? m_compile() : Status(fail("nothing to compile with")); !compiled) {
            messageBoxes().showError(this, toQt(compiled.error().message()));
            return;
        }
    }
    // The request is made here and copied into the job, because the fields may be read only on the
    // window's thread.
    const SimulationRequest wanted = request();
    start([this, wanted]() -> Outcome {
        SimulationControl control;
        control.cancel = &m_cancelled;
        control.progress = [this](std::uint64_t done, std::uint64_t total) {
            // For example, 3 of 8 gives 375. A total of 0 shows a full bar instead of dividing by
            // zero.
            const int value = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
            // This callback is made for the job's thread, which must not touch widgets, so the new
            // value is queued to the thread of the bar. With the bar as context, Qt drops the call
            // if the bar is gone.
            QMetaObject::invokeMethod(
                m_progress, [bar = m_progress, value] { bar->setValue(value); }, Qt::QueuedConnection);
        };
        return recordSimulation(wanted, control);
    });
}

void SimulationWindow::cancelClicked()
{
    // This only raises the flag and returns at once. The buttons change back when the job has
    // ended and workDone() runs.
    m_cancelled = true;
}

void SimulationWindow::exportClicked(int table)
{
    // Without a recording no run has succeeded yet, so there is nothing to export.
    if (busy() || !m_recording)
        return;
    const TableExport& what = Exports[table];
    const QString suggested = toQt(joinPath(m_projectDir, what.fileName));
    // U+2026 is the ellipsis of the button text: "Export events…" becomes the title "Export
    // events".
    const QString file = saveFileChooser().chooseSaveFile(this, QString::fromUtf8(what.caption).remove(QChar(0x2026)),
                                                          suggested, QString::fromUtf8(what.filters));
    if (file.isEmpty())
        return;
    SimulationRequest wanted = request();
    // Exactly one path is filled in, picked by the table number: 1 sets wanted.events and leaves
    // the other three unset.
    std::optional<std::string>* path[] = {&wanted.imageCsv, &wanted.events, &wanted.sentLog, &wanted.signalsCsv};
    *path[table] = toCore(file);
    start([this, wanted]() -> Outcome {
        SimulationControl control;
        control.cancel = &m_cancelled;
        // The table is written by simulating again, not from m_recording, which may hold only the
        // first changes and events.
        auto written = runSimulation(wanted, control);
        // An export yields a Status and a run yields a Result; workDone() tells them apart by the
        // type the outcome holds.
        return written ? Status{} : Status(std::unexpected(written.error()));
    });
}

void SimulationWindow::start(std::function<Outcome()> work)
{
    // Cleared before the job starts, or a cancel from an earlier job would stop this one too.
    m_cancelled = false;
    m_progress->setValue(0);
    setBusy(true);
    m_watcher = std::make_unique<QFutureWatcher<Outcome>>();
    // Connected before setFuture(), so that a job which ends at once is still reported.
    connect(m_watcher.get(), &QFutureWatcher<Outcome>::finished, this, &SimulationWindow::workDone);
    m_watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void SimulationWindow::workDone()
{
    Outcome outcome = m_watcher->result();
    // This slot runs inside the watcher's own signal, so the watcher must not be deleted on the
    // spot. release() empties m_watcher now, and the event loop deletes the object later.
    m_watcher.release()->deleteLater();
    auto* recorded = std::get_if<Result<SimulationRecording>>(&outcome);
    // The first test asks whether this was a run, the second whether it succeeded. A failed run
    // leaves the earlier recording and its display untouched.
    if (recorded && *recorded) {
        m_recording = std::move(**recorded);
        showRecording();
    }
    // This comes after m_recording is stored, since the export buttons depend on it, and before
    // the error messages, so the buttons are already right while a message is open.
    setBusy(false);
    if (recorded && !*recorded) {
        m_progress->setValue(0);
        messageBoxes().showError(this, toQt(recorded->error().message()));
    } else if (const Status* written = std::get_if<Status>(&outcome); written && !*written) {
        messageBoxes().showError(this, toQt(written->error().message()));
    }
    emit finished();
}

void SimulationWindow::setBusy(bool busy)
{
    m_run->setEnabled(!busy);
    m_cancel->setEnabled(busy);
    for (QPushButton* button : m_exports)
        button->setEnabled(!busy && m_recording);
    // A recording without signals still allows the other three exports.
    if (!busy && m_recording && m_recording->signalNames.empty())
        m_exports[SignalsTable]->setEnabled(false);
}

// Needs m_recording to be set; workDone() stores it just before the call.
void SimulationWindow::showRecording()
{
    const SimulationRecording& recording = *m_recording;
    QString summary = toQt(simulationSummaryText(recording.report));
    for (const std::string& line : recording.report.received.malformed)
        summary += QStringLiteral("warning: ") + toQt(line) + QLatin1Char('\n');
    if (recording.truncated)
        summary +=
            QStringLiteral("The window keeps the first changes and events only; the exported tables are whole.\n");
    m_summary->setPlainText(summary);

    // The rows must exist before setItem() fills them. The table owns the items and deletes the
    // old ones when a later run replaces them.
    m_events->setRowCount(static_cast<int>(recording.events.size()));
    for (int row = 0; row < m_events->rowCount(); ++row) {
        const SimulationEvent& event = recording.events[static_cast<std::size_t>(row)];
        const QString cells[] = {toQt(secondsText(event.timeUs)), toQt(cobIdText(event.id)),
                                 QString::fromLatin1(eventKindName(event.kind)), toQt(event.detail)};
        for (int column = 0; column < 4; ++column)
            m_events->setItem(row, column, new QTableWidgetItem(cells[column]));
    }

    // Every image byte that changed and every signal, the first few shown.
    const QSignalBlocker blocker(m_series);
    // With the list's signals blocked, filling it does not call seriesChanged() for each item; the
    // one call at the end draws the plot.
    m_series->clear();
    // The map serves as a sorted set: changes of bytes 7, 2 and 7 list byte 2, then byte 7, once
    // each.
    std::map<std::size_t, bool> bytes;
    for (const RecordedChange& change : recording.imageChanges)
        bytes[change.key] = true;
    int shown = 0;
    auto add = [&](const QString& name, int kind, std::size_t key) {
        auto* item = new QListWidgetItem(name, m_series);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The count runs on across signals and bytes. With two signals and the bytes 2 and 7, both
        // signals and byte 2 start ticked and byte 7 does not.
        item->setCheckState(shown++ < 3 ? Qt::Checked : Qt::Unchecked);
        item->setData(SeriesKindRole, kind);
        item->setData(SeriesKeyRole, static_cast<qulonglong>(key));
    };
    for (std::size_t s = 0; s < recording.signalNames.size(); ++s)
        add(toQt(recording.signalNames[s]), 1, s);
    for (const auto& [byte, changed] : bytes)
        add(QStringLiteral("input byte %1").arg(byte), 0, byte);
    seriesChanged();
}

// Rebuilds the plot's series from the ticked items, after a new recording and after each change of
// a tick. Without a recording the plot gets an empty list and shows its hint.
void SimulationWindow::seriesChanged()
{
    QVector<PlotSeries> chosen;
    if (m_recording) {
        for (int row = 0; row < m_series->count(); ++row) {
            const QListWidgetItem* item = m_series->item(row);
            if (item->checkState() != Qt::Checked)
                continue;
            const bool signal = item->data(SeriesKindRole).toInt() == 1;
            const auto key = static_cast<std::size_t>(item->data(SeriesKeyRole).toULongLong());
            PlotSeries series;
            series.name = item->text();
            series.initial = signal ? m_recording->signalInitial[key] : 0;
            // The changes of all keys share one list, so each ticked item goes through it and
            // takes its own. Their order is kept, and the plot needs it to be by time.
            for (const RecordedChange& change : signal ? m_recording->signalChanges : m_recording->imageChanges) {
                if (change.key == key)
                    series.points << QPointF(static_cast<double>(change.timeUs) / 1e6, change.value);
            }
            chosen << series;
        }
    }
    // Times are recorded in microseconds and plotted in seconds: an endUs of 2500000 gives a span
    // of 2.5.
    const double end = m_recording ? static_cast<double>(m_recording->report.received.endUs) / 1e6 : 0;
    m_plot->setSeries(std::move(chosen), end);
}

} // namespace velmira::gui
