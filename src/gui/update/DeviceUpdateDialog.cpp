/*
 * Drives a fixed-size dialog in two steps: an echo to the typed address, then a run of the updater
 * with the chosen options. Ping and Execute each call beginWait(), hand a lambda to a worker and
 * return. When the work ends, the matching watcher calls echoEnded() or updaterEnded() on the
 * dialog's own thread, which takes the result, calls endWait(), tells the user and emits a signal.
 * Next stands between the steps: it needs a successful echo, stores the address in the workspace
 * and lays the options panel over the address step.
 */
#include "gui/update/DeviceUpdateDialog.h"

#include "core/base/Workspace.h"
#include "core/update/DeviceUpdaterCommand.h"
#include "core/update/ValidIp.h"
#include "gui/base/Look.h"
#include "gui/base/Seams.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>

namespace velmira::gui {

namespace {

const QString AddressPrompt = QStringLiteral("Insert the IP Address of RA49261");
const QString CheckAddressText = QStringLiteral("Error!!! Check the Ip Address");
const QString NotPermittedText = QStringLiteral("This user may not send pings");
const QColor FoundColour(0, 128, 0);
const QColor NotFoundColour(255, 0, 0);

// The parent owns the new widget, so callers keep plain pointers and delete nothing. Positions
// count from the parent's corner, so the options' coordinates are relative to their panel, not to
// the dialog.
template <typename Widget> Widget* placed(QWidget* parent, const char* name, int left, int top)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->move(left, top);
    return widget;
}

// The size is taken once, after the text is set. There is no layout, so a label whose text changes
// later keeps this size unless it is resized by hand.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* result = placed<QLabel>(parent, name, left, top);
    result->setText(text);
    result->adjustSize();
    return result;
}

// No validator is set, so a field accepts text of any kind; executeClicked() checks the joined
// address before it is used. An untouched set of fields reads 0.0.0.0.
QLineEdit* addressField(QWidget* parent, const char* name, int left)
{
    auto* field = placed<QLineEdit>(parent, name, left, 40);
    field->resize(41, 21);
    field->setText(QStringLiteral("0"));
    return field;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top, int width)
{
    auto* result = placed<QPushButton>(parent, name, left, top);
    result->setText(text);
    result->resize(width, 23);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an address
    // field would then click one of them.
    result->setAutoDefault(false);
    return result;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* box = placed<QCheckBox>(parent, name, left, top);
    box->setText(text);
    box->setChecked(true);
    box->adjustSize();
    return box;
}

} // namespace

// Creation order matters here: siblings made later lie above earlier ones, and Tab visits the
// controls in the order they were made.
DeviceUpdateDialog::DeviceUpdateDialog(velmira::Workspace& workspace, QWidget* parent)
    : QDialog(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("FBootTCP"));
    setWindowTitle(QStringLiteral("Update Firmware from Etherner (TCP)"));
    setFixedSize(326, 209);
    setFont(uiFont());

    m_addressPrompt = label(this, "Label1", AddressPrompt, 24, 8);
    m_address1 = addressField(this, "E_IP1", 24);
    m_dot1 = label(this, "Label2", QStringLiteral("."), 72, 48);
    m_address2 = addressField(this, "E_IP2", 80);
    m_dot2 = label(this, "Label3", QStringLiteral("."), 128, 48);
    m_address3 = addressField(this, "E_IP3", 136);
    m_dot3 = label(this, "Label4", QStringLiteral("."), 182, 48);
    m_address4 = addressField(this, "E_IP4", 192);
    m_checkPrompt = label(this, "Label5", QStringLiteral("Check the Connection the device"), 24, 88);
    m_pingButton = button(this, "LbButton1", QStringLiteral("Ping"), 24, 112, 105);
    m_pingOutcome = label(this, "LPing", QString(), 24, 144);
    // The label was sized for an empty text, so it needs a fixed width here or the later outcome
    // texts would be cut off.
    m_pingOutcome->resize(280, m_pingOutcome->sizeHint().height());
    m_cancelButton = button(this, "LbButton3", QStringLiteral("Cancel"), 24, 174, 100);
    m_cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_nextButton = button(this, "LbButton2", QStringLiteral("Next"), 128, 174, 100);
    m_nextButton->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_nextButton->setLayoutDirection(Qt::RightToLeft); // icon on the right of the caption

    m_optionsPanel = placed<QFrame>(this, "Panel1", 0, 0);
    m_optionsPanel->setFrameShape(QFrame::NoFrame);
    m_optionsPanel->resize(321, 201);
    // Without a filled background the buttons and fields of the address step would show through
    // the panel, since they are only covered and not hidden.
    m_optionsPanel->setAutoFillBackground(true);
    m_optionsTitle = label(m_optionsPanel, "Label7", QStringLiteral("Update Device Options"), 8, 8);
    m_firmware = checkBox(m_optionsPanel, "CB_Firm", QStringLiteral("Firmware"), 16, 32);
    m_readFirmware = checkBox(m_optionsPanel, "CB_RFirm", QStringLiteral("Read Firmware when finish"), 64, 56);
    m_project = checkBox(m_optionsPanel, "CB_Proj", QStringLiteral("Project"), 16, 88);
    m_readProject = checkBox(m_optionsPanel, "CB_RProj", QStringLiteral("Read Project when finish"), 64, 112);
    m_executeButton = button(m_optionsPanel, "LbButton4", QStringLiteral("Execute update firmware"), 8, 174, 169);
    m_optionsPanel->hide();

    // Only these three have a field to move on to when a dot is typed, see eventFilter().
    for (QLineEdit* field : {m_address1, m_address2, m_address3})
        field->installEventFilter(this);

    connect(m_pingButton, &QPushButton::clicked, this, &DeviceUpdateDialog::pingClicked);
    connect(m_nextButton, &QPushButton::clicked, this, &DeviceUpdateDialog::nextClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_executeButton, &QPushButton::clicked, this, &DeviceUpdateDialog::executeClicked);
    // Both watchers are connected before a future is set, so no finished signal can be missed,
    // however fast the work ends.
    connect(&m_echoWatcher, &QFutureWatcherBase::finished, this, &DeviceUpdateDialog::echoEnded);
    connect(&m_runWatcher, &QFutureWatcherBase::finished, this, &DeviceUpdateDialog::updaterEnded);
}

