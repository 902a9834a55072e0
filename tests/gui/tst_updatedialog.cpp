/*
 * Drives the device update dialog through its controls by object name and checks what it shows,
 * stores and starts. Fakes for the echo and the program runner register themselves globally and
 * take the place of the network and the updater; they are called on worker threads, so a test
 * clicks and then lets the event loop run until the dialog no longer waits. The usual path is an
 * address, a ping, Next to the second page and Execute, with the workspace carrying the address
 * between them. Each test gets new fakes and a new dialog from init(), built in an order that
 * cleanup() reverses. One test uses the system's runner with a script, and the last one reaches
 * the dialog from the main window.
 */
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/update/DeviceUpdaterCommand.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Windows.h"
#include "gui/update/DeviceUpdateDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

using namespace velmira;
using velmira::gui::DeviceUpdateDialog;

namespace {

// Answers every echo with a prepared outcome and records what it was asked.
class FakeEcho final : public Echo
{
public:
    // Registering in the constructor and clearing in the destructor ties the global pointer to
    // this object's life, so it does not dangle after a test.
    FakeEcho() { gui::setEcho(this); }
    ~FakeEcho() override { gui::setEcho(nullptr); }

    Result<EchoOutcome> ping(const std::string& host, const std::string& data) override
    {
        // The call comes from a worker, so the records are written under the lock. The tests read
        // them without it, which holds only after the echo has ended.
        const std::lock_guard lock(m_mutex);
        hosts.push_back(host);
        payloads.push_back(data);
        return answer;
    }

    // A reply by default, so a test that does not care about the echo can go straight to the
    // second page.
    Result<EchoOutcome> answer = EchoOutcome::Reply;
    std::vector<std::string> hosts;
    std::vector<std::string> payloads;

private:
    std::mutex m_mutex;
};

// What run() saw while it was going on. The button, the cursor and the dialog change back when the
// run ends, so a test could not read them afterwards.
struct RecordedRun
{
    std::string program;
    std::vector<std::string> arguments;
    // This and the flags below start at the value that a test would reject, so a run that fails to
    // fill them in does not pass by accident.
    bool executeEnabled = true;
    bool waitCursor = false;
    bool windowKeptHandlingEvents = false; // the window thread handled an event while the run went on
    bool onWindowThread = true;
    std::chrono::milliseconds timeLimit{0};
};

// Replies only once the window thread releases it, so it proves that the
// window thread keeps handling events while the echo waits.
class ReleasedEcho final : public Echo
{
public:
    // Takes the place of the FakeEcho that init() registered. The destructor clears the pointer
    // and does not put that one back.
    ReleasedEcho() { gui::setEcho(this); }
    // Waits for a ping still running on a worker, so none outlives the echo.
    ~ReleasedEcho() override
    {
        // The order matters: first no new ping can find this object, then the waiting ones are let
        // go, then the destructor waits until the last has left.
        gui::setEcho(nullptr);
        release();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_active == 0; });
    }

    Result<EchoOutcome> ping(const std::string&, const std::string&) override
    {
        std::unique_lock lock(m_mutex);
        // Counted under the lock before waiting, so the destructor sees a ping that is still
        // blocked.
        ++m_active;
        // The wait gives up the lock, which lets release() set the flag. If the window thread is
        // blocked, nobody calls release(), and after three seconds the result is NoReply, which
        // the dialog shows as a failure instead of hanging the test.
        const bool released = m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_released; });
        --m_active;
        // Wakes the destructor, which waits on the same condition for m_active to reach zero.
        m_changed.notify_all();
        return released ? EchoOutcome::Reply : EchoOutcome::NoReply;
    }
    // The flag stays set, so a ping that starts after the release returns at once.
    void release()
    {
        {
            // Set under the lock so that a ping cannot check the flag, miss the change and then
            // sleep through the notification.
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_active = 0;
};

// Records every run; can fail the start instead.
class FakeRunner final : public ProgramRunner
{
public:
    FakeRunner() { gui::setProgramRunner(this); }
    ~FakeRunner() override { gui::setProgramRunner(nullptr); }

    // Takes its snapshot first, then probes the window thread, then sends the prepared input, and
    // records the run last. The result is startError if one is set, otherwise outcome.
    Result<RunOutcome> run(const std::string& program, const std::vector<std::string>& arguments,
                           const RunOptions& options) override
    {
        RecordedRun recorded{program, arguments};
        if (executeButton != nullptr)
            recorded.executeEnabled = executeButton->isEnabled();
        recorded.waitCursor =
            QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        recorded.onWindowThread = QThread::currentThread() == qApp->thread();
        recorded.timeLimit = options.timeLimit;
        // On the window thread the probe could not be answered, since this very function would be
        // blocking the event loop.
        if (!recorded.onWindowThread) {
            // Only a window thread that keeps handling events answers this while the run goes on.
            auto handled = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                qApp, [handled] { *handled = true; }, Qt::QueuedConnection);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!*handled && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            recorded.windowKeptHandlingEvents = *handled;
        }
        // A blocking queued call to one's own thread would deadlock, so on the window thread the
        // input is sent directly. From a worker the blocking call makes sure that the events are
        // posted before the run ends.
        if (inputWhileRunning && recorded.onWindowThread)
            inputWhileRunning();
        else if (inputWhileRunning)
            QMetaObject::invokeMethod(qApp, inputWhileRunning, Qt::BlockingQueuedConnection);
        const std::lock_guard lock(m_mutex);
        // Recorded before the start error is returned, so a start that fails counts as a run too.
        runs.push_back(recorded);
        if (!startError.empty())
            return fail(startError);
        return outcome;
    }

    std::vector<RecordedRun> runs;
    std::string startError;
    RunOutcome outcome;
    // Set by init() once the dialog exists; while it is null, executeEnabled keeps its default.
    QPushButton* executeButton = nullptr;
    std::function<void()> inputWhileRunning; // queues events as the window system would

private:
    std::mutex m_mutex;
};

