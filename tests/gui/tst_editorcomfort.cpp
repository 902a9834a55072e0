// What the editors do beyond their documents: how a typed Cob-ID reads, a
// refusal that takes the user to its cell, Cancel that asks before dropping
// changes, and windows that come back where they were.
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/workspace/IniFile.h"
#include "gui/app/Windows.h"
#include "gui/documents/ByteMapDialogs.h"
#include "gui/documents/CommunicationDialog.h"
#include "gui/documents/FrameTableDialogs.h"
#include "gui/documents/FrameTableView.h"
#include "gui/imagemap/ImageMapWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

using namespace velmira;
using namespace velmira::gui;
using velmira::test::readFile;
using velmira::test::writeFile;

namespace {

// A copy of the example project Line1 in a workspace of its own (so the settings file lies in the temporary folder).
struct Project
{
    // Copies only the *.xml files of the example, so a test can change or overwrite the project
    // without touching the original. The project lies in PROJECTS/Line1 under the temporary
    // folder, and setDocumentPaths() runs last, once the directories are set, because the tests
    // then read paths such as receivedFramesPath from the workspace.
    Project()
    {
        const QDir example(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
        const QString dir = root.filePath(QStringLiteral("PROJECTS/Line1"));
        for (const QString& file : example.entryList({QStringLiteral("*.xml")}, QDir::Files))
            writeFile(dir + QLatin1Char('/') + file, readFile(example.filePath(file)));
        workspace.executableDir = root.path().toStdString();
        workspace.projectsDir = root.filePath(QStringLiteral("PROJECTS")).toStdString();
        workspace.projectDir = dir.toStdString();
        workspace.setDocumentPaths();
    }
    QString settingsFile() const { return root.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")); }
    QString path(const std::string& file) const { return QString::fromStdString(file); }

    // Declared first and so destroyed last: the folder goes only after the workspace and the
    // message boxes. The tests likewise declare their Project before the dialog, which keeps a
    // reference target alive for as long as the dialog lives.
    QTemporaryDir root;
    Workspace workspace;
    // Stands in for the real message boxes and records errors and questions. `answer` is set as a
    // standing reply, `answers` as a list of replies used in order.
    test::RecordingMessageBoxes boxes;
};

// One entry per frame table, so that a test runs the same steps on the receive and the send dialog
// and only the expected texts, paths and sizes differ.
struct FrameSide
{
    QString name;
    // Returns a new dialog without a parent, so the caller owns it; the tests put it into a
    // unique_ptr at once.
    std::function<FrameTableDialog*(Workspace&)> create;
    // A pointer to member rather than a path, since each test makes a new Project:
    // `p.workspace.*side.path` gives the file of that project's temporary folder.
    std::string Workspace::*path;
    QString discard;
    QString section;
    // The size expected when the settings file holds no place for the window.
    QSize size;
};

QList<FrameSide> frameSides()
{
    return {{u"receive"_s, [](Workspace& w) -> FrameTableDialog* { return new ReceivedFramesDialog(w, nullptr); },
             &Workspace::receivedFramesPath, u"Discard your changes to the received frames?"_s, u"ReceivedFrames"_s,
             QSize(775, 293)},
            {u"send"_s, [](Workspace& w) -> FrameTableDialog* { return new SentFramesDialog(w, nullptr); },
             &Workspace::sentFramesPath, u"Discard your changes to the sent frames?"_s, u"SentFrames"_s,
             QSize(775, 295)}};
}

// Looks the grid up by its object name and gives nullptr if no child has it. The callers use the
// result unchecked, so renaming the widget breaks all of these tests.
FrameTableView* gridOf(const FrameTableDialog* dialog)
{
    return dialog->findChild<FrameTableView*>(QStringLiteral("sga"));
}

// Makes the cell current, opens its editor and returns it. The cast gives nullptr when the cell
// has no open editor or one that is not a line edit, so callers check the result before typing.
QLineEdit* openTextEditor(FrameTableView* grid, int row, int column)
{
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    return qobject_cast<QLineEdit*>(grid->indexWidget(cell));
}

// Sends the key straight to the dialog and returns once it is handled. It does not depend on the
// window having the focus, and an open cell editor does not get the key first.
void pressEscape(QWidget* dialog)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
}

} // namespace

// The slots share no state: each one builds its own Project, and those that loop over the two
// sides build a new one for each side, so they can run alone or in another order.
class TestEditorComfort : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the windows are linked for every slot.
    void initTestCase() { gui::linkWindows(); }
    void cobIdReadingFollowsTheEditor();
    void frameRefusalPutsTheEditorInItsCell();
    void collisionFocusesTheByteItNames();
    void frameTablesAskBeforeCancelDropsChanges();
    void byteMapsAskBeforeCancelDropsChanges();
    void communicationAsksBeforeCancelDropsChanges();
    void frameTablesComeBackWhereTheyWere();
    void fixedWindowsAndImageMapsKeepTheirPlaces();
};

