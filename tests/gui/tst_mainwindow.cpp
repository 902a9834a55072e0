/*
 * Drives the real main window through its buttons and checks captions, workspace paths, files and
 * dialogs. Each test builds a Shell, which lays out a temporary folder and settings file and then
 * creates the windows on it as at startup. Clicks go to buttons found by object name, and the
 * results are read back from the window, the shared Workspace and the disk. Because a click that
 * opens a modal dialog does not return until the dialog closes, a ModalCloser has to exist before
 * the click. Message boxes and the folder chooser are replaced by test objects that record what
 * was shown and supply the answers, so they too are set up before the command they serve.
 */
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/app/AboutDialog.h"
#include "gui/app/Application.h"
#include "gui/app/CommandIcons.h"
#include "gui/app/GuideDialog.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewProjectDialog.h"
#include "gui/app/Windows.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>

using namespace velmira;
using namespace velmira::gui;
using velmira::test::readFile;
using velmira::test::writeFile;

namespace {

// Initialized before QTEST_MAIN creates the application object, so mainTitle() has to work without
// one.
const QString Title = QString::fromStdString(mainTitle());

// The program as started from an executable in a fresh temporary folder.
struct Shell
{
    // Folders and settings must be on disk before createWindows runs, because the last project is
    // restored while the windows are created. Empty settings, including "", write no file at all,
    // which is how a first start is reproduced.
    explicit Shell(const QByteArray& settings = {}, const QStringList& folders = {},
                   DialogCreation creation = DialogCreation::Now)
    {
        if (!settings.isEmpty())
            writeFile(settingsFile(), settings);
        for (const auto& folder : folders)
            QDir().mkpath(exe.filePath(folder));
        // Has to be set before the windows are created: MASTER, PROJECTS and the settings file are
        // all expected below this folder.
        workspace.executableDir = exe.path().toStdString();
        // Only the main window is owned here. The pointers in windows refer to dialogs that are
        // its children, so they are valid only as long as main is.
        main = createWindows(workspace, windows, creation);
    }
    QString settingsFile() const { return exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")); }
    QString projects() const { return exe.filePath(QStringLiteral("PROJECTS")); }
    // Looks the button up by object name, not caption. With a command that opens a modal dialog
    // this call blocks until that dialog is closed.
    void click(const char* name) { main->findChild<QPushButton*>(QLatin1String(name))->click(); }

    // The member order matters for teardown: members are destroyed in reverse, so the main window
    // and its dialogs go first, then the workspace they work on, and the temporary folder is
    // removed last.
    QTemporaryDir exe;
    Workspace workspace;
    AppWindows windows;
    std::unique_ptr<MainWindow> main;
};

// Acts on the modal window that opens while it is alive, once that window's
// event loop runs; remembers which window that was. Nothing happens (and
// shown stays null) when no modal window opens.
class ModalCloser
{
public:
    // A zero-interval timer fires only once an event loop runs. The click that follows enters the
    // modal dialog's loop, and the timer acts there. If the click opens nothing, no loop runs and
    // the pending timer dies with this object. An instance serves a single dialog, so each click
    // that may open one needs its own.
    explicit ModalCloser(std::function<void(QWidget*)> act = {}) : m_act(std::move(act))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        // Capturing this is sound because the connection ends with m_timer, and the QTimer member
        // keeps the class from being copied or moved.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Stored before the action runs, since afterwards the dialog is closed and no longer
            // the active modal widget.
            shown = QApplication::activeModalWidget();
            if (!shown)
                return;
            // A custom action replaces reject(), so it must close the window itself; otherwise the
            // click that opened it would never return.
            if (m_act)
                m_act(shown);
            else if (auto* dialog = qobject_cast<QDialog*>(shown))
                dialog->reject();
        });
        m_timer.start();
    }

    // Stays set after the dialog has closed, so a test can compare it with the pointers in
    // AppWindows. The widget is not owned here.
    QWidget* shown = nullptr;

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
};

// Returns an action for ModalCloser that fills in the name and confirms the dialog.
std::function<void(QWidget*)> typeNewProject(const QString& name)
{
    // The name is captured by value because the action runs later, inside the dialog's event loop,
    // when the caller's temporary string may be gone.
    return [name](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(name);
        dialog->findChild<QPushButton*>(QStringLiteral("bitbtn1"))->click();
    };
}

// Presses the dialog's own cancel button instead of calling reject(), so the button's wiring is
// tested too. Being a plain function, it fits both ModalCloser and the function pointer in the
// Case table further down.
void cancelNewProject(QWidget* dialog)
{
    dialog->findChild<QPushButton*>(QStringLiteral("bitbtn2"))->click();
}