// Lets QCOMPARE work on string lists, so a failure prints the entry that differs.
QStringList toList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

class TestDeviceUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsOnTheAddressPageWithItsTexts();
    void fillsTheFieldsFromTheDeviceAddress_data();
    void fillsTheFieldsFromTheDeviceAddress();
    void dotMovesToTheNextFieldExceptInTheLast_data();
    void dotMovesToTheNextFieldExceptInTheLast();
    void nextIsRefusedWithoutAnEcho();
    void windowKeepsHandlingEventsDuringTheEcho();
    void echoOutcomeDecidesWhetherNextIsAccepted_data();
    void echoOutcomeDecidesWhetherNextIsAccepted();
    void pingWithoutPermissionSaysHowToAllowIt();
    void failedEchoAfterASuccessfulOneRefusesNext();
    void changedFieldAfterTheEchoIsWhatNextAndExecuteUse();
    void flagsFollowTheCheckBoxes_data();
    void flagsFollowTheCheckBoxes();
    void executeTwiceRunsTwice();
    void inputDuringTheRunIsDropped();
    void invalidAddressAtExecuteRunsNothing_data();
    void invalidAddressAtExecuteRunsNothing();
    void updaterThatCannotStartIsReported();
    void whatTheUpdaterDidIsTold_data();
    void whatTheUpdaterDidIsTold();
    void cancelIsIgnoredDuringTheWait();
    void realUpdaterRunsOnAWorkerAndItsCodeIsTold();
    void showingAgainKeepsFieldsAndBoxesButForgetsTheEcho();
    void updateDeviceOpensTheDialogOnceTheImagesAreWritten();

private:
    template <typename T> T* child(const char* name)
    {
        // A missing control ends the whole program with its name, so callers can use the result
        // without a null check.
        auto* found = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }
    void setAddress(const QString& a, const QString& b, const QString& c, const QString& d);
    void pingAndNext();
    // Clicks the button and lets the echo or the run it starts finish.
    void press(const char* name);
    void settle();

    // One folder for the whole class, not one per test: files written by a test stay there for the
    // later ones.
    QTemporaryDir m_dir;
    Workspace m_workspace;
    FakeEcho* m_echo = nullptr;
    FakeRunner* m_runner = nullptr;
    test::RecordingMessageBoxes* m_boxes = nullptr;
    DeviceUpdateDialog* m_dialog = nullptr;
};

void TestDeviceUpdateDialog::init()
{
    const std::string root = m_dir.path().toStdString();
    // Starts from an empty workspace, so no device address stored by an earlier test fills the
    // fields.
    m_workspace = Workspace{};
    m_workspace.executableDir = root + "/exe dir";
    m_workspace.masterDir = m_workspace.executableDir + "/MASTER";
    m_workspace.projectsDir = m_workspace.executableDir + "/PROJECTS";
    m_workspace.projectDir = m_workspace.projectsDir + "/Line 1";
    m_echo = new FakeEcho;
    m_runner = new FakeRunner;
    m_boxes = new test::RecordingMessageBoxes;
    // The tests change m_workspace after this line and expect the dialog to follow, so both have
    // to work on the same object.
    m_dialog = new DeviceUpdateDialog(m_workspace, nullptr);
    m_runner->executeButton = child<QPushButton>("LbButton4");
}