// Follows the label through the life of an editor: empty without one, updated with each text
// typed, empty again after the commit and for a column that is not the Cob-ID.
void TestEditorComfort::cobIdReadingFollowsTheEditor()
{
    for (const FrameSide& side : frameSides()) {
        Project p;
        std::unique_ptr<FrameTableDialog> dialog(side.create(p.workspace));
        dialog->show();
        auto* reading = dialog->findChild<QLabel*>(QStringLiteral("cobIdReading"));
        QVERIFY(reading);
        QCOMPARE(reading->text(), QString());

        // Model row 1 is the second row of the grid. The checks below rely on the example project
        // leaving it empty.
        QLineEdit* editor = openTextEditor(gridOf(dialog.get()), 1, 0);
        QVERIFY2(editor, qPrintable(side.name));
        QCOMPARE(reading->text(), QString()); // an empty cell reads as nothing
        // 0x0B5 is 11 * 16 + 5 = 181, and 0x1F0 is 256 + 15 * 16 = 496. Without the 0x prefix, 1F0
        // is not taken as hexadecimal but answered with a hint. It has to stay the last case,
        // because the commit after the loop expects it in the cell.
        const struct
        {
            const char* typed;
            const char* reading;
        } cases[] = {
            {"181", "= 0x0B5, 181 decimal"},
            {"0x1F0", "= 0x1F0, 496 decimal"},
            {"1F0", "not a number: write 0x1F0 for a hexadecimal identifier"},
        };
        for (const auto& c : cases) {
            // Selecting everything lets the new keys replace the old text; otherwise the second
            // case would read 1810x1F0.
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            QCOMPARE(reading->text(), QString::fromLatin1(c.reading));
        }
        // The commit stores 1F0 as typed even though it is not a number. The grid accepts such
        // text, and only OK refuses it, as the next test shows.
        gridOf(dialog.get())->commitOpenEditor();
        QCOMPARE(reading->text(), QString());
        QCOMPARE(dialog->model()->index(1, 0).data().toString(), QStringLiteral("1F0"));

        // Another text column tells nothing; an existing Cob-ID reads as soon as its editor opens.
        QVERIFY(openTextEditor(gridOf(dialog.get()), 0, dialog->model()->columnCount() - 1));
        QCOMPARE(reading->text(), QString());
        gridOf(dialog.get())->discardOpenEditor();
        QVERIFY(openTextEditor(gridOf(dialog.get()), 0, 0));
        QVERIFY2(reading->text().startsWith(QStringLiteral("= 0x")), qPrintable(reading->text()));
        gridOf(dialog.get())->discardOpenEditor();
        // The committed 1F0 is an unsaved change, so closing asks first; the reply is set
        // beforehand.
        p.boxes.answer = true;
        dialog->reject();
    }
}

