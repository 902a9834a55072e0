/*
 * Exercises the firmware update dialog without a network or an updater program, using fakes that
 * register themselves as the current echo and program runner. init() builds the fakes, then the
 * dialog, and cleanup() deletes the dialog first. The full path through a test is to show the
 * dialog, set the address, press Ping (LbButton1), Next (LbButton2) and Execute (LbButton4), and
 * then read what the fakes recorded. Showing has to come first, since it goes back to the address
 * page, forgets the last echo and may refill the fields.
 */
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Windows.h"
#include "gui/update/UpdateDialog.h"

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
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace velmira;
using velmira::gui::UpdateDialog;

namespace {

// Answers every echo with a prepared outcome and records what it was asked.
class FakeEcho final : public Echo
{
public:
    // Construction installs the fake and destruction clears the slot, so the last one built is the
    // one in use.
    FakeEcho() { gui::setEcho(this); }
    ~FakeEcho() override { gui::setEcho(nullptr); }

    Result<EchoOutcome> ping(const std::string& host, const std::string& data) override
    {
        // The echo is expected to run off the window thread, so the records are written under a
        // lock. The tests read them without it once the click has returned.
        const std::lock_guard lock(m_mutex);
        hosts.push_back(host);
        payloads.push_back(data);
        return answer;
    }

    // A reply by default, so tests that only need to get past Next need no setup.
    Result<EchoOutcome> answer = EchoOutcome::Reply;
    std::vector<std::string> hosts;
    std::vector<std::string> payloads;

private:
    std::mutex m_mutex;
};

// What the window looked like during one run, which can no longer be seen once the click has
// returned.
struct RecordedRun
{
    std::string program;
    std::vector<std::string> arguments;
    // The defaults describe an idle window, so the checks for a busy one pass only if run() really
    // saw it.
    bool executeEnabled = true;
    bool waitCursor = false;
    bool hasPollCallback = false;
};

// Replies only once the window thread releases it, so it proves that the
// window thread keeps handling events while the echo waits.
class ReleasedEcho final : public Echo
{
public:
    // Takes the place of the FakeEcho that init() installed, for the rest of that test.
    ReleasedEcho() { gui::setEcho(this); }
    ~ReleasedEcho() override { gui::setEcho(nullptr); }

    Result<EchoOutcome> ping(const std::string&, const std::string&) override
    {
        std::unique_lock lock(m_mutex);
        // The predicate makes a release that comes before the wait count as well. The limit of 3
        // seconds turns a blocked window thread into a failed test instead of a hang, since the
        // release comes from that same thread.
        const bool released = m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_released; });
        return released ? EchoOutcome::Reply : EchoOutcome::NoReply;
    }
    void release()
    {
        {
            // The flag changes under the lock so that the waiting thread cannot miss it; the
            // notify comes after the block, when the mutex is free for the thread it wakes.
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

// Records every run; can fail the start instead.
class FakeRunner final : public ProgramRunner
{
public:
    FakeRunner() { gui::setProgramRunner(this); }
    ~FakeRunner() override { gui::setProgramRunner(nullptr); }

    Result<RunOutcome> run(const std::string& program, const std::vector<std::string>& arguments,
                           const RunOptions& options) override
    {
        // Only the first two fields are given here; the rest start from their defaults.
        RecordedRun recorded{program, arguments};
        if (executeButton != nullptr)
            recorded.executeEnabled = executeButton->isEnabled();
        // overrideCursor() is null when no cursor is set, so that is tested before its shape.
        recorded.waitCursor =
            QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        recorded.hasPollCallback = static_cast<bool>(options.onPoll);
        // Called once, as a real runner would during its wait, so the callback itself is exercised
        // too.
        if (options.onPoll)
            options.onPoll();
        if (inputWhileRunning)
            inputWhileRunning();
        // Recorded before the start error is looked at, so a run that fails to start is counted in
        // runs as well.
        runs.push_back(recorded);
        if (!startError.empty())
            return fail(startError);
        return RunOutcome{};
    }

    std::vector<RecordedRun> runs;
    std::string startError;
    QPushButton* executeButton = nullptr;
    std::function<void()> inputWhileRunning; // queues events as the window system would
};

// As string lists, a failed QCOMPARE can print the texts that differ.
QStringList toList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

} // namespace

class TestBootTcp : public QObject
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
    void failedEchoAfterASuccessfulOneRefusesNext();
    void changedFieldAfterTheEchoIsWhatNextAndExecuteUse();
    void flagsFollowTheCheckBoxes_data();
    void flagsFollowTheCheckBoxes();
    void executeTwiceRunsTwice();
    void inputDuringTheRunIsDropped();
    void invalidAddressAtExecuteRunsNothing_data();
    void invalidAddressAtExecuteRunsNothing();
    void updaterThatCannotStartIsReported();
    void showingAgainKeepsFieldsAndBoxesButForgetsTheEcho();
    void updateDeviceOpensTheDialogOnceTheImagesAreWritten();

private:
    // Ends the whole test program when the control is missing. QVERIFY cannot be used here,
    // because it returns without a value.
    template <typename T> T* child(const char* name)
    {
        auto* found = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }
    void setAddress(const QString& a, const QString& b, const QString& c, const QString& d);
    void pingAndNext();

    QTemporaryDir m_dir;
    Workspace m_workspace;
    // Raw pointers, made anew by init() and deleted by cleanup() for each test function and data
    // row.
    FakeEcho* m_echo = nullptr;
    FakeRunner* m_runner = nullptr;
    test::RecordingMessageBoxes* m_boxes = nullptr;
    UpdateDialog* m_dialog = nullptr;
};