// Disabling the dialog does not stop a direct call to reject(), hence the check. Keeping the
// dialog open also means the outcome is reported on a window the user can still see.
void DeviceUpdateDialog::reject()
{
    if (!m_waiting)
        QDialog::reject();
}

// Disabled, the dialog still paints but takes no clicks or keys: what the
// user does meanwhile is dropped, so a double click on Execute does not run
// the updater a second time.
void DeviceUpdateDialog::beginWait()
{
    m_waiting = true;
    // Read before setEnabled(false), because disabling the dialog takes the focus away from its
    // child. If the focus is elsewhere, null is stored and endWait() leaves the focus alone.
    m_focusBeforeWait = isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
    setEnabled(false);
    // Override cursors are stacked for the whole application, so each beginWait() needs exactly
    // one endWait(); a missing one would leave the wait cursor everywhere.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// The dialog is enabled before the focus is given back, since a disabled widget does not take it.
// The waiting flag drops last, so reject(), pingClicked() and executeClicked() refuse until the
// rest is restored.
void DeviceUpdateDialog::endWait()
{
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (m_focusBeforeWait && m_focusBeforeWait->isVisible())
        m_focusBeforeWait->setFocus(Qt::OtherFocusReason);
    m_waiting = false;
}

void DeviceUpdateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Resetting then would throw away a successful echo in the middle of the work.
    if (!event->spontaneous())
        prepareToShow();
}

// The stored address replaces the fields only when it splits into four parts; otherwise they keep
// their earlier text. Clearing the echo flag makes each showing start with a new ping.
void DeviceUpdateDialog::prepareToShow()
{
    std::string part1, part2, part3, part4;
    if (!m_workspace.deviceAddress.empty() && splitAddress(m_workspace.deviceAddress, part1, part2, part3, part4)) {
        m_address1->setText(QString::fromStdString(part1));
        m_address2->setText(QString::fromStdString(part2));
        m_address3->setText(QString::fromStdString(part3));
        m_address4->setText(QString::fromStdString(part4));
    }
    m_addressPrompt->setText(AddressPrompt);
    m_optionsPanel->hide();
    m_pingOutcome->clear();
    m_echoSucceeded = false;
    // Undoes the hiding done by nextClicked(): an explicit hide() on a child outlasts closing and
    // reopening the dialog.
    for (QLabel* shown : {m_addressPrompt, m_checkPrompt, m_dot1, m_dot2, m_dot3, m_pingOutcome})
        shown->show();
}