// Provokes two refusals in a row, first for the Dimension and then for the Cob-ID. After each one
// the dialog must have the faulty cell current with its editor open, and the file must be as it
// was.
void TestEditorComfort::frameRefusalPutsTheEditorInItsCell()
{
    for (const FrameSide& side : frameSides()) {
        Project p;
        std::unique_ptr<FrameTableDialog> dialog(side.create(p.workspace));
        dialog->show();
        QAbstractItemModel* model = dialog->model();
        FrameTableView* grid = gridOf(dialog.get());
        const QByteArray saved = readFile(p.path(p.workspace.*side.path));

        // Row 2: a good frame but for its Dimension.
        for (int column = 0; column < model->columnCount(); ++column)
            model->setData(model->index(1, column), model->index(0, column).data());
        // The copied row gets a Cob-ID of its own, and a Dimension one above the upper limit of 8.
        // Messages count rows from 1, so model row 1 is reported as row 2.
        model->setData(model->index(1, 0), QStringLiteral("0x100"));
        model->setData(model->index(1, 2), QStringLiteral("9"));
        // Puts the current cell elsewhere, so that finding it at (1, 2) afterwards proves that the
        // refusal moved it.
        grid->setCurrentIndex(model->index(0, 0));
        dialog->findChild<QPushButton*>(QStringLiteral("bitbtn1"))->click();
        QCOMPARE(p.boxes.errors, QStringList{QStringLiteral("Error row 2!! CAN Dimension must be between 1 and 8. ")});
        QVERIFY(dialog->isVisible());
        QCOMPARE(grid->currentIndex(), model->index(1, 2));
        QVERIFY(grid->indexWidget(model->index(1, 2)));

        // OK takes the editor's text; a Cob-ID meant as hexadecimal gets the hint after the standard text.
        auto* dimension = qobject_cast<QLineEdit*>(grid->indexWidget(model->index(1, 2)));
        QVERIFY(dimension);
        // Goes into the open editor only, while the model still holds 9. If OK did not commit the
        // editor first, the next message would be about the Dimension again instead of the Cob-ID.
        dimension->setText(QStringLiteral("8"));
        model->setData(model->index(1, 0), QStringLiteral("1F0"));
        // Sets the 11-bit type explicitly, since the message checked below quotes that type's
        // limit of 0x7FF, whatever type the copied row had.
        model->setData(model->index(1, 1), QStringLiteral("2.0A (11 bits)"));
        p.boxes.errors.clear();
        dialog->findChild<QPushButton*>(QStringLiteral("bitbtn1"))->click();
        QCOMPARE(p.boxes.errors, QStringList{QStringLiteral("Error row 2!! CAN Cob-Id must be between 0x000 and "
                                                            "0x7FF. (write 0x1F0 for a hexadecimal identifier)")});
        QCOMPARE(grid->currentIndex(), model->index(1, 0));
        QVERIFY(qobject_cast<QLineEdit*>(grid->indexWidget(model->index(1, 0))));
        QCOMPARE(readFile(p.path(p.workspace.*side.path)), saved);
        grid->discardOpenEditor();
        dialog->reject();
    }
}

void TestEditorComfort::collisionFocusesTheByteItNames()
{
    Project p;
    // A second received frame whose byte 2 takes image byte 0, byte 1 of the first frame's.
    writeFile(p.path(p.workspace.receivedFramesPath),
              "<EtherNetIP_to_Receive_CAN><Receive_Frames>"
              "<row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"1000\" Mnemonic=\"A\"/>"
              "<row Cob_Id=\"0x182\" Type=\"2.0A (11 bits)\" Dimension=\"2\" TimeOut=\"1000\" Mnemonic=\"B\"/>"
              "</Receive_Frames></EtherNetIP_to_Receive_CAN>");
    // The first frame takes image bytes 0 and 1, the second one 2 and 0. Byte 0 is therefore used
    // twice, and the message names the second use: Cob-ID 0x182, byte 2, which is the field Edit2.
    writeFile(p.path(p.workspace.receivedMapPath),
              "<Receive_Frames_Info>"
              "<row B1=\"0\" B2=\"1\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/>"
              "<row B1=\"2\" B2=\"0\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" B7=\"65535\" B8=\"65535\"/>"
              "</Receive_Frames_Info>");
    ReceivedByteMapDialog dialog(p.workspace, nullptr);
    dialog.show();
    dialog.activateWindow();
    // hasFocus() can only be true in an active window, so where the platform activates none the
    // test is skipped rather than failed.
    if (!QTest::qWaitForWindowActive(&dialog))
        QSKIP("the platform gives no window the focus");
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    // The list starts on the first frame, so row 1 after the refusal shows that the dialog itself
    // selected the second.
    QCOMPARE(list->currentRow(), 0);
    dialog.findChild<QPushButton*>(QStringLiteral("bitbtn1"))->click();
    QCOMPARE(p.boxes.errors.size(), 1);
    QVERIFY2(p.boxes.errors[0].startsWith(QStringLiteral("Error!! The Byte 0 is used in COB ID 0x182 in Byte 2")),
             qPrintable(p.boxes.errors[0]));
    QVERIFY(dialog.isVisible());
    QCOMPARE(list->currentRow(), 1);
    // Retries while events are processed, because the focus may arrive only after click() has
    // returned.
    QTRY_VERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->hasFocus());
    dialog.hide();
}