void TestBootTcp::init()
{
    const std::string root = m_dir.path().toStdString();
    m_workspace = Workspace{};
    m_workspace.executableDir = root + "/exe dir";
    m_workspace.masterDir = m_workspace.executableDir + "/MASTER";
    m_workspace.projectsDir = m_workspace.executableDir + "/PROJECTS";
    m_workspace.projectDir = m_workspace.projectsDir + "/Line 1";
    // The fakes come before the dialog, so they are already in place when it is built.
    m_echo = new FakeEcho;
    m_runner = new FakeRunner;
    m_boxes = new test::RecordingMessageBoxes;
    m_dialog = new UpdateDialog(m_workspace, nullptr);
    // child() searches m_dialog, so this has to follow its creation. The runner needs the button
    // to see whether it is disabled during a run.
    m_runner->executeButton = child<QPushButton>("LbButton4");
}

void TestBootTcp::cleanup()
{
    // The dialog goes first, while the fakes it may call still exist.
    delete m_dialog;
    delete m_boxes;
    delete m_runner;
    delete m_echo;
}

void TestBootTcp::setAddress(const QString& a, const QString& b, const QString& c, const QString& d)
{
    // setText() sends no key events, so the handling of the dot plays no part here.
    child<QLineEdit>("E_IP1")->setText(a);
    child<QLineEdit>("E_IP2")->setText(b);
    child<QLineEdit>("E_IP3")->setText(c);
    child<QLineEdit>("E_IP4")->setText(d);
}

// Needs a dialog that is already shown and the default reply. A failure of the check below is
// recorded, but it returns only from this helper, and the calling test goes on.
void TestBootTcp::pingAndNext()
{
    child<QPushButton>("LbButton1")->click();
    child<QPushButton>("LbButton2")->click();
    QVERIFY(child<QFrame>("Panel1")->isVisible());
}

void TestBootTcp::startsOnTheAddressPageWithItsTexts()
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
    // isHidden() looks at the widget's own state, while isVisible() also depends on its parents.
    QVERIFY(child<QFrame>("Panel1")->isHidden());
    QVERIFY(child<QLabel>("LPing")->text().isEmpty());

    child<QPushButton>("LbButton3")->click();
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!m_dialog->isVisible());
}

void TestBootTcp::fillsTheFieldsFromTheDeviceAddress_data()
{
    QTest::addColumn<QString>("deviceIp");
    QTest::addColumn<QStringList>("fields");
    // The sevens are put in before showing, so finding them afterwards means the address was
    // refused as a whole and no field was touched.
    const QStringList kept{"7", "7", "7", "7"};
    // The parts are copied as text, not as numbers: "002" stays "002" and does not become "2".
    QTest::newRow("zeros kept") << "192.168.002.010" << QStringList{"192", "168", "002", "010"};
    QTest::newRow("blanks") << " 10 . 0 . 0 . 1 " << QStringList{"10", "0", "0", "1"};
    QTest::newRow("empty") << "" << kept;
    QTest::newRow("three parts") << "10.0.0" << kept;
    QTest::newRow("five parts") << "10.0.0.1.5" << kept;
    // One above the highest value a part may have, 255.
    QTest::newRow("256") << "256.0.0.1" << kept;
    QTest::newRow("negative") << "-1.0.0.1" << kept;
    QTest::newRow("empty part") << "10..0.1" << kept;
}

