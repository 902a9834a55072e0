// "Report..." in the main window: the file chooser's answer decides the
// format, a cancelled chooser writes nothing, and a failure is shown while a
// file already there stays as it was.
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "gui/app/MainWindow.h"
#include "gui/app/Windows.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace velmira;
using namespace velmira::gui;
using velmira::test::readFile;
using velmira::test::writeFile;

namespace {

// The main window with the example project open.
struct Shell
{
    Shell()
    {
        workspace.executableDir = exe.path().toStdString();
        // The windows exist before the project is copied, so the paths set below reach them
        // through the shared workspace when Report is clicked.
        main = createWindows(workspace, windows, DialogCreation::Now);
        const QDir source(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
        for (const auto& entry : source.entryInfoList(QDir::Files))
            QFile::copy(entry.filePath(), project() + QLatin1Char('/') + entry.fileName());
        workspace.projectDir = project().toStdString();
        workspace.projectName = "Line1";
    }
    QString project() const
    {
        // QFile::copy creates no folders, so the first call, made from the constructor, has to
        // create this one. Later calls find it there and change nothing.
        QDir().mkpath(exe.filePath(QStringLiteral("PROJECTS/Line1")));
        return exe.filePath(QStringLiteral("PROJECTS/Line1"));
    }
    void clickReport() { main->findChild<QPushButton*>(QStringLiteral("Report"))->click(); }

    // Declared first and so destroyed last: the folder is removed after the windows and the
    // workspace that point into it are gone.
    QTemporaryDir exe;
    Workspace workspace;
    AppWindows windows;
    std::unique_ptr<MainWindow> main;
};

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void writesTheChosenFormat()
    {
        // Boxes and chooser are declared before the shell, so they outlive the windows that use
        // them.
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedSaveFileChooser chooser;
        Shell shell;
        QCOMPARE(shell.main->findChild<QPushButton*>(QStringLiteral("Report"))->text(), QStringLiteral("Report\u2026"));

        const QString pdf = shell.exe.filePath(QStringLiteral("line1.pdf"));
        const QString unnamed = shell.exe.filePath(QStringLiteral("line1"));
        // One answer for each of the three clicks, in order. The empty string stands for a
        // cancelled chooser.
        chooser.answers = {pdf, unnamed, QString()};
        shell.clickReport();
        QCOMPARE(chooser.lastTitle, QStringLiteral("Report"));
        // The suggested name is built from projectName and lies in the project folder, not beside
        // the executable.
        QCOMPARE(chooser.lastStart, shell.project() + QStringLiteral("/Line1-report.html"));
        QCOMPARE(chooser.lastFilters, QStringLiteral("HTML document (*.html *.htm);;PDF document (*.pdf)"));
        QVERIFY(readFile(pdf).startsWith("%PDF-1.4"));

        // A name without a report suffix is written as HTML.
        shell.clickReport();
        const QByteArray html = readFile(unnamed + QStringLiteral(".html"));
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        QVERIFY(html.contains("Commissioning report: Line1"));

        // Cancelled: nothing more is written.
        shell.clickReport();
        QCOMPARE(chooser.calls, 3);
        // The two files are line1.pdf and line1.html. A third would mean that the cancelled click
        // wrote something or that the name without a suffix was written as well.
        QCOMPARE(QDir(shell.exe.path()).entryList({QStringLiteral("line1*")}, QDir::Files).size(), 2);
        QVERIFY(boxes.errors.isEmpty());
    }

    void failureIsShownAndKeepsTheOldFile()
    {
        velmira::test::RecordingMessageBoxes boxes;
        velmira::test::ScriptedSaveFileChooser chooser;
        Shell shell;
        // Overwrites the copied document with a start tag that is never closed, so making the
        // report fails although the chosen path is a good one.
        writeFile(shell.project() + QStringLiteral("/Receive_Frame.xml"), "<EtherNetIP_to_Receive_CAN>");
        const QString old = shell.exe.filePath(QStringLiteral("old.html"));
        writeFile(old, "filed last year");
        chooser.answers = {old};
        shell.clickReport();
        QCOMPARE(boxes.errors.size(), 1);
        // Only the start is compared, because what follows is the parser's own detail.
        QVERIFY2(boxes.errors.front().startsWith(QStringLiteral("Receive_Frame.xml: not a well-formed XML document")),
                 qPrintable(boxes.errors.front()));
        // Comparing the whole content also catches a file that was emptied or partly overwritten
        // before the failure.
        QCOMPARE(readFile(old), QByteArray("filed last year"));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
