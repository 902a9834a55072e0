// "Compare with…" in the main window and the window it opens: the open
// project against a chosen project or image folder, through the seams.

#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Windows.h"
#include "gui/diff/DiffWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace velmira;
using namespace velmira::gui;
using velmira::test::writeFile;

namespace {

// The program restored with the example project Line1 open.
struct Shell
{
    // The settings file and the project have to be on disk before createWindows runs, since it
    // restores the last project from them.
    Shell()
    {
        writeFile(exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")), "[lastproj]\nprojectname=Line1\n");
        copyExample(project());
        workspace.executableDir = exe.path().toStdString();
        main = createWindows(workspace, windows);
    }
    QString projects() const { return exe.filePath(QStringLiteral("PROJECTS")); }
    QString project() const { return projects() + QStringLiteral("/Line1"); }
    void click() { main->findChild<QPushButton*>(QStringLiteral("compare"))->click(); }

    // Copies plain files only, so subfolders of the example, such as built images, do not come
    // along. QFile::copy does not overwrite, so the target should be a fresh folder.
    static void copyExample(const QString& to)
    {
        QDir().mkpath(to);
        const QDir source(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
        for (const auto& entry : source.entryInfoList(QDir::Files))
            QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
    }

    // Declared first and so destroyed last: the main window is gone before the workspace and the
    // folder it works on.
    QTemporaryDir exe;
    Workspace workspace;
    AppWindows windows;
    std::unique_ptr<MainWindow> main;
};

// What the diff window showed when it opened; it is closed at once.
struct ShownDiff
{
    // Must be created before the click. The diff window is modal and holds up click() until it
    // closes, so the reading is queued beforehand and runs inside the event loop of that window.
    ShownDiff()
    {
        QTimer::singleShot(0, [this] {
            auto* window = qobject_cast<DiffWindow*>(QApplication::activeModalWidget());
            // Nothing is recorded when no diff window is active, so shown stays false and the
            // tests for refusal and cancelling can check it.
            if (!window)
                return;
            shown = true;
            summary = window->findChild<QLabel*>(QStringLiteral("DiffSummary"))->text();
            const auto* list = window->findChild<QListWidget*>(QStringLiteral("DiffLines"));
            for (int i = 0; i < list->count(); ++i)
                lines << list->item(i)->text();
            // Ends the modal loop and lets click() return; without it the test would hang. The
            // texts were copied before this because the window may not outlive its closing.
            window->findChild<QPushButton*>(QStringLiteral("Close"))->click();
        });
    }
    bool shown = false;
    QString summary;
    QStringList lines;
};

} // namespace

class TestDiffWindow : public QObject
{
    Q_OBJECT

private slots:
    void buttonSitsBesideTheOthers()
    {
        Shell shell;
        const auto* compare = shell.main->findChild<QPushButton*>(QStringLiteral("compare"));
        QVERIFY(compare);
        QCOMPARE(compare->text(), QStringLiteral("Compare with\u2026"));
        // The horizontal advance is the width of the drawn text, so this fails when the label
        // would be cut off in the current font.
        QVERIFY(compare->fontMetrics().horizontalAdvance(compare->text()) < compare->width());
        QVERIFY(shell.main->rect().contains(compare->geometry()));
        for (const QWidget* other : shell.main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isVisibleTo tells whether a widget would show if the main window did, so hidden
            // controls are skipped even when the window itself is not on screen.
            if (other != compare && other->isVisibleTo(shell.main.get()))
                QVERIFY2(!other->geometry().intersects(compare->geometry()), qPrintable(other->objectName()));
        }
    }

    void comparesTheOpenProjectWithAnotherProject()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell;
        // A second copy that differs in a single value, so each line checked below can be traced
        // to that one edit.
        const QString older = shell.projects() + QStringLiteral("/Line1-old");
        Shell::copyExample(older);
        QFile pargen(older + QStringLiteral("/pargen.xml"));
        QVERIFY(pargen.open(QIODevice::ReadOnly));
        QByteArray text = pargen.readAll();
        pargen.close();
        text.replace("<Eth_IP4>100</Eth_IP4>", "<Eth_IP4>99</Eth_IP4>");
        writeFile(older + QStringLiteral("/pargen.xml"), text);
        chooser.answer = older;

        ShownDiff shown;
        shell.click();
        QCOMPARE(chooser.lastTitle, QStringLiteral("Select project or image folder to compare with"));
        // The chooser is expected to open in the folder that holds all projects, not in the open
        // project itself.
        QCOMPARE(chooser.lastStart, shell.projects());
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join(QLatin1Char('\n'))));
        QVERIFY(shown.shown);
        QCOMPARE(shown.summary, QStringLiteral("The device changes."));
        // The chosen folder is the old side and the open project the new one, hence 99 before 100
        // although the click came from the project holding 100.
        QVERIFY2(shown.lines.contains(QStringLiteral("  Eth_IP4: 99 \u2192 100")), qPrintable(shown.lines.join(u'\n')));
        // The same edit seen in the compiled image: the fourth octet turns up as the end of one
        // address, so the comparison covers the project files and the device data.
        QVERIFY(shown.lines.contains(QStringLiteral("  0x028 IpAddress: 192.168.1.99 \u2192 192.168.1.100")));
        QVERIFY(shown.lines.first().startsWith(QStringLiteral("From ") + older + QStringLiteral(" (project) to ")));
    }

    void comparesWithTheProjectsOwnImages()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell;
        ImageCompiler compiler(shell.workspace);
        // The example is copied without subfolders, so the images have to be built first. They
        // come from the same workspace that is then compared, and so no difference may appear.
        QVERIFY(compiler.compileAndWrite());
        chooser.answer = shell.project() + QStringLiteral("/bin");

        ShownDiff shown;
        shell.click();
        QVERIFY2(boxes.errors.isEmpty(), qPrintable(boxes.errors.join(QLatin1Char('\n'))));
        QVERIFY(shown.shown);
        QCOMPARE(shown.summary, QStringLiteral("No differences; nothing changes on the device."));
    }

    void refusesAFolderThatIsNeither()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell;
        const QString neither = shell.exe.filePath(QStringLiteral("notes"));
        // The folder exists but is empty, so the refusal is due to its content and not to a
        // missing path.
        QVERIFY(QDir().mkpath(neither));
        chooser.answer = neither;

        ShownDiff shown;
        shell.click();
        QVERIFY(!shown.shown);
        QCOMPARE(boxes.errors.size(), 1);
        QVERIFY2(boxes.errors.first().contains(QStringLiteral("is neither a project")),
                 qPrintable(boxes.errors.first()));
    }

    void cancelledChooserDoesNothing()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedFolderChooser chooser;
        Shell shell;
        // The chooser is given no answer, which stands for the user cancelling it.
        ShownDiff shown;
        shell.click();
        // Shows that the button did ask for a folder; otherwise the silence checked below could
        // also come from a click without effect.
        QCOMPARE(chooser.calls, 1);
        QVERIFY(!shown.shown);
        QVERIFY(boxes.errors.isEmpty() && boxes.messages.isEmpty());
    }
};

QTEST_MAIN(TestDiffWindow)
#include "tst_diffwindow.moc"
