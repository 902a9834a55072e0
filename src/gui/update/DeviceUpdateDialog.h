// The update dialog: takes the device address, checks with an echo that a
// device answers there, lets the user choose the update options and runs the
// device updater. It lives for the whole run and keeps its fields and check
// boxes between showings.
//
// The echo and the updater run on a worker (through the echo and runner
// seams) while the dialog stays disabled with a wait cursor: the windows keep
// painting, input made meanwhile is dropped, and echoFinished() or
// updaterFinished() tells when the outcome is shown.
#pragma once

#include "core/update/Echo.h"
#include "core/update/ProgramRunner.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QPointer>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class DeviceUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeviceUpdateDialog(velmira::Workspace& workspace, QWidget* parent = nullptr);

    // Handlers, named after the control and the event they serve.
    void prepareToShow();
    void pingClicked();    // Ping
    void nextClicked();    // Next
    void executeClicked(); // Execute update firmware

    // An echo or an updater run is under way: the dialog is disabled.
    bool isWaiting() const { return m_waiting; }

public slots:
    // Cancel, Escape or the window's close: ignored while waiting.
    void reject() override;

signals:
    void echoFinished();    // the echo's outcome is shown
    void updaterFinished(); // the updater's run is over and what happened was told

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The four fields joined with dots, exactly as they stand.
    QString addressText() const;
    void showPingOutcome(const QString& text, const QColor& colour);
    void beginWait();
    void endWait();
    void echoEnded();
    void updaterEnded();

    velmira::Workspace& m_workspace;

    int m_lastEcho = 0;           // last echo: 0 none yet, 1 reply, 2 no reply
    bool m_echoSucceeded = false; // a successful echo happened in this showing
    bool m_waiting = false;
    QPointer<QWidget> m_focusBeforeWait;
    QFutureWatcher<Result<EchoOutcome>> m_echoWatcher;
    QFutureWatcher<Result<RunOutcome>> m_runWatcher;
    std::string m_runningProgram;
    RunOptions m_runOptions; // the time limit and grace of every run

    QLabel* m_addressPrompt;
    QLineEdit* m_address1;
    QLabel* m_dot1;
    QLineEdit* m_address2;
    QLabel* m_dot2;
    QLineEdit* m_address3;
    QLabel* m_dot3;
    QLineEdit* m_address4;
    QLabel* m_checkPrompt;
    QPushButton* m_pingButton;
    QLabel* m_pingOutcome;
    QPushButton* m_cancelButton;
    QPushButton* m_nextButton;

    QFrame* m_optionsPanel;
    QLabel* m_optionsTitle;
    QCheckBox* m_firmware;
    QCheckBox* m_readFirmware;
    QCheckBox* m_project;
    QCheckBox* m_readProject;
    QPushButton* m_executeButton;
};

} // namespace velmira::gui