void TestBootTcp::fillsTheFieldsFromTheDeviceAddress()
{
    QFETCH(QString, deviceIp);
    QFETCH(QStringList, fields);
    // Set before show(), because that is when the dialog reads the device address.
    setAddress("7", "7", "7", "7");
    m_workspace.deviceAddress = deviceIp.toStdString();
    m_dialog->show();
    const QStringList shown{child<QLineEdit>("E_IP1")->text(), child<QLineEdit>("E_IP2")->text(),
                            child<QLineEdit>("E_IP3")->text(), child<QLineEdit>("E_IP4")->text()};
    QCOMPARE(shown, fields);
}

void TestBootTcp::dotMovesToTheNextFieldExceptInTheLast_data()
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
    // There is no field to move on to, so the dot is typed like any other character.
    QTest::newRow("fourth keeps the dot") << "E_IP4"
                                          << "E_IP4"
                                          << "12.";
}

void TestBootTcp::dotMovesToTheNextFieldExceptInTheLast()
{
    QFETCH(QString, field);
    QFETCH(QString, focusAfter);
    QFETCH(QString, textAfter);
    m_dialog->show();
    // Focus belongs to the active window; without this focusWidget() could be null further down.
    QApplication::setActiveWindow(m_dialog);
    auto* edit = child<QLineEdit>(field.toLatin1().constData());
    // The fields start with "0", which would otherwise turn the typed text into "012".
    edit->clear();
    edit->setFocus();
    QTest::keyClicks(edit, "12");
    QTest::keyClick(edit, '.');
    QCOMPARE(edit->text(), textAfter);
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    // Other characters still go into the field that has the focus.
    QTest::keyClick(QApplication::focusWidget(), '5');
    // Only the end is compared, because the field that received the focus may already hold text;
    // in the fourth row the whole is "12.5".
    QVERIFY(child<QLineEdit>(focusAfter.toLatin1().constData())->text().endsWith('5'));
}

void TestBootTcp::nextIsRefusedWithoutAnEcho()
{
    // A valid address is known, so the refusal can only come from the missing echo.
    m_workspace.deviceAddress = "10.0.0.1";
    m_dialog->show();
    child<QPushButton>("LbButton2")->click();
    QCOMPARE(m_boxes->errors, QStringList{"Device not found in network"});
    QVERIFY(child<QFrame>("Panel1")->isHidden());
    QVERIFY(child<QLabel>("Label1")->isVisible());
    QCOMPARE(m_workspace.deviceAddress, std::string("10.0.0.1"));
    // Next judges by the last echo and does not send one of its own.
    QVERIFY(m_echo->hosts.empty());
}

void TestBootTcp::windowKeepsHandlingEventsDuringTheEcho()
{
    // Declared before the dialog, so it outlives it.
    ReleasedEcho echo;
    UpdateDialog dialog(m_workspace, nullptr);
    dialog.show();
    // Only an event handled on the window thread during the wait releases the echo.
    QTimer::singleShot(50, &dialog, [&echo] { echo.release(); });
    // click() returns only when the echo is over. If the wait blocked the window thread, the timer
    // could not fire, the echo would give up after 3 seconds and the label would read "Device Not
    // Found!".
    dialog.findChild<QPushButton*>(QStringLiteral("LbButton1"))->click();
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("LPing"))->text(), QStringLiteral("Device Found!"));
}

void TestBootTcp::echoOutcomeDecidesWhetherNextIsAccepted_data()
{
    // A plain number, because the error case is a failed Result and not a value of EchoOutcome.
    QTest::addColumn<int>("outcome"); // 0 reply, 1 no reply, 2 error
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("reply") << 0 << "Device Found!" << QColor(0, 128, 0) << true;
    QTest::newRow("no reply") << 1 << "Device Not Found!" << QColor(255, 0, 0) << false;
    QTest::newRow("error") << 2 << "Error!!! Check the Ip Address" << QColor(255, 0, 0) << false;
}