bool DeviceUpdateDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Comparing the text and not the key code also catches the dot of the numeric keypad.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        QLineEdit* next = watched == m_address1   ? m_address2
                          : watched == m_address2 ? m_address3
                          : watched == m_address3 ? m_address4
                                                  : nullptr;
        if (next != nullptr) {
            // With the Tab reason a line edit selects its whole text, so the next digits replace
            // the old number instead of being added to it.
            if (next->isEnabled() && next->isVisible())
                next->setFocus(Qt::TabFocusReason);
            return true; // the dot only moves on, it is never typed
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString DeviceUpdateDialog::addressText() const
{
    return m_address1->text() + QLatin1Char('.') + m_address2->text() + QLatin1Char('.') + m_address3->text() +
           QLatin1Char('.') + m_address4->text();
}

void DeviceUpdateDialog::showPingOutcome(const QString& text, const QColor& colour)
{
    // The palette is copied, changed and set again, because the widget only hands out a constant
    // one. WindowText is the role a label paints its text with.
    QPalette palette = m_pingOutcome->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_pingOutcome->setPalette(palette);
    m_pingOutcome->setText(text);
}

void DeviceUpdateDialog::pingClicked()
{
    if (m_waiting)
        return;
    // Cleared before the echo starts, so an earlier success cannot open the options after a later
    // ping fails.
    m_echoSucceeded = false;
    m_lastEcho = 0;
    const std::string address = addressText().toStdString();
    // The echo waits up to its time-out: on a worker, so the window keeps painting.
    beginWait();
    // The lambda outlives this call, so it holds its own copy of the address and touches no
    // widget. The echo object is captured by reference and must live until the ping returns.
    m_echoWatcher.setFuture(
        QtConcurrent::run([&seam = echo(), address]() -> Result<EchoOutcome> { return seam.ping(address, address); }));
}

void DeviceUpdateDialog::echoEnded()
{
    const Result<EchoOutcome> outcome = m_echoWatcher.result();
    // The wait ends before any message is shown, so an error box opens with the normal cursor over
    // an enabled dialog.
    endWait();
    if (!outcome) {
        m_echoSucceeded = false;
        showPingOutcome(CheckAddressText, NotFoundColour);
    } else if (*outcome == EchoOutcome::NotPermitted) {
        // The address may be good: this user may not send pings at all.
        m_lastEcho = 2;
        showPingOutcome(NotPermittedText, NotFoundColour);
        messageBoxes().showError(this, QString::fromStdString(echoNotPermittedMessage(
                                           QCoreApplication::applicationFilePath().toStdString())));
    } else {
        // A reply gives 1 and unlocks Next; any other outcome that reaches this branch gives 2.
        // After an error m_lastEcho stays at the 0 set by pingClicked().
        m_lastEcho = *outcome == EchoOutcome::Reply ? 1 : 2;
        m_echoSucceeded = m_lastEcho == 1;
        if (m_echoSucceeded)
            showPingOutcome(QStringLiteral("Device Found!"), FoundColour);
        else
            showPingOutcome(QStringLiteral("Device Not Found!"), NotFoundColour);
    }
    emit echoFinished();
}

void DeviceUpdateDialog::nextClicked()
{
    // The workspace address is written only past this check, so a failed ping leaves the stored
    // one as it was.
    if (!m_echoSucceeded) {
        messageBoxes().showError(this, QStringLiteral("Device not found in network"));
        return;
    }
    m_optionsPanel->move(0, 0);
    m_optionsPanel->show();
    m_optionsPanel->raise();
    for (QLabel* hidden : {m_addressPrompt, m_checkPrompt, m_dot1, m_dot2, m_dot3, m_pingOutcome})
        hidden->hide();
    m_workspace.deviceAddress = addressText().toStdString();
}

void DeviceUpdateDialog::executeClicked()
{
    if (m_waiting)
        return;
    // The fields may have changed since the echo: only a well-formed address
    // reaches the updater, rebuilt from its four numbers (no blanks, signs or
    // leading zeros, which the updater might read otherwise).
    const std::optional<std::string> address = dottedAddress(addressText().toStdString());
    if (!address) {
        messageBoxes().showError(this, CheckAddressText);
        return;
    }
    // The four values are matched by position and all are bool, so a swapped pair would still
    // compile and send the wrong options.
    const UpdateOptions options{m_firmware->isChecked(), m_readFirmware->isChecked(), m_project->isChecked(),
                                m_readProject->isChecked()};
    // Kept in a member because updaterEnded() names the program in its message after this function
    // has returned.
    m_runningProgram = updaterProgram(m_workspace);
    beginWait();
    // The captures are evaluated here, before the worker starts, so the worker reads neither the
    // workspace nor the widgets.
    m_runWatcher.setFuture(QtConcurrent::run(
        [&runner = programRunner(), program = m_runningProgram,
         arguments = updaterArguments(*address, options, m_workspace),
         runOptions = m_runOptions]() -> Result<RunOutcome> { return runner.run(program, arguments, runOptions); }));
}

// Only a run that ended by itself with exit code 0 is told as a success. An ended run with exit
// code 3, or one of another kind, goes to the error box, as does a run that gave an error instead
// of an outcome.
void DeviceUpdateDialog::updaterEnded()
{
    const Result<RunOutcome> run = m_runWatcher.result();
    endWait();
    if (!run)
        messageBoxes().showError(this, QString::fromStdString(run.error().message()));
    else if (run->kind == RunOutcome::Kind::Ended && run->exitCode == 0)
        messageBoxes().showMessage(
            this, QString::fromStdString(runOutcomeMessage(m_runningProgram, *run, m_runOptions.timeLimit)));
    else
        messageBoxes().showError(
            this, QString::fromStdString(runOutcomeMessage(m_runningProgram, *run, m_runOptions.timeLimit)));
    emit updaterFinished();
}

} // namespace velmira::gui
