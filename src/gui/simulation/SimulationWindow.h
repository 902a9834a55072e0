// The "Simulate…" window: runs a bus log (and an outputs file) through the
// project's compiled images on a worker thread, with a progress bar and
// Cancel, then shows the chosen input-image bytes or signals over time, the
// events and the summary, and exports the tables.
//
// The simulation and every table are core's (core/simulation); the window
// only binds them to widgets. Images missing or older than the documents are
// compiled first when the user agrees, through the compile function the main
// window hands in. Files are chosen through the seams (gui/base/Seams.h).
#pragma once

#include "core/simulation/SimulationRun.h"

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace velmira::gui {

class SimulationPlot;

class SimulationWindow : public QDialog
{
    Q_OBJECT
public:
    using CompileImages = std::function<Status()>;

    SimulationWindow(CompileImages compile, QWidget* parent = nullptr);
    ~SimulationWindow() override;

    // The project whose images are simulated; set before each showing.
    void setProjectDir(const std::string& projectDir);

    void chooseLogClicked();
    void chooseOutputsClicked();
    void runClicked();
    void cancelClicked();
    // Writes one table (image CSV, events, sent log, signals CSV) to a chosen file.
    void exportClicked(int table);

    // The last run's results, for the plot and the lists.
    const SimulationRecording* recording() const { return m_recording ? &*m_recording : nullptr; }
    // True while a run or an export is under way.
    bool busy() const { return m_watcher != nullptr; }

signals:
    void finished();

private:
    using Outcome = std::variant<Result<SimulationRecording>, Status>;

    void start(std::function<Outcome()> work);
    void workDone();
    void showRecording();
    void seriesChanged();
    void setBusy(bool busy);
    SimulationRequest request() const;

    CompileImages m_compile;
    std::string m_projectDir;
    QLineEdit* m_log = nullptr;
    QLineEdit* m_outputs = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QListWidget* m_series = nullptr;
    SimulationPlot* m_plot = nullptr;
    QTableWidget* m_events = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QList<QPushButton*> m_exports;

    std::atomic<bool> m_cancelled{false};
    std::unique_ptr<QFutureWatcher<Outcome>> m_watcher;
    std::optional<SimulationRecording> m_recording;
};

} // namespace velmira::gui