void TestBootTcp::echoOutcomeDecidesWhetherNextIsAccepted()
{
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    QFETCH(QColor, colour);
    QFETCH(bool, accepted);
    if (outcome == 0)
        m_echo->answer = EchoOutcome::Reply;
    else if (outcome == 1)
        m_echo->answer = EchoOutcome::NoReply;
    else
        m_echo->answer = fail("Cannot resolve \"x\"");
    m_dialog->show();
    setAddress("192", "168", "2", "205");

    child<QPushButton>("LbButton1")->click();
    QCOMPARE(toList(m_echo->hosts), QStringList{"192.168.2.205"});
    // The address serves both as the host and as the data sent.
    QCOMPARE(toList(m_echo->payloads), QStringList{"192.168.2.205"});
    auto* pingOutcome = child<QLabel>("LPing");
    QCOMPARE(pingOutcome->text(), shown);
    // WindowText is the palette role a label paints its text with.
    QCOMPARE(pingOutcome->palette().color(QPalette::WindowText), colour);

    child<QPushButton>("LbButton2")->click();
    QCOMPARE(child<QFrame>("Panel1")->isVisible(), accepted);
    QCOMPARE(m_boxes->errors.isEmpty(), accepted);
    // The address is stored by an accepted Next only; otherwise it stays empty, as init() left it.
    QCOMPARE(m_workspace.deviceAddress, accepted ? std::string("192.168.2.205") : std::string());
    if (accepted) {
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "LPing"})
            QVERIFY2(child<QLabel>(name)->isHidden(), name);
    }
}

// The latest echo counts: a reply followed by no reply has to take back the permission for Next.
void TestBootTcp::failedEchoAfterASuccessfulOneRefusesNext()
{
    m_dialog->show();
    child<QPushButton>("LbButton1")->click();
    m_echo->answer = EchoOutcome::NoReply;
    child<QPushButton>("LbButton1")->click();
    child<QPushButton>("LbButton2")->click();
    QCOMPARE(m_boxes->errors, QStringList{"Device not found in network"});
    QVERIFY(child<QFrame>("Panel1")->isHidden());
}

void TestBootTcp::changedFieldAfterTheEchoIsWhatNextAndExecuteUse()
{
    m_dialog->show();
    setAddress("192", "168", "2", "205");
    child<QPushButton>("LbButton1")->click();
    // Changed between Ping and Next, so the address that was answered (205) and the one stored (7)
    // differ.
    child<QLineEdit>("E_IP4")->setText("7");
    child<QPushButton>("LbButton2")->click();
    QVERIFY(child<QFrame>("Panel1")->isVisible());
    QCOMPARE(m_echo->hosts.size(), std::size_t(1)); // Next sent no second echo
    QCOMPARE(m_workspace.deviceAddress, std::string("192.168.2.7"));

    child<QPushButton>("LbButton4")->click();
    QCOMPARE(m_runner->runs.size(), std::size_t(1));
    const RecordedRun& run = m_runner->runs.front();
    QCOMPARE(QString::fromStdString(run.program), m_dir.path() + "/exe dir/TCP_49261_Update.exe");
    // The expected list is the address, a fixed "2007", one flag for each box, the image under
    // MASTER and the bin folder of the project, in that order.
    const QString exe = m_dir.path() + "/exe dir";
    QCOMPARE(toList(run.arguments), (QStringList{"192.168.2.7", "2007", "FW", "FR", "PW", "PR",
                                                 exe + "/MASTER/sim49261.sim", exe + "/PROJECTS/Line 1/bin"}));
    // While the updater runs the window shows it is busy and keeps painting.
    QVERIFY(!run.executeEnabled);
    QVERIFY(run.waitCursor);
    QVERIFY(run.hasPollCallback);
    // The busy state has to be undone after the run, and the page stays open for another one.
    QVERIFY(child<QPushButton>("LbButton4")->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(child<QFrame>("Panel1")->isVisible());
}

// Each box owns one place in the argument list, in the order of boxes[] in the test. A clear box
// puts "NO" there, so later arguments do not shift: ticking only the last gives NO, NO, NO, PR.
void TestBootTcp::flagsFollowTheCheckBoxes_data()
{
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QStringList>("flags");
    QTest::newRow("all ticked") << QList<bool>{true, true, true, true} << QStringList{"FW", "FR", "PW", "PR"};
    QTest::newRow("all clear") << QList<bool>{false, false, false, false} << QStringList{"NO", "NO", "NO", "NO"};
    QTest::newRow("writes only") << QList<bool>{true, false, true, false} << QStringList{"FW", "NO", "PW", "NO"};
    QTest::newRow("read project only") << QList<bool>{false, false, false, true} << QStringList{"NO", "NO", "NO", "PR"};
}

void TestBootTcp::flagsFollowTheCheckBoxes()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(QStringList, flags);
    m_dialog->show();
    setAddress("10", "0", "0", "1");
    pingAndNext();
    const char* boxes[] = {"CB_Firm", "CB_RFirm", "CB_Proj", "CB_RProj"};
    for (int i = 0; i < 4; ++i)
        child<QCheckBox>(boxes[i])->setChecked(ticked[i]);
    // The boxes are independent: setting one never changes another.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(child<QCheckBox>(boxes[i])->isChecked(), ticked[i]);
    child<QPushButton>("LbButton4")->click();
    QCOMPARE(m_runner->runs.size(), std::size_t(1));
    // Skips the address and "2007" and takes the four flags.
    QCOMPARE(toList(m_runner->runs.front().arguments).mid(2, 4), flags);
}