// Copies only the files directly in the folder and does not descend into subfolders. QFile::copy
// does not overwrite, so a file already present in the target keeps its content.
void copyFolder(const QString& from, const QString& to)
{
    // Succeeds as well when the folder already exists, which is the usual case for a project
    // folder made by Shell.
    QDir().mkpath(to);
    const QDir source(from);
    for (const auto& entry : source.entryInfoList(QDir::Files))
        QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
}

} // namespace

// Receives the addresses the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // Must remain a slot with this signature: QDesktopServices calls it by name through the
    // meta-object system, so a rename would go unnoticed by the compiler.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// QtTest runs each private slot as a test of its own, calls init() before it, and takes a slot
// ending in _data as the table of rows for the test of the same name.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Without this the application name would default to that of the test executable.
    void init() { QApplication::setApplicationName(QStringLiteral("Firmware Velmira")); }

    void controlsAndLook()
    {
        Shell shell;
        const auto& main = *shell.main;
        QCOMPARE(main.size(), QSize(565, 257));
        // The title bar has no close button; the window is closed with its own X button,
        // LbButton1.
        QVERIFY(!(main.windowFlags() & Qt::WindowCloseButtonHint));
        const std::pair<const char*, const char*> buttons[] = {
            {"New", "New project"},
            {"open", "Open project"},
            {"btn_Prm_Gen", "Set Communication"},
            {"btn_CAN_Rec_Frames", "Receive Frames"},
            {"btn_RecInfo", "Info Receive"},
            {"Btn_CAN_Send_Frame", "Send Frames"},
            {"btn_SenInfo", "Info Send"},
            {"CreateBin", "Update Device"},
            {"LbButton1", "X"},
        };
        for (const auto& [name, caption] : buttons) {
            auto* button = main.findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(button, name);
            QCOMPARE(button->text(), QLatin1String(caption));
            // The text must fit even where the fallback font is wider than the design font.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(), name);
            // geometry() is given in the parent's coordinates, so this comparison is meaningful
            // for buttons placed directly on the main window.
            QVERIFY2(main.rect().contains(button->geometry()), name);
        }
        QCOMPARE(main.findChild<QPushButton*>(QStringLiteral("New"))->geometry(), QRect(80, 36, 145, 26));
        QCOMPARE(main.findChild<QPushButton*>(QStringLiteral("LbButton1"))->geometry(), QRect(520, 21, 21, 19));
        QVERIFY(main.findChild<QPushButton*>(QStringLiteral("about")));
        // Label numbers run one ahead of the steps: step 1 is Label2 and step 5 is Label6, because
        // Label1 holds the web address.
        for (int step = 1; step <= 5; ++step) {
            auto* label = main.findChild<QLabel*>(QStringLiteral("Label%1").arg(step + 1));
            QVERIFY(label);
            QCOMPARE(label->text(), QStringLiteral("Step %1").arg(step));
            QVERIFY(label->font().bold());
        }
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QString::fromStdString(makerWebAddress()));
        QCOMPARE(main.palette().color(QPalette::Window), QColor(248, 247, 237));
        QCOMPARE(main.findChild<QPushButton*>(QStringLiteral("New"))->palette().color(QPalette::ButtonText),
                 QColor(51, 51, 51));
        QCOMPARE(main.font().pointSize(), 8);

        // The windows are created once, main window first, each with its caption.
        QCOMPARE(shell.windows.main, shell.main.get());
        QCOMPARE(shell.windows.newProject->windowTitle(), QStringLiteral("New project"));
        QCOMPARE(shell.windows.about->windowTitle(), QStringLiteral("About..."));
        const QDialog* dialogs[] = {shell.windows.communication,  shell.windows.receivedMap,
                                    shell.windows.sentMap,        shell.windows.sentFrames,
                                    shell.windows.receivedFrames, shell.windows.updateDevice};
        for (const QDialog* dialog : dialogs) {
            QVERIFY(dialog);
            // Being a child of the main window means the dialog is deleted together with it.
            QCOMPARE(dialog->parentWidget(), shell.main.get());
        }
    }

    void commandButtonsHaveTheirOwnIcons()
    {
        // Every command is told apart by its picture, drawn sharp at the screen's ratio.
        QList<QImage> pictures;
        // The pictures are stored in the order of AllCommandIcons and later looked up by enum
        // value, so that list has to follow the enum's order, starting at 0.
        for (const CommandIcon icon : AllCommandIcons) {
            const QImage one = commandIcon(icon, 1.0).pixmap(QSize(16, 16), 1.0).toImage();
            QCOMPARE(one.size(), QSize(16, 16));
            // pixmap().size() counts device pixels: 16 logical pixels at ratio 2 give 32, which
            // shows the icon is drawn anew and not left at 16.
            QCOMPARE(commandIcon(icon, 2.0).pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
            // Compares only with the pictures already stored, so each pair is checked once. In the
            // message, pictures.size() is the index of the current icon, as it has not been
            // appended yet.
            for (qsizetype other = 0; other < pictures.size(); ++other)
                QVERIFY2(one != pictures[other],
                         qPrintable(QStringLiteral("icons %1 and %2 are alike").arg(other).arg(pictures.size())));
            pictures.append(one);
        }
        Shell shell;
        const std::pair<const char*, CommandIcon> buttons[] = {
            {"New", CommandIcon::NewProject},
            {"open", CommandIcon::OpenProject},
            {"btn_Prm_Gen", CommandIcon::Communication},
            {"compare", CommandIcon::Compare},
            {"btn_CAN_Rec_Frames", CommandIcon::ReceiveFrames},
            {"btn_RecInfo", CommandIcon::ReceivedMap},
            {"Btn_CAN_Send_Frame", CommandIcon::SendFrames},
            {"btn_SenInfo", CommandIcon::SentMap},
            {"CreateBin", CommandIcon::UpdateDevice},
            {"Report", CommandIcon::Report},
            {"Simulate", CommandIcon::Simulate},
            {"about", CommandIcon::About},
        };
        for (const auto& [name, icon] : buttons) {
            const auto* button = shell.main->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(button, name);
            // Compares rendered pixels, since two QIcon objects cannot be compared directly.
            QVERIFY2(button->icon().pixmap(QSize(16, 16), 1.0).toImage() == pictures[static_cast<qsizetype>(icon)],
                     name);
        }
    }

    void startupCaption_data()
    {
        // The column names must match the names given to QFETCH in startupCaption().
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no settings file") << QByteArray() << QStringList() << Title;
        // The file holds the name without a slash, yet the restored caption shows one: Line1
        // becomes " :/Line1".
        QTest::newRow("bare name restored")
            << QByteArray("[lastproj]\nprojectname=Line1\n") << QStringList{QStringLiteral("PROJECTS/Line1")}
            << Title + QStringLiteral(" :/Line1");
        // Covers CRLF line ends and backslashes: \Plant\Line1 in the file is looked for in
        // PROJECTS/Plant/Line1 and shown as /Plant/Line1.
        QTest::newRow("windows name restored")
            << QByteArray("[lastproj]\r\nprojectname=\\Plant\\Line1\r\n")
            << QStringList{QStringLiteral("PROJECTS/Plant/Line1")} << Title + QStringLiteral(" :/Plant/Line1");
        // When the folder is gone, the caption is the bare title, without even the " :" that a
        // cancelled New leaves behind.
        QTest::newRow("folder missing") << QByteArray("[lastproj]\nprojectname=Line1\n") << QStringList() << Title;
    }
    // Runs once per row. Shell never creates MASTER, and two rows prepare no PROJECTS folder
    // either, so the checks at the end show that startup creates both.
    void startupCaption()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, folders);
        QFETCH(QString, caption);
        Shell shell(settings, folders);
        QCOMPARE(shell.main->windowTitle(), caption);
        QVERIFY(QFileInfo(shell.exe.filePath(QStringLiteral("MASTER"))).isDir());
        QVERIFY(QFileInfo(shell.projects()).isDir());
    }

    // Follows one project through New, Open and their cancellations. The caption tells the two
    // ways apart: New shows " :Line1", Open shows " :/Line1", while projectDir is the same folder
    // in both cases.
    void captionsAfterNewAndOpen()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell;

        {
            // The inner block ends the closer's life right after its click, so that it cannot act
            // on a dialog opened later.
            ModalCloser answer(typeNewProject(QStringLiteral("Line1")));
            shell.click("New");
        }
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :Line1"));
        QCOMPARE(QString::fromStdString(shell.workspace.projectDir), shell.projects() + QStringLiteral("/Line1"));

        // The chooser takes its answer when the button is clicked, so it is set first.
        chooser.answer = shell.projects() + QStringLiteral("/Line1");
        shell.click("open");
        QCOMPARE(chooser.lastTitle, QStringLiteral("Select directory of project"));
        QCOMPARE(chooser.lastStart, shell.projects());
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :/Line1"));

        // A cancelled New drops the name from the caption but the project stays current.
        {
            ModalCloser answer(cancelNewProject);
            shell.click("New");
        }
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :"));
        // Only the caption lost the name; the workspace and its document paths still point to
        // Line1.
        QCOMPARE(QString::fromStdString(shell.workspace.projectName), QStringLiteral("/Line1"));
        QCOMPARE(QString::fromStdString(shell.workspace.communicationPath),
                 shell.projects() + QStringLiteral("/Line1/pargen.xml"));

        // Cancelling Open recomputes the same caption.
        chooser.answer.clear();
        // An empty answer means the chooser was cancelled. The caption is rebuilt from the project
        // name in the workspace, which brings back the name that the cancelled New had dropped.
        shell.click("open");
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :/Line1"));
        QVERIFY(boxes.messages.isEmpty());
        QVERIFY(boxes.errors.isEmpty());
    }

    // The projects opened last are offered beside "Open project", newest
    // first, without the current one and without folders that are gone.
    void recentProjectsBesideOpen()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        // Line1 is restored as the current project and the file has no list of recent ones, so the
        // menu starts with nothing to offer.
        Shell shell(
            "[lastproj]\nprojectname=Line1\n",
            {QStringLiteral("PROJECTS/Line1"), QStringLiteral("PROJECTS/Line2"), QStringLiteral("PROJECTS/A&B")});
        auto* button = shell.main->findChild<QToolButton*>(QStringLiteral("recentProjects"));
        QVERIFY(button && button->menu());
        QVERIFY(shell.main->rect().contains(button->geometry()));
        QMenu* menu = button->menu();
        // The menu is filled when aboutToShow is emitted, so emitting it refreshes the entries
        // without opening a popup. Disabled entries are marked " (off)" to make them visible in
        // the comparison.
        auto entries = [menu] {
            emit menu->aboutToShow();
            QStringList texts;
            for (const QAction* action : menu->actions())
                texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            return texts;
        };
        QCOMPARE(entries(), QStringList{QStringLiteral("No recent projects (off)")});

        // Line1 is opened last and becomes the current project, so it is left out; of the other
        // two, A&B is the newer and comes first.
        for (const char* name : {"Line2", "A&B", "Line1"}) {
            chooser.answer = shell.projects() + QLatin1Char('/') + QLatin1String(name);
            shell.click("open");
        }
        QCOMPARE(chooser.lastStart, shell.projects());
        // Qt takes a single & in a menu text as the mark of a shortcut key, so the folder A&B has
        // to appear as A&&B.
        QCOMPARE(entries(), (QStringList{QStringLiteral("A&&B"), QStringLiteral("Line2")}));

        // Index 1 is Line2 in the list just read. Opening it makes Line2 current, and Line1, the
        // project open until then, moves to the top of the next list.
        menu->actions().at(1)->trigger();
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :/Line2"));
        QCOMPARE(QString::fromStdString(shell.workspace.receivedFramesPath),
                 shell.projects() + QStringLiteral("/Line2/Receive_Frame.xml"));
        QCOMPARE(entries(), (QStringList{QStringLiteral("Line1"), QStringLiteral("A&&B")}));

        // A folder removed while the menu is open is refused when chosen, and missing from the next list.
        entries();
        // The list was read just before and is not refreshed until after the click, so index 1
        // still refers to A&B although its folder no longer exists.
        QVERIFY(QDir(shell.projects() + QStringLiteral("/A&B")).removeRecursively());
        menu->actions().at(1)->trigger();
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY2(boxes.messages[0].contains(QStringLiteral("is no longer in")), qPrintable(boxes.messages[0]));
        // The refusal leaves the project that was open before in place.
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :/Line2"));
        QCOMPARE(entries(), QStringList{QStringLiteral("Line1")});
    }

    // MASTER is a real folder beside PROJECTS, so it is refused for its place and not for being
    // absent. The message has to name the PROJECTS folder, and the open project stays as it was.
    void openRefusesAFolderOutsideProjects()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1")});
        chooser.answer = shell.exe.filePath(QStringLiteral("MASTER"));
        shell.click("open");
        QCOMPARE(boxes.messages.size(), 1);
        QVERIFY2(boxes.messages.first().contains(shell.projects()), qPrintable(boxes.messages.first()));
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :/Line1"));
        QCOMPARE(QString::fromStdString(shell.workspace.projectDir), shell.projects() + QStringLiteral("/Line1"));
    }

    // The stored project has no folder, so the window starts without a project, and cancelling
    // Open then leaves an empty name. That shows in the caption as " :" and in the file as
    // "projectname=" in place of Gone.
    void cancelledOpenWithoutProjectWritesAnEmptyName()
    {
        velmira::test::ScriptedFolderChooser chooser;
        // The C++ literal a\\b is a\b in the file. It must come back unchanged, which shows that
        // foreign entries are not escaped or unescaped when the file is rewritten.
        Shell shell("[Other]\nkeep=a\\b\n\n[lastproj]\nprojectname=Gone\n");
        QCOMPARE(shell.main->windowTitle(), Title);
        shell.click("open");
        QCOMPARE(chooser.lastStart, shell.projects());
        QCOMPARE(shell.main->windowTitle(), Title + QStringLiteral(" :"));
        // Shown first so that the later check for invisibility proves that the X button closed the
        // window.
        shell.main->show();
        shell.click("LbButton1");
        QVERIFY(!shell.main->isVisible());
        // The section [Other] and the order of the sections are kept, while the missing [Settings]
        // section is added at the end with an empty address.
        QCOMPARE(readFile(shell.settingsFile()),
                 QByteArray("[Other]\nkeep=a\\b\n\n[lastproj]\nprojectname=\n\n[Settings]\nIP_ADDRESS=\n"));
    }

    // Goes through the same five buttons twice, first with a project open and then in the invalid
    // state, where a message replaces the dialog.
    void editorsRefuseOnlyInTheInvalidState()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1")});
        // Runs parallel to expected: the button at index i must open the dialog at index i.
        const char* editors[] = {"btn_Prm_Gen", "btn_CAN_Rec_Frames", "btn_RecInfo", "Btn_CAN_Send_Frame",
                                 "btn_SenInfo"};

        // With a project open each button opens its own editor, without a message.
        const QDialog* expected[] = {shell.windows.communication, shell.windows.receivedFrames,
                                     shell.windows.receivedMap, shell.windows.sentFrames, shell.windows.sentMap};
        for (std::size_t i = 0; i < std::size(editors); ++i) {
            // Created anew in each pass because its timer fires only once.
            ModalCloser closer;
            shell.click(editors[i]);
            QVERIFY2(closer.shown == expected[i], editors[i]);
        }
        QVERIFY(boxes.messages.isEmpty());

        // The folder vanishes and Open is cancelled: the invalid state.
        QDir(shell.projects() + QStringLiteral("/Line1")).removeRecursively();
        // The chooser has no answer set, so this counts as a cancelled Open. It makes the program
        // look at the project folder again and find it gone.
        shell.click("open");
        // An empty projectDir is what sets this state apart from having no project open, where the
        // PROJECTS folder itself is used.
        QCOMPARE(shell.workspace.projectDir, std::string());
        for (const char* editor : editors) {
            // Cleared so that the comparison below sees only the message of the current button.
            boxes.messages.clear();
            ModalCloser closer;
            shell.click(editor);
            QCOMPARE(boxes.messages, QStringList{QStringLiteral("Project not valid")});
            QVERIFY2(!closer.shown, editor);
        }
    }

    // Starting without a project is not the invalid state. The editors then work on documents
    // directly in PROJECTS, so the path has no project part: PROJECTS/pargen.xml.
    void editorsWorkInProjectsWithoutAProject()
    {
        velmira::test::RecordingMessageBoxes boxes;
        Shell shell;
        ModalCloser closer;
        shell.click("btn_Prm_Gen");
        QCOMPARE(closer.shown, shell.windows.communication);
        QVERIFY(boxes.messages.isEmpty());
        QCOMPARE(QString::fromStdString(shell.workspace.communicationPath),
                 shell.projects() + QStringLiteral("/pargen.xml"));
    }

    // A compile error must be reported once, open no dialog and leave the output folder as it was.
    void updateDeviceStopsAtACompileError()
    {
        velmira::test::RecordingMessageBoxes boxes;
        Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1/bin")});
        const QString project = shell.projects() + QStringLiteral("/Line1");
        copyFolder(QStringLiteral(VELMIRA_TEST_DATA "/compiler/broken/send-dimension-not-a-number"), project);
        // An image from an earlier run with known content: if it reads back unchanged, the failed
        // run did not write to it. The absence of bank2.bin shows the same for the second image.
        writeFile(project + QStringLiteral("/bin/bank1.bin"), "earlier");

        ModalCloser closer;
        shell.click("CreateBin");
        QVERIFY(!closer.shown);
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().contains(QStringLiteral("two")), qPrintable(boxes.errors.first()));
        QVERIFY(boxes.messages.isEmpty());
        QCOMPARE(readFile(project + QStringLiteral("/bin/bank1.bin")), QByteArray("earlier"));
        QVERIFY(!QFileInfo::exists(project + QStringLiteral("/bin/bank2.bin")));
    }

    // The successful path: the example project compiles without errors, both images are written
    // and only then is the update dialog there to be closed.
    void updateDeviceWritesBothImages()
    {
        velmira::test::RecordingMessageBoxes boxes;
        Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1/bin")});
        const QString project = shell.projects() + QStringLiteral("/Line1");
        copyFolder(QStringLiteral(VELMIRA_EXAMPLES "/Line1"), project);

        ModalCloser closer;
        shell.click("CreateBin");
        QCOMPARE(closer.shown, shell.windows.updateDevice);
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join(QLatin1Char('\n'))));
        QCOMPARE(QFileInfo(project + QStringLiteral("/bin/bank1.bin")).size(), 2048);
        QVERIFY(QFileInfo::exists(project + QStringLiteral("/bin/bank2.bin")));
    }

    // The check's findings reach the device all the same: they are listed, and nothing is written unless confirmed.
    void updateDeviceAsksAboutWhatTheCheckFinds()
    {
        velmira::test::RecordingMessageBoxes boxes;
        Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1/bin")});
        const QString project = shell.projects() + QStringLiteral("/Line1");
        copyFolder(QStringLiteral(VELMIRA_EXAMPLES "/Line1"), project);
        // Gives the check two things to find: B3 is 60 while the image size is 8, so the offset
        // lies outside, and there are two rows for a single frame. Both must be listed, in this
        // order, one per line.
        writeFile(project + QStringLiteral("/Send_Info.xml"),
                  "<Send_Frames_Info><row B1=\"4\" B2=\"5\" B3=\"60\" B4=\"65535\" B5=\"65535\" B6=\"65535\" "
                  "B7=\"65535\" B8=\"65535\"/><row B1=\"1\"/></Send_Frames_Info>");
        const QString warning = QStringLiteral(
            "Send_Info.xml: row 1: B3 60 is at or above the image size 8 set by Eth_NumByte_OUT\n"
            "Send_Info.xml: 2 rows for 1 frames of Send_Frame.xml; rows are matched to frames by position");

        // Answers no to the question, so the command must stop before writing any image.
        boxes.answer = false;
        {
            // The block destroys this closer before the second click. No dialog opens here, so its
            // timer is still pending and could otherwise act on the dialog that the second click
            // opens.
            ModalCloser closer;
            shell.click("CreateBin");
            QVERIFY(!closer.shown);
        }
        QCOMPARE(boxes.questions.size(), 1);
        // Only the beginning is compared: the findings come first, and the wording of the question
        // after them is left open.
        QVERIFY2(boxes.questions[0].startsWith(warning + QLatin1Char('\n')), qPrintable(boxes.questions[0]));
        QVERIFY(!QFileInfo::exists(project + QStringLiteral("/bin/bank1.bin")));

        boxes.answer = true;
        ModalCloser closer;
        // The check runs again and asks again, hence two questions in total; agreeing to one run
        // does not carry over to the next.
        shell.click("CreateBin");
        QCOMPARE(closer.shown, shell.windows.updateDevice);
        QCOMPARE(boxes.questions.size(), 2);
        QVERIFY(boxes.errors.isEmpty());
        QCOMPARE(QFileInfo(project + QStringLiteral("/bin/bank1.bin")).size(), 2048);
    }

    // With no project open the folder is PROJECTS itself: its images would carry the built-in settings.
    void updateDeviceRefusesAFolderWithoutDocuments()
    {
        velmira::test::RecordingMessageBoxes boxes;
        // Empty settings write no file, so this is a first start without a project.
        Shell shell("", {});
        ModalCloser closer;
        shell.click("CreateBin");
        QVERIFY(!closer.shown);
        QCOMPARE(boxes.messages.size(), 1);
        // Here an explanation follows after a blank line, unlike the invalid state, where the
        // message is exactly "Project not valid".
        QVERIFY2(boxes.messages[0].startsWith(QStringLiteral("Project not valid\n\n")), qPrintable(boxes.messages[0]));
        QVERIFY(boxes.questions.isEmpty() && boxes.errors.isEmpty());
        // The refusal comes before any output folder is created.
        QVERIFY(!QFileInfo::exists(shell.projects() + QStringLiteral("/bin")));
    }

    void updateDeviceRefusedInTheInvalidState()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1")});
        // Removing the folder and then cancelling Open, as the chooser has no answer, leads to the
        // invalid state with an empty projectDir.
        QDir(shell.projects() + QStringLiteral("/Line1")).removeRecursively();
        shell.click("open");
        ModalCloser closer;
        shell.click("CreateBin");
        QVERIFY(!closer.shown);
        QCOMPARE(boxes.messages, QStringList{QStringLiteral("Project not valid")});
        QVERIFY(boxes.errors.isEmpty());
    }

    // Closing keeps the comment, the address and the unknown key, and adds the missing sections at
    // the end. The same project is stored in two forms: /Line2 in the recent list, but Line2 under
    // projectname, as New left it.
    void settingsWrittenAtClose()
    {
        Shell shell("; settings\n[Settings]\nIP_ADDRESS=192.168.0.5\nother=1\n", {QStringLiteral("PROJECTS/Line1")});
        {
            velmira::test::RecordingMessageBoxes boxes;
            ModalCloser answer(typeNewProject(QStringLiteral("Line2")));
            shell.click("New");
        }
        shell.main->show();
        shell.main->close();
        QCOMPARE(readFile(shell.settingsFile()),
                 QByteArray(
                     "; settings\n[Settings]\nIP_ADDRESS=192.168.0.5\nother=1\n\n[recentprojects]\nproject1=/Line2\n\n"
                     "[lastproj]\nprojectname=Line2\n"));
    }

    void failedSettingsWriteIsReported()
    {
        velmira::test::RecordingMessageBoxes boxes;
        Shell shell;
        // Done after the Shell is built, so that startup is not affected. A folder cannot be
        // opened for writing as a file, which makes the write at close fail on every platform.
        QDir().mkpath(shell.settingsFile()); // a folder in the way
        shell.main->show();
        shell.main->close();
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY(boxes.errors.first().contains(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")));
    }

    void linksOpenTheWebPage()
    {
        Shell shell;
        UrlCatcher catcher;
        // From here on every http address goes to the catcher and no browser is started.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QTest::mouseClick(shell.main->findChild<QLabel*>(QStringLiteral("Label1")), Qt::LeftButton);
        auto* about = shell.windows.about;
        // The About dialog is never opened in this test; QTest delivers the click straight to the
        // label.
        QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("Label4")), Qt::LeftButton);
        QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("Image2")), Qt::LeftButton);
        // Taken back before the comparison, because a failing QCOMPARE leaves the function at once
        // and would skip this call, and before the catcher is destroyed at the end of the
        // function.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        const QUrl page(QStringLiteral("http://www.velmira.example/HOME/default.asp?frompg=DI49261"));
        QCOMPARE(catcher.opened, (QList<QUrl>{page, page, page}));
    }

    void aboutShowsAndCloses()
    {
        Shell shell;
        QString version;
        // Writing to version by reference works because the action runs while the click below is
        // still waiting for the dialog to close.
        ModalCloser closer([&version](QWidget* about) {
            version = about->findChild<QLabel*>(QStringLiteral("Label10"))->text();
            about->findChild<QPushButton*>(QStringLiteral("LbButton1"))->click();
        });
        shell.click("about");
        QCOMPARE(closer.shown, shell.windows.about);
        QCOMPARE(version, QStringLiteral("1.009"));
        // Accepted shows that the dialog's own button closed it, since the default action of
        // ModalCloser would have left Rejected.
        QCOMPARE(shell.windows.about->result(), int(QDialog::Accepted));
    }

    void stepsExplainThemselvesAndF1ShowsTheGuide()
    {
        Shell shell;
        // Every step label and every step's button carries a hint naming its step.
        const std::pair<const char*, int> controls[] = {{"Label2", 1},
                                                        {"New", 1},
                                                        {"open", 1},
                                                        {"Label3", 2},
                                                        {"btn_Prm_Gen", 2},
                                                        {"Label4", 3},
                                                        {"btn_CAN_Rec_Frames", 3},
                                                        {"btn_RecInfo", 3},
                                                        {"Label5", 4},
                                                        {"Btn_CAN_Send_Frame", 4},
                                                        {"btn_SenInfo", 4},
                                                        {"Label6", 5},
                                                        {"CreateBin", 5}};
        for (const auto& [name, step] : controls) {
            auto* control = shell.main->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(control, name);
            QVERIFY2(control->toolTip().startsWith(QStringLiteral("Step %1: ").arg(step)), name);
        }

        // The guide is created on demand, so there is none until F1 is pressed for the first time.
        QVERIFY(!shell.main->guide());
        shell.main->show();
        // The first F1 goes to a child button and the second to the window itself, so the key has
        // to work from both places.
        QTest::keyClick(shell.main->findChild<QPushButton*>(QStringLiteral("New")), Qt::Key_F1);
        GuideDialog* guide = shell.main->guide();
        // The guide is not modal, so the key press returns at once and no ModalCloser is needed.
        QVERIFY(guide && guide->isVisible() && !guide->isModal());
        const QString text = guide->findChild<QLabel*>(QStringLiteral("guideText"))->text();
        for (const char* command : {"New project", "Set Communication", "Receive Frames", "Info Send", "Update Device"})
            QVERIFY2(text.contains(QLatin1String(command)), command);
        // A second F1 brings back the same window; Close hides it.
        QTest::keyClick(shell.main.get(), Qt::Key_F1);
        QCOMPARE(shell.main->guide(), guide);
        // Closing only hides the guide; it still exists, so the pointer can be used in the check
        // that follows.
        guide->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        QVERIFY(!guide->isVisible());
    }

    // With AfterFirstPaint only the main window exists at first, and the pointers in AppWindows
    // stay null until the window has been painted.
    void deferredDialogsFollowTheFirstPaint()
    {
        Shell shell({}, {}, DialogCreation::AfterFirstPaint);
        QCOMPARE(shell.windows.main, shell.main.get());
        QVERIFY(!shell.windows.communication);
        QVERIFY(shell.main->findChildren<QDialog*>().isEmpty());

        shell.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.main.get()));
        // The dialogs may be created after the window is already exposed, so the macro keeps
        // running the event loop until all eight are there or the time is up. Counting direct
        // children leaves out any dialog nested in another.
        QTRY_COMPARE(shell.main->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 8);
        // Filled only now, as the pointers were null before. Index 2, the communication dialog, is
        // compared again at the end to show that it was not replaced.
        const QDialog* dialogs[] = {shell.windows.newProject,     shell.windows.about,
                                    shell.windows.communication,  shell.windows.receivedMap,
                                    shell.windows.sentMap,        shell.windows.sentFrames,
                                    shell.windows.receivedFrames, shell.windows.updateDevice};
        for (const QDialog* dialog : dialogs) {
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), shell.main.get());
        }

        // Later paints create nothing more.
        shell.main->repaint();
        // Gives any creation queued by the repaint time to run; counting at once could miss it.
        QTest::qWait(20);
        QCOMPARE(shell.main->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 8);
        QCOMPARE(shell.windows.communication, dialogs[2]);
    }

    // A command given before the first paint must create the dialogs it needs by itself, and the
    // paint that follows must not create them a second time.
    void commandBeforeTheFirstPaintFindsItsDialog()
    {
        struct Case
        {
            const char* command;
            // A function and not a pointer, because every case builds its own Shell and the dialog
            // does not exist until the command has run.
            QDialog* (*dialog)(const AppWindows&);
            // A null pointer turns into an empty std::function inside ModalCloser, which then
            // falls back to reject().
            void (*close)(QWidget*) = nullptr; // none: reject()
        };
        // A lambda converts to a function pointer only if its return type matches exactly. The
        // explicit QDialog* lets members of a derived dialog class fit; the remaining members
        // already have that type.
        const Case cases[] = {
            {"New", [](const AppWindows& w) -> QDialog* { return w.newProject; }, cancelNewProject},
            {"about", [](const AppWindows& w) -> QDialog* { return w.about; }},
            {"btn_Prm_Gen", [](const AppWindows& w) { return w.communication; }},
            {"btn_CAN_Rec_Frames", [](const AppWindows& w) { return w.receivedFrames; }},
            {"btn_RecInfo", [](const AppWindows& w) { return w.receivedMap; }},
            {"Btn_CAN_Send_Frame", [](const AppWindows& w) { return w.sentFrames; }},
            {"btn_SenInfo", [](const AppWindows& w) { return w.sentMap; }},
            {"CreateBin", [](const AppWindows& w) { return w.updateDevice; }},
        };
        velmira::test::RecordingMessageBoxes boxes;
        // Each command gets a fresh Shell, since the first command creates the dialogs and would
        // leave nothing to test for the next one.
        for (const auto& [command, dialog, close] : cases) {
            Shell shell("[lastproj]\nprojectname=Line1\n", {QStringLiteral("PROJECTS/Line1/bin")},
                        DialogCreation::AfterFirstPaint);
            // The documents are needed for CreateBin, which refuses a project folder without them
            // and would then open no dialog.
            copyFolder(QStringLiteral(VELMIRA_EXAMPLES "/Line1"), shell.projects() + QStringLiteral("/Line1"));
            ModalCloser closer(close);
            shell.click(command);
            QVERIFY2(closer.shown, command);
            // Evaluated after the click, when the pointer has been filled in.
            QVERIFY2(closer.shown == dialog(shell.windows), command);
            QVERIFY2(boxes.errors.isEmpty(), command);

            // The first paint that follows leaves the same eight dialogs in place.
            shell.main->show();
            QVERIFY2(QTest::qWaitForWindowExposed(shell.main.get()), command);
            QTest::qWait(20);
            QVERIFY2(shell.main->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size() == 8, command);
            // The same dialog object must still be registered, so the paint has neither replaced
            // it nor added another.
            QVERIFY2(closer.shown == dialog(shell.windows), command);
        }
    }
};

// Creates the QApplication and runs the tests. The generated moc file is included after it because
// classes with Q_OBJECT are declared in this .cpp and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