// Qt Test calls this after a failed test as well. The dialog goes first, while the boxes and fakes
// it uses still exist.
void TestDeviceUpdateDialog::cleanup()
{
    delete m_dialog;
    delete m_boxes;
    delete m_runner;
    delete m_echo;
}

void TestDeviceUpdateDialog::setAddress(const QString& a, const QString& b, const QString& c, const QString& d)
{
    child<QLineEdit>("E_IP1")->setText(a);
    child<QLineEdit>("E_IP2")->setText(b);
    child<QLineEdit>("E_IP3")->setText(c);
    child<QLineEdit>("E_IP4")->setText(d);
}

// For buttons that start an echo or a run. If the press starts neither, settle() returns at once.
void TestDeviceUpdateDialog::press(const char* name)
{
    child<QPushButton>(name)->click();
    settle();
}

void TestDeviceUpdateDialog::settle()
{
    // Keeps the event loop going, which the dialog needs to receive its result. On a time-out the
    // macro returns from settle() alone: the test is marked as failed, but its remaining lines
    // still run.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isWaiting(), 10000);
}

// Next asks whether the last echo was answered, not whether the fields are valid, so this works
// with the initial zeros and even with letters in a field.
void TestDeviceUpdateDialog::pingAndNext()
{
    press("LbButton1");
    child<QPushButton>("LbButton2")->click();
    QVERIFY(child<QFrame>("Panel1")->isVisible());
}

void TestDeviceUpdateDialog::startsOnTheAddressPageWithItsTexts()
{
    m_dialog->show();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Update Firmware from Etherner (TCP)"));
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Insert the IP Address of RA49261"));
    QCOMPARE(child<QLabel>("Label5")->text(), QStringLiteral("Check the Connection the device"));
    QCOMPARE(child<QPushButton>("LbButton1")->text(), QStringLiteral("Ping"));
    QCOMPARE(child<QPushButton>("LbButton2")->text(), QStringLiteral("Next"));
    QCOMPARE(child<QPushButton>("LbButton3")->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QPushButton>("LbButton4")->text(), QStringLiteral("Execute update firmware"));
    for (const char* name : {"E_IP1", "E_IP2", "E_IP3", "E_IP4"})
        QVERIFY2(child<QLineEdit>(name)->text() == QStringLiteral("0"), name);
    for (const char* name : {"CB_Firm", "CB_RFirm", "CB_Proj", "CB_RProj"})
        QVERIFY2(child<QCheckBox>(name)->isChecked(), name);
    QCOMPARE(child<QCheckBox>("CB_RFirm")->text(), QStringLiteral("Read Firmware when finish"));
    QCOMPARE(child<QCheckBox>("CB_RProj")->text(), QStringLiteral("Read Project when finish"));
    QVERIFY(child<QFrame>("Panel1")->isHidden());
    QVERIFY(child<QLabel>("LPing")->text().isEmpty());

    child<QPushButton>("LbButton3")->click();
    // Rejected is 0, which is also the result of a dialog that was never closed, so the visibility
    // check below is what proves that Cancel worked.
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
}

void TestDeviceUpdateDialog::fillsTheFieldsFromTheDeviceAddress_data()
{
    QTest::addColumn<QString>("deviceIp");
    QTest::addColumn<QStringList>("fields");
    // The test puts 7 in each field before the dialog is shown, so an address that is refused can
    // be told from one that was filled in as zeros.
    const QStringList kept{u"7"_s, u"7"_s, u"7"_s, u"7"_s};
    // The parts are copied as text: "002" stays "002" and is not turned into 2.
    QTest::newRow("zeros kept") << u"192.168.002.010"_s << QStringList{u"192"_s, u"168"_s, u"002"_s, u"010"_s};
    // Blanks around a part are dropped, while an empty part, as in "10..0.1", makes the whole
    // address invalid.
    QTest::newRow("blanks") << u" 10 . 0 . 0 . 1 "_s << QStringList{u"10"_s, u"0"_s, u"0"_s, u"1"_s};
    QTest::newRow("empty") << "" << kept;
    QTest::newRow("three parts") << "10.0.0" << kept;
    QTest::newRow("five parts") << "10.0.0.1.5" << kept;
    QTest::newRow("256") << "256.0.0.1" << kept;
    QTest::newRow("negative") << "-1.0.0.1" << kept;
    QTest::newRow("empty part") << "10..0.1" << kept;
}