// No question without changes, as before; with changes No keeps editing and
// Yes closes with nothing written, from Cancel, Escape and the close box alike.
void TestEditorComfort::frameTablesAskBeforeCancelDropsChanges()
{
    for (const FrameSide& side : frameSides()) {
        Project p;
        std::unique_ptr<FrameTableDialog> dialog(side.create(p.workspace));
        const QString file = p.path(p.workspace.*side.path);
        const QByteArray saved = readFile(file);
        // bitbtn2 is Cancel and bitbtn1 is OK in both frame tables.
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("bitbtn2"));

        dialog->show();
        cancel->click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(p.boxes.questions.isEmpty());

        // Changed and changed back by undo: nothing to lose.
        dialog->show();
        dialog->model()->setData(dialog->model()->index(0, 0), QStringLiteral("0x100"));
        dialog->model()->undoStack()->undo();
        cancel->click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(p.boxes.questions.isEmpty());

        // The lambdas have different types, so std::function gives them a common one for the
        // array. They capture by reference and are valid only within this pass of the loop.
        const std::function<void()> ways[] = {[&] { cancel->click(); }, [&] { pressEscape(dialog.get()); },
                                              [&] { dialog->close(); }};
        for (const auto& closeIt : ways) {
            // Showing the dialog again starts from the saved file, so the change dropped by the
            // previous way is gone and the same edit counts as a new one.
            dialog->show();
            dialog->model()->setData(dialog->model()->index(0, 0), QStringLiteral("0x100"));
            p.boxes.questions.clear();
            // The first attempt is answered No and the second Yes. The questions are cleared only
            // before the first, which is why the count is 2 after the second.
            p.boxes.answers = {false};
            closeIt();
            QCOMPARE(p.boxes.questions, QStringList{side.discard});
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->model()->index(0, 0).data().toString(), QStringLiteral("0x100"));
            p.boxes.answers = {true};
            closeIt();
            QCOMPARE(p.boxes.questions.size(), 2);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(readFile(file), saved);
        }

        // Text typed in an open editor counts as a change.
        dialog->show();
        p.boxes.questions.clear();
        p.boxes.answers = {false};
        QLineEdit* editor = openTextEditor(gridOf(dialog.get()), 0, 0);
        QVERIFY(editor);
        // Not committed, so the model is still unchanged; the question has to take the open editor
        // into account. After No, the editor must still be open with its text.
        editor->setText(QStringLiteral("0x7"));
        cancel->click();
        QCOMPARE(p.boxes.questions, QStringList{side.discard});
        QCOMPARE(editor->text(), QStringLiteral("0x7"));
        p.boxes.answers = {true};
        cancel->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(readFile(file), saved);
    }
}