// The second press needs neither a new echo nor a new Next, and it passes the same arguments.
void TestBootTcp::executeTwiceRunsTwice()
{
    m_dialog->show();
    setAddress("10", "0", "0", "1");
    pingAndNext();
    child<QPushButton>("LbButton4")->click();
    child<QPushButton>("LbButton4")->click();
    QCOMPARE(m_runner->runs.size(), std::size_t(2));
    QCOMPARE(m_runner->runs[0].arguments, m_runner->runs[1].arguments);
    QVERIFY(m_boxes->errors.isEmpty());
}

// Presses made while the updater runs have to be thrown away and not kept until it ends, or each
// would start another update.
void TestBootTcp::inputDuringTheRunIsDropped()
{
    m_dialog->show();
    setAddress("10", "0", "0", "1");
    pingAndNext();
    auto* execute = child<QPushButton>("LbButton4");
    // Posted events wait in the queue, as real input would while the window is busy. The queue
    // takes ownership of them, so nothing is deleted here.
    m_runner->inputWhileRunning = [execute] {
        const QPointF inside(execute->rect().center());
        const QPointF global(execute->mapToGlobal(inside.toPoint()));
        // Two mouse clicks and one press of the space bar make three more presses; if they were
        // handled, up to four runs would be counted instead of one.
        for (int click = 0; click < 2; ++click) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    execute, new QMouseEvent(type, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
        QCoreApplication::postEvent(execute, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
        QCoreApplication::postEvent(execute, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
    };
    execute->click();
    // Lets the event loop deliver whatever is still queued before counting.
    QTest::qWait(20);
    QCOMPARE(m_runner->runs.size(), std::size_t(1));

    // Presses after the run are taken as usual.
    m_runner->inputWhileRunning = nullptr;
    QTest::mouseClick(execute, Qt::LeftButton);
    QCOMPARE(m_runner->runs.size(), std::size_t(2));
}

// Only the fourth field varies. "1.5" would make five parts, 10.0.0.1.5, and " 1 " is accepted
// once its blanks are gone.
void TestBootTcp::invalidAddressAtExecuteRunsNothing_data()
{
    QTest::addColumn<QString>("fourth");
    QTest::addColumn<QString>("address"); // what reaches the updater, empty when nothing runs
    QTest::newRow("256") << "256"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters") << "a"
                             << "";
    QTest::newRow("extra part") << "1.5"
                                << "";
    QTest::newRow("blanks are trimmed") << " 1 "
                                        << "10.0.0.1";
}

void TestBootTcp::invalidAddressAtExecuteRunsNothing()
{
    QFETCH(QString, fourth);
    QFETCH(QString, address);
    m_dialog->show();
    setAddress("10", "0", "0", "1");
    // Next has to be passed with a valid address first, so that the bad part is met by Execute
    // alone.
    pingAndNext();
    child<QLineEdit>("E_IP4")->setText(fourth);
    child<QPushButton>("LbButton4")->click();
    if (address.isEmpty()) {
        QCOMPARE(m_boxes->errors, QStringList{"Error!!! Check the Ip Address"});
        // The address is checked before the runner is called, so not even a failed start is
        // recorded.
        QVERIFY(m_runner->runs.empty());
    } else {
        QVERIFY(m_boxes->errors.isEmpty());
        QCOMPARE(m_runner->runs.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(m_runner->runs.front().arguments.front()), address);
    }
}

// The runner's error text is shown word for word, and the failed start has to restore the button
// and the cursor just as a finished run does.
void TestBootTcp::updaterThatCannotStartIsReported()
{
    m_runner->startError = "Cannot start /x/TCP_49261_Update.exe: No such file or directory";
    m_dialog->show();
    pingAndNext();
    child<QPushButton>("LbButton4")->click();
    QCOMPARE(m_boxes->errors, QStringList{"Cannot start /x/TCP_49261_Update.exe: No such file or directory"});
    QVERIFY(child<QPushButton>("LbButton4")->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestBootTcp::showingAgainKeepsFieldsAndBoxesButForgetsTheEcho()
{
    m_dialog->show();
    // The fake echo answers for any host, so even "abc" gets past Ping and Next here. Such a text
    // also cannot be mistaken for one filled in from a device address.
    setAddress("10", "1", "2", "abc");
    pingAndNext();
    child<QCheckBox>("CB_Firm")->setChecked(false);
    child<QCheckBox>("CB_RProj")->setChecked(false);
    m_dialog->hide();
    // With no address stored, the next show() has nothing to fill the fields from, so what they
    // hold is what they kept.
    m_workspace.deviceAddress.clear();

    m_dialog->show();
    QVERIFY(child<QFrame>("Panel1")->isHidden());
    QVERIFY(child<QLabel>("Label1")->isVisible());
    QVERIFY(child<QLabel>("LPing")->text().isEmpty());
    QCOMPARE(child<QLineEdit>("E_IP4")->text(), QStringLiteral("abc"));
    QVERIFY(!child<QCheckBox>("CB_Firm")->isChecked());
    QVERIFY(child<QCheckBox>("CB_RFirm")->isChecked());
    QVERIFY(!child<QCheckBox>("CB_RProj")->isChecked());
    // The earlier reply no longer counts after showing again, so Next is refused until a new Ping.
    child<QPushButton>("LbButton2")->click();
    QCOMPARE(m_boxes->errors, QStringList{"Device not found in network"});
}

// Uses the real main window and its own folder instead of the dialog from init(). Pressing
// CreateBin has to write both images first and only then open the update dialog.
void TestBootTcp::updateDeviceOpensTheDialogOnceTheImagesAreWritten()
{
    QTemporaryDir exe;
    const QString project = exe.filePath(QStringLiteral("PROJECTS/Line1"));
    test::writeFile(exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")), "[lastproj]\nprojectname=Line1\n");
    // QFile::copy() does not create folders, so the target has to exist before the loop below.
    QDir().mkpath(project + QStringLiteral("/bin"));
    const QDir example(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
    for (const QFileInfo& entry : example.entryInfoList(QDir::Files))
        QFile::copy(entry.filePath(), project + QLatin1Char('/') + entry.fileName());
    Workspace workspace;
    workspace.executableDir = exe.path().toStdString();
    gui::AppWindows windows;
    // Declared after workspace and windows, so the main window is destroyed before them.
    const auto main = gui::createWindows(workspace, windows);
    QVERIFY(qobject_cast<UpdateDialog*>(windows.updateDevice));

    // The dialog opens only after both images exist; close it at once.
    bool imagesBeforeDialog = false;
    QWidget* opened = nullptr;
    const QObject timerScope; // drops the timer if the click returns without a dialog
    // Queued before the click and run by the event loop of the modal dialog. It has to close that
    // dialog, because the click does not return while it is open.
    QTimer::singleShot(0, &timerScope, [&] {
        opened = QApplication::activeModalWidget();
        imagesBeforeDialog = QFileInfo::exists(project + QStringLiteral("/bin/bank1.bin")) &&
                             QFileInfo::exists(project + QStringLiteral("/bin/bank2.bin"));
        if (opened != nullptr)
            opened->close();
    });
    main->findChild<QPushButton*>(QStringLiteral("CreateBin"))->click();
    // Still null if no dialog was open when the timer ran, which fails here.
    QCOMPARE(opened, windows.updateDevice);
    QVERIFY(imagesBeforeDialog);
    // The recorder from init() is still in use, so an error while the images are written would
    // appear here with its text.
    QVERIFY2(m_boxes->errors.isEmpty(), qPrintable(m_boxes->errors.join(QLatin1Char('\n'))));
    QVERIFY(m_boxes->messages.isEmpty());
}

QTEST_MAIN(TestBootTcp)
#include "tst_updatedialog.moc"