void TestDeviceUpdateDialog::fillsTheFieldsFromTheDeviceAddress()
{
    QFETCH(QString, deviceIp);
    QFETCH(QStringList, fields);
    setAddress(u"7"_s, u"7"_s, u"7"_s, u"7"_s);
    // Set after the dialog was built but before it is shown, because showing is the moment at
    // which the address is read.
    m_workspace.deviceAddress = deviceIp.toStdString();
    m_dialog->show();
    const QStringList shown{child<QLineEdit>("E_IP1")->text(), child<QLineEdit>("E_IP2")->text(),
                            child<QLineEdit>("E_IP3")->text(), child<QLineEdit>("E_IP4")->text()};
    QCOMPARE(shown, fields);
}

void TestDeviceUpdateDialog::dotMovesToTheNextFieldExceptInTheLast_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("first") << "E_IP1"
                           << "E_IP2"
                           << "12";
    QTest::newRow("second") << "E_IP2"
                            << "E_IP3"
                            << "12";
    QTest::newRow("third") << "E_IP3"
                           << "E_IP4"
                           << "12";
    // There is no field to move to, so the dot is kept as text and the address check has to deal
    // with it later.
    QTest::newRow("fourth keeps the dot") << "E_IP4"
                                          << "E_IP4"
                                          << "12.";
}

void TestDeviceUpdateDialog::dotMovesToTheNextFieldExceptInTheLast()
{
    QFETCH(QString, field);
    QFETCH(QString, focusAfter);
    QFETCH(QString, textAfter);
    m_dialog->show();
    // Without an active window there is no focus widget, and the focus checks below would have
    // nothing to look at.
    QApplication::setActiveWindow(m_dialog);
    auto* edit = child<QLineEdit>(field.toLatin1().constData());
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, u"12"_s);
    QTest::keyClick(edit, '.');
    QCOMPARE(edit->text(), textAfter);
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    // Other characters still go into the field that has the focus.
    QTest::keyClick(QApplication::focusWidget(), '5');
    QVERIFY(child<QLineEdit>(focusAfter.toLatin1().constData())->text().endsWith(u'5'));
}

void TestDeviceUpdateDialog::nextIsRefusedWithoutAnEcho()
{
    // A valid stored address is not enough; it fills the fields, but Next still wants an answered
    // echo.
    m_workspace.deviceAddress = "10.0.0.1";
    m_dialog->show();
    child<QPushButton>("LbButton2")->click();
    QCOMPARE(m_boxes->errors, QStringList{u"Device not found in network"_s});
    QVERIFY(child<QFrame>("Panel1")->isHidden());
    QVERIFY(child<QLabel>("Label1")->isVisible());
    QCOMPARE(m_workspace.deviceAddress, std::string("10.0.0.1"));
    // Next looks at the earlier outcome and sends no echo of its own.
    QVERIFY(m_echo->hosts.empty());
}

void TestDeviceUpdateDialog::windowKeepsHandlingEventsDuringTheEcho()
{
    // Declared before the dialog, so it is destroyed after it.
    ReleasedEcho echo;
    DeviceUpdateDialog dialog(m_workspace, nullptr);
    dialog.show();
    // Only an event handled on the window thread during the wait releases the echo.
    QTimer::singleShot(50, &dialog, [&echo] { echo.release(); });
    dialog.findChild<QPushButton*>(QStringLiteral("LbButton1"))->click();
    QTRY_COMPARE(dialog.findChild<QLabel*>(QStringLiteral("LPing"))->text(), QStringLiteral("Device Found!"));
}

void TestDeviceUpdateDialog::echoOutcomeDecidesWhetherNextIsAccepted_data()
{
    QTest::addColumn<int>("outcome"); // 0 reply, 1 no reply, 2 error, 3 socket refused
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("reply") << 0 << "Device Found!" << QColor(0, 128, 0) << true;
    QTest::newRow("no reply") << 1 << "Device Not Found!" << QColor(255, 0, 0) << false;
    QTest::newRow("error") << 2 << "Error!!! Check the Ip Address" << QColor(255, 0, 0) << false;
    QTest::newRow("socket refused") << 3 << "This user may not send pings" << QColor(255, 0, 0) << false;
}