// The same rules for the two byte maps: no question without a change, No keeps the typed value,
// and Yes closes without writing the map file.
void TestEditorComfort::byteMapsAskBeforeCancelDropsChanges()
{
    const struct
    {
        const char* name;
        std::function<ByteMapDialog*(Workspace&)> create;
        const char* question;
    } sides[] = {
        {"receive", [](Workspace& w) -> ByteMapDialog* { return new ReceivedByteMapDialog(w, nullptr); },
         "Discard your changes to the received byte map?"},
        {"send", [](Workspace& w) -> ByteMapDialog* { return new SentByteMapDialog(w, nullptr); },
         "Discard your changes to the sent byte map?"},
    };
    for (const auto& side : sides) {
        Project p;
        std::unique_ptr<ByteMapDialog> dialog(side.create(p.workspace));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("bitbtn2"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        dialog->show();
        cancel->click();
        QVERIFY2(!dialog->isVisible(), side.name);
        QVERIFY(p.boxes.questions.isEmpty());

        // The first letter of the name picks the file: 'r' for the received map, otherwise the
        // sent one.
        const QByteArray before =
            readFile(p.path(*side.name == 'r' ? p.workspace.receivedMapPath : p.workspace.sentMapPath));
        dialog->show();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7")); // committed on leaving (received) or at once (sent)
        p.boxes.answers = {false};
        // Sent to the dialog while the cursor is still in the field, so for the received map the 7
        // has not been committed yet and must count as a change all the same.
        pressEscape(dialog.get());
        QCOMPARE(p.boxes.questions, QStringList{QString::fromLatin1(side.question)});
        QVERIFY(dialog->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("7"));
        p.boxes.answers = {true};
        cancel->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(readFile(p.path(*side.name == 'r' ? p.workspace.receivedMapPath : p.workspace.sentMapPath)), before);
        // Dropping changes must not check them: neither way of closing may report an error.
        QVERIFY(p.boxes.errors.isEmpty());
    }
}

void TestEditorComfort::communicationAsksBeforeCancelDropsChanges()
{
    Project p;
    CommunicationDialog dialog(p.workspace, nullptr);
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    dialog.show();
    cancel->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(p.boxes.questions.isEmpty());

    const QByteArray saved = readFile(p.path(p.workspace.communicationPath));
    // Tries a text field and a choice list, since each has to be noticed as a change. The explicit
    // std::function gives the braced list a single element type.
    for (const std::function<void()>& change :
         {std::function<void()>(
              [&] { dialog.findChild<QLineEdit*>(QStringLiteral("E_IP4"))->setText(QStringLiteral("77")); }),
          std::function<void()>([&] {
              auto* baud = dialog.findChild<QComboBox*>(QStringLiteral("CB_CAN_Baud"));
              // Steps to the next entry and wraps at the end: with three entries, index 2 goes to
              // 0. The list needs at least two entries for this to be a change.
              baud->setCurrentIndex((baud->currentIndex() + 1) % baud->count());
          })}) {
        dialog.show();
        change();
        p.boxes.questions.clear();
        // Used in order: No for the Cancel button, then Yes for Escape.
        p.boxes.answers = {false, true};
        cancel->click();
        QCOMPARE(p.boxes.questions, QStringList{QStringLiteral("Discard your changes to the communication settings?")});
        QVERIFY(dialog.isVisible());
        pressEscape(&dialog);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(readFile(p.path(p.workspace.communicationPath)), saved);
    }
}

// Uses three dialogs in turn on one settings file: the first stores its place, the second must
// come back there, and the third gets a place written by hand that does not fit the screen.
void TestEditorComfort::frameTablesComeBackWhereTheyWere()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const FrameSide& side : frameSides()) {
        Project p;
        // A section that has nothing to do with windows; saving the place must keep it unchanged
        // and add its own section after it.
        writeFile(p.settingsFile(), "[lastproj]\nprojectname=/Line1\n");
        {
            std::unique_ptr<FrameTableDialog> dialog(side.create(p.workspace));
            dialog->show();
            // Nothing stored: ten rows, as always.
            QCOMPARE(dialog->size(), side.size);
            dialog->resize(700, 400);
            dialog->move(screen.left() + 30, screen.top() + 40);
            dialog->hide();
        }
        // Read after the block, when the dialog has been hidden and destroyed, so the place must
        // be in the file by then.
        const QByteArray stored = readFile(p.settingsFile());
        QVERIFY2(stored.startsWith("[lastproj]\nprojectname=/Line1\n\n[Window " + side.section.toLatin1() +
                                   "]\nLeft=" + QByteArray::number(screen.left() + 30)),
                 stored.constData());
        QVERIFY2(stored.contains("Width=700\nHeight=400\n"), stored.constData());

        std::unique_ptr<FrameTableDialog> again(side.create(p.workspace));
        again->show();
        QCOMPARE(again->size(), QSize(700, 400));
        QCOMPARE(again->pos(), QPoint(screen.left() + 30, screen.top() + 40));
        again->hide();

        // A place beyond the screen, and larger than it, comes back onto it.
        writeFile(p.settingsFile(),
                  "[Window " + side.section.toLatin1() + "]\nLeft=" + QByteArray::number(screen.right() + 5000) +
                      "\nTop=-3000\nWidth=" + QByteArray::number(screen.width() + 500) + "\nHeight=300\n");
        std::unique_ptr<FrameTableDialog> moved(side.create(p.workspace));
        moved->show();
        // On a screen of 1920 pixels starting at 0, Left is 1919 + 5000 = 6919 and Width 2420. The
        // width is cut to 1920, which leaves 0 as the only Left that fits, and Top rises from
        // -3000 to the upper edge.
        QCOMPARE(moved->geometry().width(), screen.width());
        QCOMPARE(moved->pos(), QPoint(screen.left(), screen.top()));
        moved->hide();
    }
}

