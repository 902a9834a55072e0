#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/app/NewProjectDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace velmira;
using namespace velmira::gui;

namespace {

// Compared as whole strings in message order, so a change of wording in the dialog has to be
// repeated here.
const QString Invalid = QStringLiteral("Name project not valid");
const QString Exists = QStringLiteral("Name project not valid because directory already exists");

} // namespace

class TestNewProject : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object; init() empties it instead of making a new one.
    QTemporaryDir m_exe;
    QString m_projects;
    Workspace m_workspace;

    QLineEdit* edit(NewProjectDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    // The search goes by objectName, so the names used in these tests have to equal those the
    // dialog gives its controls.
    QPushButton* button(NewProjectDialog& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

private slots:
    void init()
    {
        QVERIFY(m_exe.isValid());
        // This removes the folder itself along with its contents, which is why the next line has
        // to create it again.
        QDir(m_exe.path()).removeRecursively();
        QDir().mkpath(m_exe.path());
        // A fresh value drops the projectName and projectDir that an earlier successful row left
        // behind.
        m_workspace = Workspace{};
        startWorkspace(m_workspace, m_exe.path().toStdString());
        m_projects = QString::fromStdString(m_workspace.projectsDir);
    }

    void okPress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("projectName"); // empty: nothing created, dialog stays open
        QTest::newRow("success") << "Line1" << QStringList() << QStringList() << "Line1";
        QTest::newRow("exists") << u"Line1"_s << QStringList{u"Line1"_s} << QStringList{Exists} << u""_s;
        QTest::newRow("empty name") << "" << QStringList() << QStringList{Invalid} << "";
        QTest::newRow("blanks around dropped") << " Line1 " << QStringList() << QStringList() << "Line1";
        QTest::newRow("leading backslash") << "\\Line1" << QStringList() << QStringList() << "Line1";
        QTest::newRow("nested, parent exists")
            << u"Plant/Line1"_s << QStringList{u"Plant"_s} << QStringList() << u"Plant/Line1"_s;
        QTest::newRow("nested, parent missing")
            << "Plant/Line1" << QStringList()
            << QStringList{u"Cannot create the project folder \"@/Plant/Line1\": No such file or directory"_s} << u""_s;
        QTest::newRow("climbing out") << "../x" << QStringList() << QStringList{Invalid} << "";
    }
    void okPress()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, messages);
        QFETCH(QString, projectName);
        for (const auto& folder : existing)
            QDir().mkpath(m_projects + QLatin1Char('/') + folder);
        velmira::test::RecordingMessageBoxes boxes;
        NewProjectDialog dialog(m_workspace, nullptr);
        dialog.parentDir = m_projects;
        dialog.show();
        edit(dialog)->setText(typed);
        button(dialog, "bitbtn1")->click();

        messages.replaceInStrings(QStringLiteral("@"), m_projects); // "@" stands for the PROJECTS folder
        QCOMPARE(boxes.messages, messages);
        const bool created = !projectName.isEmpty();
        QCOMPARE(dialog.canClose, created);
        QCOMPARE(dialog.isVisible(), !created);
        QCOMPARE(edit(dialog)->text(), typed);
        QCOMPARE(dialog.createdName, typed);
        QVERIFY(!QFileInfo::exists(m_exe.filePath(QStringLiteral("x"))));
        if (created) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(QString::fromStdString(m_workspace.projectName), projectName);
            QCOMPARE(QString::fromStdString(m_workspace.projectDir), m_projects + QLatin1Char('/') + projectName);
            QVERIFY(QFileInfo(m_projects + QLatin1Char('/') + projectName + QStringLiteral("/bin")).isDir());
        } else {
            QCOMPARE(m_workspace.projectDir, m_workspace.projectsDir);
            button(dialog, "bitbtn2")->click();
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(m_workspace.projectDir, m_workspace.projectsDir);
        }
    }

    // parentDir is left unset and the field empty. Both checks report, destination first, so the
    // first failure does not end the checking.
    void emptyParentGivesBothMessages()
    {
        velmira::test::RecordingMessageBoxes boxes;
        NewProjectDialog dialog(m_workspace, nullptr);
        dialog.show();
        button(dialog, "bitbtn1")->click();
        QCOMPARE(boxes.messages, (QStringList{QStringLiteral("directory destination not valid"), Invalid}));
        QVERIFY(dialog.isVisible());
    }

    // Escape is obeyed or ignored according to a flag that the last button press left in the
    // dialog, which is why one dialog object is shown twice here.
    void closeRequestsFollowTheLastPress()
    {
        NewProjectDialog dialog(m_workspace, nullptr);
        dialog.parentDir = m_projects;
        dialog.show();
        // Before any press of the run a close request is refused.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        button(dialog, "bitbtn2")->click();
        QVERIFY(!dialog.isVisible());

        // After a Cancel the flag stays true: Escape now closes.
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    // The first showing ends with a created project, so the second one proves that both the field
    // and createdName are cleared, not merely unset.
    void eachShowingStartsEmpty()
    {
        velmira::test::RecordingMessageBoxes boxes;
        NewProjectDialog dialog(m_workspace, nullptr);
        dialog.parentDir = m_projects;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New project"));
        edit(dialog)->setText(QStringLiteral("Line1"));
        button(dialog, "bitbtn1")->click();
        QVERIFY(!dialog.isVisible());
        dialog.show();
        QCOMPARE(edit(dialog)->text(), QString());
        QCOMPARE(dialog.createdName, QString());
        QCOMPARE(dialog.size(), QSize(319, 91));
    }
};

QTEST_MAIN(TestNewProject)
#include "tst_newproject.moc"