void TestDeviceUpdateDialog::echoOutcomeDecidesWhetherNextIsAccepted()
{
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    QFETCH(QColor, colour);
    QFETCH(bool, accepted);
    // The numbers of the data rows become outcomes here. Row 2 is a failed result rather than an
    // outcome, as when a host name cannot be resolved.
    if (outcome == 0)
        m_echo->answer = EchoOutcome::Reply;
    else if (outcome == 1)
        m_echo->answer = EchoOutcome::NoReply;
    else if (outcome == 2)
        m_echo->answer = fail("Cannot resolve \"x\"");
    else
        m_echo->answer = EchoOutcome::NotPermitted;
    m_dialog->show();
    setAddress(u"192"_s, u"168"_s, u"2"_s, u"205"_s);

    press("LbButton1");
    QCOMPARE(toList(m_echo->hosts), QStringList{u"192.168.2.205"_s});
    // The address serves as the data of the echo as well as its target.
    QCOMPARE(toList(m_echo->payloads), QStringList{u"192.168.2.205"_s});
    auto* pingOutcome = child<QLabel>("LPing");
    QCOMPARE(pingOutcome->text(), shown);
    QCOMPARE(pingOutcome->palette().color(QPalette::WindowText), colour);

    child<QPushButton>("LbButton2")->click();
    QCOMPARE(child<QFrame>("Panel1")->isVisible(), accepted);
    // Checked for being empty rather than counted: without permission the ping already shows a
    // box, and the refused Next adds another.
    QCOMPARE(m_boxes->errors.isEmpty(), accepted);
    // Next stores the address only when it is accepted. Otherwise the workspace keeps the empty
    // one from init().
    QCOMPARE(m_workspace.deviceAddress, accepted ? std::string("192.168.2.205") : std::string());
    if (accepted) {
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "LPing"})
            QVERIFY2(child<QLabel>(name)->isHidden(), name);
    }
}

void TestDeviceUpdateDialog::pingWithoutPermissionSaysHowToAllowIt()
{
    m_echo->answer = EchoOutcome::NotPermitted;
    m_dialog->show();
    setAddress(u"127"_s, u"0"_s, u"0"_s, u"1"_s);
    press("LbButton1");
    QCOMPARE(child<QLabel>("LPing")->text(), QStringLiteral("This user may not send pings"));
    // The box comes from the ping itself, as Next has not been pressed.
    QCOMPARE(m_boxes->errors.size(), 1);
    const QString told = m_boxes->errors.front();
    QVERIFY2(told.startsWith(QStringLiteral("This user may not send pings:")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("sysctl net.ipv4.ping_group_range")), qPrintable(told));
    // The command names the running program by its full path, so it can be pasted as it stands.
    QVERIFY2(told.contains(QStringLiteral("setcap cap_net_raw+ep ") + QCoreApplication::applicationFilePath()),
             qPrintable(told));
    QVERIFY(!told.contains(QStringLiteral("Check the Ip Address")));
}

// The latest echo counts: a reply followed by no reply has to close the way to the second page
// again.
void TestDeviceUpdateDialog::failedEchoAfterASuccessfulOneRefusesNext()
{
    m_dialog->show();
    press("LbButton1");
    m_echo->answer = EchoOutcome::NoReply;
    press("LbButton1");
    child<QPushButton>("LbButton2")->click();
    QCOMPARE(m_boxes->errors, QStringList{u"Device not found in network"_s});
    QVERIFY(child<QFrame>("Panel1")->isHidden());
}