void TestEditorComfort::fixedWindowsAndImageMapsKeepTheirPlaces()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Project p;
    // The sizes of 10 by 10 belong to the windows of fixed size and must be ignored; only the
    // image map takes its size from the file.
    writeFile(p.settingsFile(), "[Window SentByteMap]\nLeft=12\nTop=14\nWidth=10\nHeight=10\n"
                                "[Window SentImageMap]\nLeft=20\nTop=22\nWidth=760\nHeight=340\n"
                                "[Window Communication]\nLeft=16\nTop=18\nWidth=10\nHeight=10\n");
    {
        SentByteMapDialog map(p.workspace, nullptr);
        map.show();
        // A window of fixed size takes the position only.
        QCOMPARE(map.size(), QSize(653, 448));
        // The usable area may start further in than the stored place: with a bar of 30 pixels at
        // the top, a Top of 14 becomes 30.
        QCOMPARE(map.pos(), QPoint(std::max(12, screen.left()), std::max(14, screen.top())));
        auto* image = qobject_cast<ImageMapWindow*>(map.imageMapWindow());
        map.showImageMap();
        // The stored width is limited to the screen, so 760 becomes 640 on a screen that wide.
        QCOMPARE(image->size(), QSize(std::min(760, screen.width()), 340));
        QCOMPARE(image->pos(), QPoint(std::max(20, screen.left()), std::max(22, screen.top())));
        image->move(screen.left() + 50, screen.top() + 60);
        map.hide(); // hides its image map too
    }
    {
        CommunicationDialog communication(p.workspace, nullptr);
        communication.show();
        QCOMPARE(communication.pos(), QPoint(std::max(16, screen.left()), std::max(18, screen.top())));
        communication.hide();
    }
    // Parsed after both blocks, so that every window has been hidden and has stored its place.
    const IniFile settings = IniFile::parse(readFile(p.settingsFile()).toStdString());
    auto stored = [&settings](const char* section, const char* key) {
        // The "-" stands for a missing key, so a value that was not written shows up as such in
        // the failed comparison.
        return QString::fromStdString(settings.value(section, key, "-"));
    };
    QCOMPARE(stored("Window SentImageMap", "Left"), QString::number(screen.left() + 50));
    QCOMPARE(stored("Window SentImageMap", "Top"), QString::number(screen.top() + 60));
    // Hiding stores the actual size for a fixed window too, so the 10 from the file has been
    // replaced by 653.
    QCOMPARE(stored("Window SentByteMap", "Width"), QStringLiteral("653"));
}

QTEST_MAIN(TestEditorComfort)
#include "tst_editorcomfort.moc"