void TestDeviceUpdateDialog::changedFieldAfterTheEchoIsWhatNextAndExecuteUse()
{
    m_dialog->show();
    setAddress(u"192"_s, u"168"_s, u"2"_s, u"205"_s);
    press("LbButton1");
    child<QLineEdit>("E_IP4")->setText(u"7"_s);
    child<QPushButton>("LbButton2")->click();
    QVERIFY(child<QFrame>("Panel1")->isVisible());
    QCOMPARE(m_echo->hosts.size(), std::size_t(1)); // Next sent no second echo
    QCOMPARE(m_workspace.deviceAddress, std::string("192.168.2.7"));

    press("LbButton4");
    QCOMPARE(m_runner->runs.size(), std::size_t(1));
    const RecordedRun& run = m_runner->runs.front();
    QCOMPARE(QString::fromStdString(run.program), m_dir.path() + u"/exe dir/TCP_49261_Update.exe"_s);
    const QString exe = m_dir.path() + u"/exe dir"_s;
    // The updater reads its arguments by position: address, "2007", four flags, the file from
    // MASTER and the project's bin folder. The paths are passed without added quotes.
    QCOMPARE(toList(run.arguments), (QStringList{u"192.168.2.7"_s, u"2007"_s, u"FW"_s, u"FR"_s, u"PW"_s, u"PR"_s,
                                                 exe + u"/MASTER/sim49261.sim"_s, exe + u"/PROJECTS/Line 1/bin"_s}));
    // While the updater runs the window shows it is busy and keeps painting.
    QVERIFY(!run.executeEnabled);
    QVERIFY(run.waitCursor);
    QVERIFY(!run.onWindowThread);
    QVERIFY(run.windowKeptHandlingEvents);
    // 150000 ms is the same limit as the 150 s named in the message about a run that timed out.
    QCOMPARE(run.timeLimit, std::chrono::milliseconds(150000));
    // After the run the button and cursor are restored and the second page stays open, ready for
    // another try.
    QVERIFY(child<QPushButton>("LbButton4")->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(child<QFrame>("Panel1")->isVisible());
}

void TestDeviceUpdateDialog::flagsFollowTheCheckBoxes_data()
{
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QStringList>("flags");
    QTest::newRow("all ticked") << QList<bool>{true, true, true, true}
                                << QStringList{u"FW"_s, u"FR"_s, u"PW"_s, u"PR"_s};
    // A cleared box yields NO in its place instead of being left out, so the paths that follow
    // keep their positions.
    QTest::newRow("all clear") << QList<bool>{false, false, false, false}
                               << QStringList{u"NO"_s, u"NO"_s, u"NO"_s, u"NO"_s};
    QTest::newRow("writes only") << QList<bool>{true, false, true, false}
                                 << QStringList{u"FW"_s, u"NO"_s, u"PW"_s, u"NO"_s};
    QTest::newRow("read project only") << QList<bool>{false, false, false, true}
                                       << QStringList{u"NO"_s, u"NO"_s, u"NO"_s, u"PR"_s};
}

void TestDeviceUpdateDialog::flagsFollowTheCheckBoxes()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(QStringList, flags);
    m_dialog->show();
    setAddress(u"10"_s, u"0"_s, u"0"_s, u"1"_s);
    pingAndNext();
    // Same order as the columns of the data rows and as the flags on the command line.
    const char* boxes[] = {"CB_Firm", "CB_RFirm", "CB_Proj", "CB_RProj"};
    for (int i = 0; i < 4; ++i)
        child<QCheckBox>(boxes[i])->setChecked(ticked[i]);
    // The boxes are independent: setting one never changes another.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(child<QCheckBox>(boxes[i])->isChecked(), ticked[i]);
    press("LbButton4");
    QCOMPARE(m_runner->runs.size(), std::size_t(1));
    // Skips the address and "2007" and takes the four flags that follow.
    QCOMPARE(toList(m_runner->runs.front().arguments).mid(2, 4), flags);
}

void TestDeviceUpdateDialog::executeTwiceRunsTwice()
{
    m_dialog->show();
    setAddress(u"10"_s, u"0"_s, u"0"_s, u"1"_s);
    pingAndNext();
    // The second run needs no new ping: the page, the address and the boxes stay as the first run
    // left them.
    press("LbButton4");
    press("LbButton4");
    QCOMPARE(m_runner->runs.size(), std::size_t(2));
    QCOMPARE(m_runner->runs[0].arguments, m_runner->runs[1].arguments);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestDeviceUpdateDialog::inputDuringTheRunIsDropped()
{
    m_dialog->show();
    setAddress(u"10"_s, u"0"_s, u"0"_s, u"1"_s);
    pingAndNext();
    auto* execute = child<QPushButton>("LbButton4");
    // Posts two mouse clicks and a press of Space on Execute, as an impatient user might.
    // FakeRunner calls this while the run is going on, so the events reach the window before the
    // result does.
    m_runner->inputWhileRunning = [execute] {
        const QPointF inside(execute->rect().center());
        const QPointF global(execute->mapToGlobal(inside.toPoint()));
        for (int click = 0; click < 2; ++click) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    execute, new QMouseEvent(type, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
        QCoreApplication::postEvent(execute, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s));
        QCoreApplication::postEvent(execute, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s));
    };
    execute->click();
    settle();
    // Gives events that were held back until after the run the chance to arrive; if they were
    // delayed rather than dropped, a second run would start here.
    QTest::qWait(20);
    QCOMPARE(m_runner->runs.size(), std::size_t(1));

    // Presses after the run are taken as usual.
    m_runner->inputWhileRunning = nullptr;
    QTest::mouseClick(execute, Qt::LeftButton);
    settle();
    QCOMPARE(m_runner->runs.size(), std::size_t(2));
}

void TestDeviceUpdateDialog::invalidAddressAtExecuteRunsNothing_data()
{
    QTest::addColumn<QString>("fourth");
    QTest::addColumn<QString>("address"); // what reaches the updater, empty when nothing runs
    QTest::newRow("256") << "256"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters") << "a"
                             << "";
    // Together with the other fields this reads 10.0.0.1.5, which has five parts.
    QTest::newRow("extra part") << "1.5"
                                << "";
    QTest::newRow("blanks are trimmed") << " 1 "
                                        << "10.0.0.1";
}

void TestDeviceUpdateDialog::invalidAddressAtExecuteRunsNothing()
{
    QFETCH(QString, fourth);
    QFETCH(QString, address);
    m_dialog->show();
    setAddress(u"10"_s, u"0"_s, u"0"_s, u"1"_s);
    pingAndNext();
    // The address was valid when Next was accepted and is changed afterwards, so Execute has to
    // check the fields again on its own.
    child<QLineEdit>("E_IP4")->setText(fourth);
    press("LbButton4");
    if (address.isEmpty()) {
        QCOMPARE(m_boxes->errors, QStringList{u"Error!!! Check the Ip Address"_s});
        QVERIFY(m_runner->runs.empty());
    } else {
        QVERIFY(m_boxes->errors.isEmpty());
        QCOMPARE(m_runner->runs.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(m_runner->runs.front().arguments.front()), address);
    }
}

void TestDeviceUpdateDialog::updaterThatCannotStartIsReported()
{
    m_runner->startError = "Cannot start /x/TCP_49261_Update.exe: No such file or directory";
    m_dialog->show();
    pingAndNext();
    press("LbButton4");
    QCOMPARE(m_boxes->errors, QStringList{u"Cannot start /x/TCP_49261_Update.exe: No such file or directory"_s});
    // A failed start has to restore the button and the cursor just as a finished run does.
    QVERIFY(child<QPushButton>("LbButton4")->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestDeviceUpdateDialog::whatTheUpdaterDidIsTold_data()
{
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("asError");
    QTest::addColumn<QString>("told"); // after the updater's path
    QTest::newRow("ended well") << false << 0 << false << " ended with code 0.";
    QTest::newRow("ended with a failure") << false << 2 << true << " ended with code 2.";
    // The exit code is given but does not appear in the text: for a run that was stopped, the time
    // limit is what gets told.
    QTest::newRow("timed out") << true << 143 << true << " did not end within 150 s and was stopped.";
}

void TestDeviceUpdateDialog::whatTheUpdaterDidIsTold()
{
    QFETCH(bool, timedOut);
    QFETCH(int, exitCode);
    QFETCH(bool, asError);
    QFETCH(QString, told);
    m_runner->outcome = RunOutcome{timedOut ? RunOutcome::Kind::TimedOut : RunOutcome::Kind::Ended, exitCode};
    m_dialog->show();
    setAddress(u"10"_s, u"0"_s, u"0"_s, u"1"_s);
    pingAndNext();
    press("LbButton4");
    QCOMPARE(m_runner->runs.size(), std::size_t(1));
    const QString expected = QString::fromStdString(m_runner->runs.front().program) + told;
    // Code 0 is told as a plain message, anything else as an error, and the other kind of box has
    // to stay empty.
    QCOMPARE(asError ? m_boxes->errors : m_boxes->messages, QStringList{expected});
    QVERIFY((asError ? m_boxes->messages : m_boxes->errors).isEmpty());
}

void TestDeviceUpdateDialog::cancelIsIgnoredDuringTheWait()
{
    // Registered after m_dialog was built and still used by it, so the dialog looks up the echo
    // when a ping starts and not in its constructor.
    ReleasedEcho echo;
    m_dialog->show();
    child<QPushButton>("LbButton1")->click();
    // The echo is held until release(), so the dialog is certain to be waiting during the checks
    // that follow.
    QVERIFY(m_dialog->isWaiting());
    QVERIFY(!child<QPushButton>("LbButton3")->isEnabled());
    m_dialog->reject(); // Escape or the window's close button
    QVERIFY(m_dialog->isVisible());
    echo.release();
    settle();
    QVERIFY(child<QPushButton>("LbButton3")->isEnabled());
    QCOMPARE(child<QLabel>("LPing")->text(), QStringLiteral("Device Found!"));
    child<QPushButton>("LbButton3")->click();
    QVERIFY(!m_dialog->isVisible());
}

// The system's runner starts a real program (a script in the updater's place) off the window thread.
void TestDeviceUpdateDialog::realUpdaterRunsOnAWorkerAndItsCodeIsTold()
{
    const QString program = QString::fromStdString(updaterProgram(m_workspace));
    // init() only puts the paths together; the folder itself may not exist yet.
    QDir().mkpath(QFileInfo(program).path());
    // The short sleep keeps the run going long enough for the checks on the waiting dialog, and
    // code 3 differs from the default outcome of the fake.
    test::writeFile(program, "#!/bin/sh\nsleep 0.2\nexit 3\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With no runner registered, the dialog falls back to the one that starts real programs.
    gui::setProgramRunner(nullptr);
    m_dialog->show();
    setAddress(u"10"_s, u"0"_s, u"0"_s, u"1"_s);
    pingAndNext();
    child<QPushButton>("LbButton4")->click();
    QVERIFY(m_dialog->isWaiting());
    QVERIFY(!m_dialog->isEnabled());
    settle();
    // Put back before the remaining checks, since a failed one returns at once.
    gui::setProgramRunner(m_runner);
    QVERIFY(m_dialog->isEnabled());
    QCOMPARE(m_boxes->errors, QStringList{program + u" ended with code 3."_s});
    QVERIFY(m_runner->runs.empty());
}

void TestDeviceUpdateDialog::showingAgainKeepsFieldsAndBoxesButForgetsTheEcho()
{
    m_dialog->show();
    setAddress(u"10"_s, u"1"_s, u"2"_s, u"abc"_s);
    pingAndNext();
    child<QCheckBox>("CB_Firm")->setChecked(false);
    child<QCheckBox>("CB_RProj")->setChecked(false);
    m_dialog->hide();
    // Next has stored the address in the workspace. Clearing it leaves showing nothing to fill in,
    // so the fields seen below are those the dialog kept itself.
    m_workspace.deviceAddress.clear();

    m_dialog->show();
    QVERIFY(child<QFrame>("Panel1")->isHidden());
    QVERIFY(child<QLabel>("Label1")->isVisible());
    QVERIFY(child<QLabel>("LPing")->text().isEmpty());
    QCOMPARE(child<QLineEdit>("E_IP4")->text(), QStringLiteral("abc"));
    QVERIFY(!child<QCheckBox>("CB_Firm")->isChecked());
    QVERIFY(child<QCheckBox>("CB_RFirm")->isChecked());
    QVERIFY(!child<QCheckBox>("CB_RProj")->isChecked());
    // The echo before hiding was answered, but a new showing asks for a new one, so Next is
    // refused.
    child<QPushButton>("LbButton2")->click();
    QCOMPARE(m_boxes->errors, QStringList{u"Device not found in network"_s});
}

void TestDeviceUpdateDialog::updateDeviceOpensTheDialogOnceTheImagesAreWritten()
{
    QTemporaryDir exe;
    const QString project = exe.filePath(QStringLiteral("PROJECTS/Line1"));
    // Names the project to reopen, so it has to be written before createWindows starts up with it.
    test::writeFile(exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")), "[lastproj]\nprojectname=Line1\n");
    QDir().mkpath(project + QStringLiteral("/bin"));
    const QDir example(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
    for (const QFileInfo& entry : example.entryInfoList(QDir::Files))
        QFile::copy(entry.filePath(), project + QLatin1Char('/') + entry.fileName());
    Workspace workspace;
    workspace.executableDir = exe.path().toStdString();
    gui::AppWindows windows;
    const auto main = gui::createWindows(workspace, windows);
    QVERIFY(qobject_cast<DeviceUpdateDialog*>(windows.updateDevice));

    // The dialog opens only after both images exist; close it at once.
    bool imagesBeforeDialog = false;
    QWidget* opened = nullptr;
    const QObject timerScope; // drops the timer if the click returns without a dialog
    // The click below blocks in the dialog's own event loop, so the checks run from a timer that
    // fires inside that loop. By then the images have to be there already; looking after the click
    // would not show which came first.
    QTimer::singleShot(0, &timerScope, [&] {
        opened = QApplication::activeModalWidget();
        imagesBeforeDialog = QFileInfo::exists(project + QStringLiteral("/bin/bank1.bin")) &&
                             QFileInfo::exists(project + QStringLiteral("/bin/bank2.bin"));
        // Closing the dialog ends its loop and lets the click return. Without it the test would
        // hang.
        if (opened != nullptr)
            opened->close();
    });
    main->findChild<QPushButton*>(QStringLiteral("CreateBin"))->click();
    QCOMPARE(opened, windows.updateDevice);
    QVERIFY(imagesBeforeDialog);
    // The boxes from init() also record what the main window shows, so this covers the compile as
    // well as the dialog.
    QVERIFY2(m_boxes->errors.isEmpty(), qPrintable(m_boxes->errors.join(QLatin1Char('\n'))));
    QVERIFY(m_boxes->messages.isEmpty());
}

QTEST_MAIN(TestDeviceUpdateDialog)
#include "tst_updatedialog.moc"
