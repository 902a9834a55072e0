// The two frame-table dialogs, driven through their widgets. Every test runs
// on both dialogs.
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "gui/documents/FrameImportDialog.h"
#include "gui/documents/FrameTableDialogs.h"
#include "gui/documents/FrameTableView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The case tables below store their texts as const char*, so this turns them into QString before
// they are typed into cells or compared with what a dialog shows.
QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

using namespace velmira;
using namespace velmira::gui;
using velmira::test::readFile;
using velmira::test::writeFile;

namespace {

// Everything that differs between the two dialogs sits here, so that one test body can run on
// both. Column numbers follow the order of attributes: index 0 is the Cob-ID, 1 the type and 2 the
// dimension in both dialogs, while later columns differ and must be reached through timeColumn or
// attributes.size() - 1.
struct DialogCase
{
    // Tests print this in failure texts and also branch on it: a comparison with "send" picks out
    // what the sent table has and the received one lacks, such as the send type in column 3.
    QString name;
    // Returns a dialog created with no parent, so the caller owns it; Fixture puts it in a
    // unique_ptr.
    std::function<FrameTableDialog*(Workspace&)> create;
    // A pointer to member rather than a path, because the path is not known until a Fixture has
    // given its own Workspace a temporary folder.
    std::string Workspace::*path;
    QString caption;
    QSize size;
    QByteArray root;
    QByteArray list;
    int timeColumn;               // model column of the period / time-out
    QList<QByteArray> attributes; // in stored order
    QList<int> widths;
    QList<QColor> colours;
    std::string Workspace::*mapPath;
    QByteArray mapRoot;
};

// The sent table comes first, and tests that run on one dialog rely on that by taking the first
// entry. The list is built anew on each call, so whoever keeps a reference to an entry must keep
// the list alive as well.
QList<DialogCase> dialogCases()
{
    const QColor frame(224, 250, 254), timing(202, 255, 202), label(255, 255, 168);
    return {
        {u"send"_s,
         [](Workspace& w) -> FrameTableDialog* { return new SentFramesDialog(w, nullptr); },
         &Workspace::sentFramesPath,
         u"Send Frame"_s,
         {775, 295},
         "EtherNetIP_to_Send_CAN",
         "Send_Frames",
         4,
         {"Cob_Id", "Type", "Dimension", "Send_Type", "Timer_Send", "Mnemonic"},
         {110, 85, 71, 106, 85, 210},
         {frame, frame, frame, timing, timing, label},
         &Workspace::sentMapPath,
         "Send_Frames_Info"},
        {u"receive"_s,
         [](Workspace& w) -> FrameTableDialog* { return new ReceivedFramesDialog(w, nullptr); },
         &Workspace::receivedFramesPath,
         u"Receive Frames"_s,
         {775, 293},
         "EtherNetIP_to_Receive_CAN",
         "Receive_Frames",
         3,
         {"Cob_Id", "Type", "Dimension", "TimeOut", "Mnemonic"},
         {110, 85, 75, 85, 310},
         {frame, frame, frame, timing, label},
         &Workspace::receivedMapPath,
         "Receive_Frames_Info"},
    };
}

// One dialog over a fresh project folder, with the message boxes recorded.
class Fixture
{
public:
    // Creates the dialog without showing it. Tests write their documents after this and before
    // show(), because showing is what loads them from disk. A document that does not exist by then
    // counts as an empty table and raises no error box.
    explicit Fixture(const DialogCase& c) : side(c)
    {
        // The project folder has to be set before the document paths, which path() and mapPath()
        // later read from the workspace.
        workspace.projectDir = folder.path().toStdString();
        workspace.setDocumentPaths();
        dialog.reset(c.create(workspace));
        // The tester watches the model from here on and reports a broken model rule, such as wrong
        // row signals, as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(dialog->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    QString path() const { return QString::fromStdString(workspace.*(side.path)); }
    QString mapPath() const { return QString::fromStdString(workspace.*(side.mapPath)); }

    // Valid frames with these Cob-IDs, frame k mapped to image bytes 2k and 2k + 1.
    void writeFramesAndMap(const QStringList& cobIds) const
    {
        QByteArray records;
        QByteArray rows;
        // Frame k = 1 gives a map row with B1="2" and B2="3", which savedMap() reads back as
        // "2,3". Since the bytes differ for each frame, a map row that ends up beside the wrong
        // frame shows at once. Two mapped bytes also agree with the dimension of 2.
        for (qsizetype k = 0; k < cobIds.size(); ++k) {
            records += "<row";
            for (const QByteArray& attribute : side.attributes) {
                QByteArray text;
                if (attribute == "Cob_Id")
                    text = cobIds[k].toUtf8();
                else if (attribute == "Type")
                    text = "2.0A (11 bits)";
                else if (attribute == "Dimension")
                    text = "2";
                else if (attribute == "Timer_Send" || attribute == "TimeOut")
                    text = "100";
                // Attributes without a branch above, the send type and the mnemonic, are written
                // with empty text instead of being left out, because a record that lacks an
                // attribute can make the whole document unreadable.
                records += " " + attribute + "=\"" + text + "\"";
            }
            records += "/>";
            rows += "<row B1=\"" + QByteArray::number(2 * k) + "\" B2=\"" + QByteArray::number(2 * k + 1) + "\"";
            for (int n = 3; n <= 8; ++n)
                rows += " B" + QByteArray::number(n) + "=\"65535\"";
            rows += "/>";
        }
        writeFile(path(), document(records));
        writeFile(mapPath(), "<" + side.mapRoot + ">" + rows + "</" + side.mapRoot + ">");
    }
    // The Cob-IDs of the frame document on disk.
    QStringList savedFrames() const { return attributeValues(readFile(path()), u"Cob_Id=\"([^\"]*)\""_s); }
    // The map rows on disk as "B1,B2", or "none" when all eight bytes are none.
    QStringList savedMap() const
    {
        QStringList rows;
        // The pattern stops at the first slash, so it accepts both "/>" and " />" as the end of a
        // row. That works because the map values are plain numbers and hold no slash.
        const QRegularExpression row(u"<row ([^/]*)/>"_s);
        for (const auto& match : row.globalMatch(QString::fromUtf8(readFile(mapPath())))) {
            const QStringList values = attributeValues(match.captured(1).toUtf8(), u"B\\d=\"([^\"]*)\""_s);
            // Only the first two bytes are shown, as the fixture maps no more than two. The "none"
            // form needs exactly eight values of 65535, so a row with a missing attribute does not
            // pass for an unmapped one.
            rows << (values == QStringList(8, u"65535"_s) ? u"none"_s : values.mid(0, 2).join(u','));
        }
        return rows;
    }
    // Collects the first capture group of each match, in document order; a pattern without a group
    // would yield empty texts.
    static QStringList attributeValues(const QByteArray& bytes, const QString& pattern)
    {
        QStringList values;
        for (const auto& match : QRegularExpression(pattern).globalMatch(QString::fromUtf8(bytes)))
            values << match.captured(1);
        return values;
    }
    // Selects whole rows, first and last included and counted from 0, and leaves the current cell
    // in the first of them.
    void selectRows(int first, int last) const
    {
        const int lastColumn = model()->columnCount() - 1;
        // Moving the current cell changes the selection too, so it comes first and the row range
        // is selected over it. In the other order the range would shrink to one cell.
        grid()->setCurrentIndex(model()->index(first, 0));
        grid()->selectionModel()->select(QItemSelection(model()->index(first, 0), model()->index(last, lastColumn)),
                                         QItemSelectionModel::ClearAndSelect);
    }
    // Blank rows come back as empty strings, so gaps and their positions can be compared along
    // with the frames.
    QStringList cobIds(int rows) const
    {
        QStringList ids;
        for (int row = 0; row < rows; ++row)
            ids << cell(row, 0);
        return ids;
    }
    FrameTableView* grid() const { return dialog->findChild<FrameTableView*>(u"sga"_s); }
    QAbstractItemModel* model() const { return grid()->model(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // Writes through the model as an edit does, so the change can be undone. The model refuses
    // some texts, for example one that is not an entry of a drop-down column; the check then fails
    // the test and leaves this helper, not the calling test function.
    void set(int row, int column, const QString& text) const
    {
        QVERIFY2(model()->setData(model()->index(row, column), text), qPrintable(side.name));
    }
    // Fills just the four cells that OK checks. The send type and the mnemonic keep what they
    // held, which some tests use to see old texts survive.
    void setValid(int row, const QString& cobId = u"0x100"_s) const
    {
        set(row, 0, cobId);
        set(row, 1, u"2.0A (11 bits)"_s);
        set(row, 2, u"8"_s);
        set(row, side.timeColumn, u"100"_s);
    }
    // click() triggers the button without moving the focus, so a cell editor that is open stays
    // open until the dialog itself deals with it.
    void clickOk() const { dialog->findChild<QPushButton*>(u"bitbtn1"_s)->click(); }
    void clickCancel() const { dialog->findChild<QPushButton*>(u"bitbtn2"_s)->click(); }
    // Hides the dialog without a result and shows it again, which reads the documents from disk
    // once more. Cells seen afterwards therefore come from the file and not from the earlier
    // showing.
    void reopen() const
    {
        dialog->hide();
        dialog->show();
    }

    // Gives each attribute a text naming its place, so record(1) holds Type="r1c1". Such texts
    // load although OK would refuse them as a type or an identifier. The extra text goes in
    // unchanged before the closing "/>" and must bring its own leading space.
    QByteArray record(int k, const QByteArray& extra = {}) const
    {
        QByteArray xml = "<row";
        for (qsizetype c = 0; c < side.attributes.size(); ++c)
            xml += " " + side.attributes[c] + "=\"r" + QByteArray::number(k) + "c" + QByteArray::number(c) + "\"";
        return xml + extra + "/>";
    }
    // Wraps the records in the root and list elements of this dialog. With empty records the list
    // element is still there, unlike in a document that lacks the list.
    QByteArray document(const QByteArray& records) const
    {
        return "<" + side.root + "><" + side.list + ">" + records + "</" + side.list + "></" + side.root + ">";
    }

    // A reference, not a copy: the case must outlive the fixture. In the loops over dialogCases()
    // the range-for keeps the list alive for the whole loop.
    const DialogCase& side;
    // Members are destroyed in reverse order, and that order matters here: the tester goes before
    // the model it watches, the dialog before the workspace it refers to, and the folder with its
    // files last.
    QTemporaryDir folder;
    Workspace workspace;
    // Stands in place before the constructor creates the dialog. Tests read errors, questions and
    // messages as separate lists, and set answer in advance for the question that a click on OK
    // may raise.
    test::RecordingMessageBoxes boxes;
    std::unique_ptr<FrameTableDialog> dialog;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. Each builds its own Fixture, so
// documents, dialogs and undo history are not carried over; the clipboard belongs to the
// application and is, so a test that pastes fills it first.
class TestFrameTables : public QObject
{
    Q_OBJECT

private slots:
    void looksAsDescribed();
    void emptyTableWritesEmptyList();
    void rowsBelowGapAreAskedAbout();
    void rowCommandKeysKeepFramesAndMapsTogether();
    void cancelAfterRowCommandsWritesNeither();
    void undoAndRedoEveryEdit();
    void deletedFrameTakesItsMapAlong();
    void rowCommandsInMenuAndBar();
    void scrollBarsPaintAsTheStyleDoes();
    void insertIntoFullTableIsRefused();
    void unreadableMapRefusesOk();
    void appendedFramesAreOneStep();
    void lastOf500RowsInvalidWritesNothing();
    void checksShowTheirMessageAndKeepTheDialogOpen();
    void savesTextsAsTyped();
    void extraAttributeIsNotWrittenBack();
    void keepsFirst500Of501Records();
    void unreadableDocumentIsReportedAndNeverOverwritten();
    void failedSaveKeepsDialogOpen();
    void cancelAndCloseBoxWriteNothing();
    void okTakesAndCancelDropsAnOpenEditor();
    void copyPasteRoundTripAndDelete();
    void copyQuotesCellsWithTabsAndLineBreaks();
    void pasteOfBadDropDownEntryIsRefusedOnce();
    void dropDownCellsOfferOnlyTheirEntries();
    void enterMovesDown();
    void importListsFramesAndEntersTheTickedAsOneStep();
    void importBeyond500RowsOrOfABadFileChangesNothing();
};

void TestFrameTables::looksAsDescribed()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        const char* name = qPrintable(c.name);
        QCOMPARE(f.dialog->windowTitle(), c.caption);
        QCOMPARE(f.dialog->size(), c.size);
        QVERIFY2(f.grid(), name);
        // The row count is fixed at 500 even with no document on disk; blank rows are real rows of
        // the model. Row headers count from 1, so index 499 reads "500".
        QCOMPARE(f.model()->rowCount(), 500);
        QCOMPARE(f.model()->columnCount(), c.attributes.size());
        QCOMPARE(f.model()->headerData(0, Qt::Vertical).toString(), u"1"_s);
        QCOMPARE(f.model()->headerData(499, Qt::Vertical).toString(), u"500"_s);
        QCOMPARE(f.model()->headerData(c.timeColumn, Qt::Horizontal).toString(),
                 c.name == u"send"_s ? u"Timer Send"_s : u"TimeOut"_s);
        QCOMPARE(f.grid()->verticalHeader()->width(), 64);
        QCOMPARE(f.grid()->verticalHeader()->sectionSize(0), 21);
        for (int column = 0; column < c.widths.size(); ++column) {
            QCOMPARE(f.grid()->horizontalHeader()->sectionSize(column), c.widths[column]);
            // Row index 3 is blank here, which shows that the colour belongs to the column and
            // does not depend on a frame being present.
            QCOMPARE(f.model()->index(3, column).data(Qt::BackgroundRole).value<QColor>(), c.colours[column]);
        }
        auto* bar = f.dialog->findChild<QWidget*>(u"bottomBar"_s);
        QVERIFY2(bar, name);
        QCOMPARE(bar->height(), 41);
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(248, 247, 237));
    }
}

void TestFrameTables::emptyTableWritesEmptyList()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        // An untouched table may be saved: OK raises no error and still writes a document, holding
        // the root and an empty list element. Not writing would leave a project without a file
        // that can be read back.
        f.clickOk();
        QVERIFY2(!f.dialog->isVisible(), qPrintable(c.name));
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        const QByteArray bytes = readFile(f.path());
        // The space before the slash is how the writer closes an empty element, so this compares
        // the saved bytes and not just the XML meaning.
        QVERIFY2(bytes.contains("<" + c.root + ">") && bytes.contains("<" + c.list + " />"), bytes.constData());
        QVERIFY2(!bytes.contains("<row"), bytes.constData());
        QVERIFY(f.boxes.errors.isEmpty());
    }
}

// Frames below an empty Cob-ID are never dropped without a question: No goes
// back to editing with nothing written, Yes closes the gap and saves.
void TestFrameTables::rowsBelowGapAreAskedAbout()
{
    for (const DialogCase& c : dialogCases()) {
        // Both answers start from the same table: frames in rows 1, 2, 4 and 5, with row 3 holding
        // a type but no Cob-ID. Having a Cob-ID is what makes a row a frame.
        for (bool yes : {false, true}) {
            Fixture f(c);
            const QString what = c.name + (yes ? u": Yes"_s : u": No"_s);
            f.dialog->show();
            f.setValid(0, u"0x101"_s);
            f.setValid(1, u"0x102"_s);
            f.set(2, 1, u"2.0B (29 bits)"_s); // row 3: everything but the Cob-ID
            f.setValid(3, u"0x104"_s);
            f.setValid(4, u"0x105"_s);
            f.set(6, c.attributes.size() - 1, u"a label only"_s); // no Cob-ID: not a frame, no question about it
            // The answer has to be set before the click, because the question is asked and
            // answered while clickOk() is still running.
            f.boxes.answer = yes;
            f.clickOk();
            // The question counts rows from 1, so indexes 3 and 4 appear as "Rows 4 to 5". The
            // label in row 7 does not stretch the range.
            QVERIFY2(f.boxes.questions ==
                         QStringList{u"Rows 4 to 5 lie below the empty row 3 and would not be saved. Close the gap?"_s},
                     qPrintable(what + u": "_s + f.boxes.questions.join(u'|')));
            QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
            if (!yes) {
                QVERIFY2(f.dialog->isVisible(), qPrintable(what));
                QVERIFY2(!QFile::exists(f.path()) && !QFile::exists(f.mapPath()), qPrintable(what));
                QVERIFY2(f.cobIds(5) == QStringList({u"0x101"_s, u"0x102"_s, u""_s, u"0x104"_s, u"0x105"_s}),
                         qPrintable(what));
                // After No even the incomplete row keeps its type, so the user can add the missing
                // Cob-ID instead of starting the row again.
                QCOMPARE(f.cell(2, 1), u"2.0B (29 bits)"_s);
                continue;
            }
            QVERIFY2(!f.dialog->isVisible(), qPrintable(what));
            QCOMPARE(f.savedFrames(), QStringList({u"0x101"_s, u"0x102"_s, u"0x104"_s, u"0x105"_s}));
            // There was no map document before, so each of the four saved frames gets a map row of
            // none. The count has to match the frames, since the two documents belong together row
            // by row.
            QCOMPARE(f.savedMap(), QStringList(4, u"none"_s));
        }
    }
}

void TestFrameTables::lastOf500RowsInvalidWritesNothing()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        // The rows are pasted as tab-separated text, which is also how the grid copies.
        // Identifiers 0 to 499 are fine for 29 bits, and a dimension of 9 in the last row is the
        // one wrong value.
        QString lines;
        for (int row = 0; row < 500; ++row) {
            QStringList cells(c.attributes.size(), QString());
            cells[0] = QString::number(row);
            cells[1] = u"2.0B (29 bits)"_s;
            cells[2] = row == 499 ? u"9"_s : u"1"_s;
            cells[c.timeColumn] = u"0"_s;
            lines += cells.join(u'\t') + u'\n';
        }
        QGuiApplication::clipboard()->setText(lines);
        f.grid()->setCurrentIndex(f.model()->index(0, 0));
        f.grid()->pasteClipboard();
        // Makes sure the paste reached row 500; otherwise a table cut short would be valid and the
        // test would prove nothing about the last row.
        QCOMPARE(f.cell(499, 2), u"9"_s);

        f.clickOk();
        QCOMPARE(f.boxes.errors, QStringList{u"Error row 500!! CAN Dimension must be between 1 and 8. "_s});
        QVERIFY2(f.dialog->isVisible(), qPrintable(c.name));
        // No file at all may exist, although 499 valid rows come before the wrong one: the whole
        // table has to pass its checks before writing starts.
        QVERIFY2(!QFile::exists(f.path()), qPrintable(c.name));
        QCOMPARE(f.cell(499, 2), u"9"_s);
    }
}

void TestFrameTables::checksShowTheirMessageAndKeepTheDialogOpen()
{
    // The bounds are tried on both sides. 0x7FF is 2047, the largest 11-bit number, and 0x1FFFFFFF
    // is the largest 29-bit one; one more fails in each case. "empty type beats id" has two wrong
    // cells and expects the type's message, because the identifier's range depends on the type.
    // "7FF" is refused with a hint instead of being taken as hexadecimal.
    const struct
    {
        const char* name;
        const char* cobId;
        const char* type;
        const char* dimension;
        const char* time;
        const char* message; // empty: passes
    } cases[] = {
        {"2.0A bound", "0x7FF", "2.0A (11 bits)", "1", "0", ""},
        {"2.0A over", "0x800", "2.0A (11 bits)", "1", "0",
         "Error row 1!! CAN Cob-Id must be between 0x000 and 0x7FF. "},
        {"2.0B bound", "0x1FFFFFFF", "2.0B (29 bits)", "8", "10000000", ""},
        {"2.0B over", "0x20000000", "2.0B (29 bits)", "8", "0",
         "Error row 1!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF. "},
        {"no prefix", "7FF", "2.0A (11 bits)", "1", "0",
         "Error row 1!! CAN Cob-Id must be between 0x000 and 0x7FF. (write 0x7FF for a hexadecimal identifier)"},
        {"minus one", "-1", "2.0B (29 bits)", "1", "0",
         "Error row 1!! CAN Cob-Id must be between 0x000 and 0x1FFFFFFF. "},
        {"empty type beats id", "0x20000000", "", "1", "0",
         "Error row 1!! Cob-Id Type must be 2.0A (11 bits) or 2.0B (29 bits). "},
        {"dimension 0", "1", "2.0A (11 bits)", "0", "0", "Error row 1!! CAN Dimension must be between 1 and 8. "},
        {"empty time", "1", "2.0A (11 bits)", "1", "", "Error row 1!! TimeOut must be between 0 and 10000000 ms. "},
    };
    for (const DialogCase& c : dialogCases()) {
        for (const auto& k : cases) {
            Fixture f(c);
            f.dialog->show();
            f.set(0, 0, utf8(k.cobId));
            f.set(0, 1, utf8(k.type));
            f.set(0, 2, utf8(k.dimension));
            f.set(0, c.timeColumn, utf8(k.time));
            // Only the sent table has a send type. In the received table column 3 is the time-out,
            // so writing this text there would replace the time under test.
            if (c.name == u"send"_s)
                f.set(0, 3, u"On Data Change"_s); // the time is checked whatever the send type
            f.clickOk();
            const QString what = c.name + u": "_s + utf8(k.name);
            if (*k.message == '\0') {
                QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(what + u": "_s + f.boxes.errors.join(u'|')));
                QVERIFY2(!f.dialog->isVisible(), qPrintable(what));
            } else {
                // Exactly one error box is expected, with its full text, so a table with a wrong
                // cell does not lead to a chain of boxes.
                QVERIFY2(f.boxes.errors == QStringList{utf8(k.message)},
                         qPrintable(what + u": "_s + f.boxes.errors.join(u'|')));
                QVERIFY2(f.dialog->isVisible(), qPrintable(what));
                // The refused text stays in its cell, so the user can correct it.
                QVERIFY2(f.cell(0, 0) == utf8(k.cobId), qPrintable(what));
            }
        }
    }
}

void TestFrameTables::savesTextsAsTyped()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        // 2047 and $7FF stand for the same identifier. Both must reach the file in the spelling
        // the user chose, not turned into one common form.
        f.setValid(0, u"2047"_s);
        f.setValid(1, u"$7FF"_s);
        f.set(1, 1, u"2.0A (11 bits)"_s);
        // The outer spaces and the characters & < > test the way into XML and back: they must be
        // escaped when written, and nothing may be trimmed.
        f.set(1, c.attributes.size() - 1, u" Speed & <rpm> "_s);
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        const QByteArray bytes = readFile(f.path());
        QVERIFY2(bytes.contains("Cob_Id=\"2047\"") && bytes.contains("Cob_Id=\"$7FF\""), bytes.constData());

        // Reading the file again is what proves the round trip; the cells of the first showing
        // would still hold the typed text whatever had been written.
        f.reopen();
        QCOMPARE(f.cell(1, 0), u"$7FF"_s);
        QCOMPARE(f.cell(1, c.attributes.size() - 1), u" Speed & <rpm> "_s);
    }
}

void TestFrameTables::extraAttributeIsNotWrittenBack()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        writeFile(f.path(), f.document(f.record(0, " Extra=\"keep?\"")));
        f.dialog->show();
        QCOMPARE(f.cell(0, 0), u"r0c0"_s);
        // The placeholder texts would not pass the checks of OK, so the checked cells are made
        // valid. The mnemonic keeps its loaded text, r0c5 in the sent table and r0c4 in the
        // received one, and must come back out unchanged.
        f.setValid(0);
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        const QByteArray bytes = readFile(f.path());
        // Saving writes the document anew from the grid's columns, so an attribute that has no
        // column is gone after OK.
        QVERIFY2(!bytes.contains("Extra"), bytes.constData());
        QVERIFY2(bytes.contains(c.attributes.last() + "=\"r0c" + QByteArray::number(c.attributes.size() - 1)),
                 bytes.constData());
    }
}

void TestFrameTables::keepsFirst500Of501Records()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        QByteArray records;
        for (int k = 0; k < 501; ++k)
            records += f.record(k);
        writeFile(f.path(), f.document(records));
        f.dialog->show();
        // Row 500 holds record 499 counted from 0, so the record left out is the last one of the
        // file and not the first.
        QCOMPARE(f.cell(499, 0), u"r499c0"_s);
        // Make every row valid so OK writes; only the first 500 exist in the grid.
        QString lines;
        // Each line fills the first three columns. The time is set separately below, because it
        // sits in column 4 of the sent table and column 3 of the received one.
        for (int row = 0; row < 500; ++row)
            lines += u"%1\t2.0A (11 bits)\t1\n"_s.arg(row);
        QGuiApplication::clipboard()->setText(lines);
        f.grid()->setCurrentIndex(f.model()->index(0, 0));
        f.grid()->pasteClipboard();
        for (int row = 0; row < 500; ++row)
            f.set(row, c.timeColumn, u"0"_s);
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        // The saved document holds 500 records although 501 were loaded: pressing OK drops the one
        // that had no row.
        QCOMPARE(readFile(f.path()).count("<row"), 500);
    }
}

void TestFrameTables::unreadableDocumentIsReportedAndNeverOverwritten()
{
    for (const DialogCase& c : dialogCases()) {
        // Serves only to build texts with record() and document(); its dialog is not shown and its
        // folder stays without documents.
        Fixture probe(c);
        // Takes the type out of the second record while the first stays complete, so the expected
        // message can name row 2.
        const QByteArray withoutType = probe.record(1).replace(" Type=\"r1c1\"", "");
        struct Case
        {
            const char* name;
            QByteArray bytes;
            QString message;
        };
        // The three cases fail at different stages: the XML itself, the structure around the list,
        // and a single record. The rule is the same for each: one bad record makes the whole
        // document unreadable, and the good record before it is not shown either.
        std::vector<Case> cases = {
            {"malformed", "<" + c.root + "><" + c.list + ">", u"not a well-formed XML document"_s},
            {"no list", "<" + c.root + "/>", u"the element "_s + QString::fromUtf8(c.list) + u" is missing"_s},
            {"record without Type", probe.document(probe.record(0) + withoutType),
             u"row 2: the attribute Type is missing"_s},
        };
        for (const test::BrokenDocument& broken :
             test::notWellFormedDocuments("<" + c.root + "><" + c.list + ">", "</" + c.list + "></" + c.root + ">"))
            cases.push_back({broken.name, broken.bytes, test::NotWellFormedAtLine1});
        for (const Case& k : cases) {
            Fixture f(c);
            const QString what = c.name + u": "_s + utf8(k.name);
            writeFile(f.path(), k.bytes);
            f.dialog->show();
            // The box must begin with the document's name. That is the list's name without its
            // last letter: "Send_Frames" becomes "Send_Frame", the start of Send_Frame.xml.
            QVERIFY2(f.boxes.errors.size() == 1 && f.boxes.errors[0].contains(k.message) &&
                         f.boxes.errors[0].startsWith(QString::fromUtf8(c.list).chopped(1)),
                     qPrintable(what + u": "_s + f.boxes.errors.join(u'|')));
            QVERIFY2(f.cell(0, 0).isEmpty(), qPrintable(what + u": the table shows nothing of a bad file"_s));

            // The table looks empty now, and saving an empty table is normally allowed. OK must
            // repeat the load error instead, or the user's unreadable file would be replaced by an
            // empty list.
            f.clickOk();
            QVERIFY2(f.boxes.errors.size() == 2 && f.boxes.errors[1] == f.boxes.errors[0], qPrintable(what));
            QVERIFY2(f.dialog->isVisible(), qPrintable(what));
            QVERIFY2(readFile(f.path()) == k.bytes, qPrintable(what));

            // Cancel stays available as the way out, and it too leaves the bytes as they were.
            f.clickCancel();
            QVERIFY2(!f.dialog->isVisible(), qPrintable(what));
            QVERIFY2(readFile(f.path()) == k.bytes, qPrintable(what));
        }
    }
}

void TestFrameTables::failedSaveKeepsDialogOpen()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        f.setValid(0);
        // The folder goes away after the dialog has loaded, so loading succeeds and the later
        // write has no place to go.
        QVERIFY(QDir(f.folder.path()).removeRecursively());
        f.clickOk();
        // The full path in the box tells the user which document could not be written.
        QVERIFY2(f.boxes.errors.size() == 1 && f.boxes.errors[0].contains(f.path()),
                 qPrintable(f.boxes.errors.join(u'|')));
        QVERIFY2(f.dialog->isVisible(), qPrintable(c.name));
        // A failed save must not cost the typed frames: the dialog is still open and the cells
        // still hold them, so OK can be tried again.
        QCOMPARE(f.cell(0, 0), u"0x100"_s);
    }
}

void TestFrameTables::cancelAndCloseBoxWriteNothing()
{
    for (const DialogCase& c : dialogCases()) {
        // The window's close box has to act like Cancel, so both ways out run through the same
        // checks.
        for (bool closeBox : {false, true}) {
            Fixture f(c);
            const QByteArray original = f.document(f.record(0));
            writeFile(f.path(), original);
            f.dialog->show();
            // A complete, valid frame replaces the loaded texts, so the edit would have been saved
            // if either way out did save.
            f.setValid(0, u"0x123"_s);
            if (closeBox)
                f.dialog->close();
            else
                f.clickCancel();
            QVERIFY2(!f.dialog->isVisible(), qPrintable(c.name));
            QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
            QCOMPARE(readFile(f.path()), original);
            // Showing the dialog again loads the file, so the dropped 0x123 must not be left over
            // in the grid.
            f.dialog->show();
            QCOMPARE(f.cell(0, 0), u"r0c0"_s);
        }
    }
}

// The editor stays open and keeps the focus: OK triggered without a mouse
// click must still take its text, and Cancel must drop it.
void TestFrameTables::okTakesAndCancelDropsAnOpenEditor()
{
    // The cases cover both kinds of editor, the text line and the drop-down. The text expected for
    // the time omits the attribute's name, because it is Timer_Send in one document and TimeOut in
    // the other.
    const struct
    {
        const char* name;
        int column; // -1: the time column
        const char* typed;
        bool ok;
        const char* written; // in the file after OK; empty: nothing written
        const char* error;   // the error box shown, if any
    } cases[] = {
        {"OK takes the typed Cob-ID", 0, "0x1A5", true, "Cob_Id=\"0x1A5\"", ""},
        {"OK takes the typed time", -1, "2500", true, "=\"2500\"", ""},
        {"OK takes the drop-down's pick", 1, "2.0B (29 bits)", true, "Type=\"2.0B (29 bits)\"", ""},
        {"OK checks the typed text", 2, "9", true, "", "Error row 1!! CAN Dimension must be between 1 and 8. "},
        {"Cancel drops the typed text", 0, "0x1A5", false, "", ""},
    };
    for (const DialogCase& c : dialogCases()) {
        for (const auto& k : cases) {
            Fixture f(c);
            const QString what = c.name + u": "_s + utf8(k.name);
            f.dialog->show();
            // Without an active window no widget gets the keyboard focus, and the focus check
            // below could not hold.
            QApplication::setActiveWindow(f.dialog.get());
            // The row is valid before the edit starts, so what happens on OK depends on the edited
            // cell alone.
            f.setValid(0);
            const int column = k.column < 0 ? c.timeColumn : k.column;
            const QString before = f.cell(0, column);
            const QModelIndex index = f.model()->index(0, column);
            f.grid()->setCurrentIndex(index);
            f.grid()->edit(index);
            // The type column opens a drop-down and the others a text line. setCurrentIndex()
            // changes the pick without the activated signal that a user's choice sends, so the
            // drop-down too is left uncommitted.
            if (auto* combo = f.grid()->findChild<QComboBox*>()) {
                combo->setCurrentIndex(combo->findText(utf8(k.typed)));
            } else {
                auto* editor = f.grid()->findChild<QLineEdit*>();
                QVERIFY2(editor, qPrintable(what));
                editor->selectAll();
                QTest::keyClicks(editor, utf8(k.typed));
            }
            // The focus stays in the editor, as while typing; hiding the dialog then takes it away.
            QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->parentWidget() == f.grid()->viewport(),
                     qPrintable(what));
            // The model must still hold the old text, or the test would not be about an open
            // editor at all.
            QVERIFY2(f.cell(0, column) == before, qPrintable(what + u": the edit is still open"_s));

            if (k.ok)
                f.clickOk();
            else
                f.clickCancel();
            QVERIFY2(f.boxes.errors == (*k.error ? QStringList{utf8(k.error)} : QStringList{}),
                     qPrintable(what + u": "_s + f.boxes.errors.join(u'|')));
            if (*k.written) {
                const QByteArray bytes = readFile(f.path());
                QVERIFY2(bytes.contains(k.written), qPrintable(what + u": "_s + QString::fromUtf8(bytes)));
                QVERIFY2(!f.dialog->isVisible(), qPrintable(what));
            } else {
                QVERIFY2(!QFile::exists(f.path()), qPrintable(what));
            }
            // The dialog stays open just for the case that shows an error; a good OK and Cancel
            // both close it.
            QVERIFY2(f.dialog->isVisible() == (*k.error != '\0'), qPrintable(what));
            // In the refused case the cell holds the typed "9": the editor's text is taken first
            // and checked afterwards. After Cancel the cell still has the text from before the
            // edit.
            QVERIFY2(f.cell(0, column) == (k.ok ? utf8(k.typed) : before),
                     qPrintable(what + u": "_s + f.cell(0, column)));
            // A closed editor may live on until the event loop deletes it, so a hidden one counts
            // as closed.
            QVERIFY2(!f.grid()->findChild<QLineEdit*>() || !f.grid()->findChild<QLineEdit*>()->isVisible(),
                     qPrintable(what + u": the editor is closed"_s));
        }
    }
}

void TestFrameTables::copyPasteRoundTripAndDelete()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        f.setValid(0, u"0x181"_s);
        f.setValid(1, u"0x182"_s);
        f.set(1, c.attributes.size() - 1, u"label"_s);
        const int last = int(c.attributes.size()) - 1;
        // Two complete rows, from the Cob-ID to the mnemonic, so the copy holds filled and blank
        // cells alike.
        QItemSelection rows(f.model()->index(0, 0), f.model()->index(1, last));
        f.grid()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        f.grid()->setCurrentIndex(f.model()->index(0, 0));
        // setCurrentIndex() has just reduced the selection to one cell, so the two rows are
        // selected a second time; without this the copy would hold a single cell.
        f.grid()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        QTest::keySequence(f.grid(), QKeySequence::Copy);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(u"0x181\t2.0A (11 bits)\t8\t"_s), qPrintable(copied));
        // Each copied row ends with a line break, the last one included, so two rows give two of
        // them.
        QCOMPARE(copied.count(u'\n'), 2);

        // The paste begins at the current cell, index 10, and spreads right and down from there
        // without needing a selection of matching size.
        f.grid()->setCurrentIndex(f.model()->index(10, 0));
        QTest::keySequence(f.grid(), QKeySequence::Paste);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column <= last; ++column)
                QCOMPARE(f.cell(10 + row, column), f.cell(row, column));

        f.grid()->selectionModel()->select(QItemSelection(f.model()->index(10, 0), f.model()->index(11, last)),
                                           QItemSelectionModel::ClearAndSelect);
        // Plain Delete empties the selected cells and leaves the rows in place. That the source
        // rows are untouched is checked below.
        QTest::keyClick(f.grid(), Qt::Key_Delete);
        for (int column = 0; column <= last; ++column)
            QVERIFY2(f.cell(10, column).isEmpty() && f.cell(11, column).isEmpty(), qPrintable(c.name));
        QCOMPARE(f.cell(0, 0), u"0x181"_s);
        QVERIFY(f.boxes.messages.isEmpty());
    }
}

void TestFrameTables::copyQuotesCellsWithTabsAndLineBreaks()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        // Only a document can bring such texts in: the grid's editors take one line.
        writeFile(f.path(), f.document(f.record(0).replace("\"r0c" + QByteArray::number(c.attributes.size() - 1) + "\"",
                                                           "\"a&#9;b&#10;&quot;c&quot;\"")));
        f.dialog->show();
        const int last = int(c.attributes.size()) - 1;
        // Tab and line break are written as character references in the file, because an XML
        // reader turns the plain characters inside an attribute into spaces.
        QCOMPARE(f.cell(0, last), u"a\tb\n\"c\""_s);

        f.grid()->setCurrentIndex(f.model()->index(0, last - 1));
        f.grid()->selectionModel()->select(QItemSelection(f.model()->index(0, last - 1), f.model()->index(0, last)),
                                           QItemSelectionModel::ClearAndSelect);
        f.grid()->copySelection();
        const QString copied = QGuiApplication::clipboard()->text();
        // Tab and line break separate cells and rows in copied text, so a cell that contains them
        // is put in quotes, and its own quotes are doubled: "c" becomes ""c"". The neighbouring
        // cell needs no quotes and gets none.
        QCOMPARE(copied, f.cell(0, last - 1) + u"\t\"a\tb\n\"\"c\"\"\"\n"_s);

        // A marker in the row below the target. If the paste split the quoted cell at its line
        // break, the second half would land in this row and overwrite it.
        f.set(11, last - 1, u"keep"_s);
        f.grid()->setCurrentIndex(f.model()->index(10, last - 1));
        f.grid()->pasteClipboard();
        QCOMPARE(f.cell(10, last - 1), f.cell(0, last - 1));
        QCOMPARE(f.cell(10, last), f.cell(0, last));
        QCOMPARE(f.cell(11, last - 1), u"keep"_s);
        QVERIFY(f.boxes.messages.isEmpty());
    }
}

void TestFrameTables::pasteOfBadDropDownEntryIsRefusedOnce()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        // Rows 1 and 2 start with a valid type, so a refused entry can be told from a cell that
        // was cleared: the old type has to remain.
        f.set(0, 1, u"2.0B (29 bits)"_s);
        f.set(1, 1, u"2.0B (29 bits)"_s);
        // The second line differs from a real entry by a lower-case letter alone, so entries are
        // compared exactly. The third line is good and must still be entered after two refusals.
        QGuiApplication::clipboard()->setText(u"0x10\t2.0C\n0x11\t2.0a (11 bits)\n0x12\t2.0A (11 bits)\n"_s);
        f.grid()->setCurrentIndex(f.model()->index(0, 0));
        f.grid()->pasteClipboard();
        // Two entries are refused but one box appears, naming the first. A long paste with a wrong
        // column would otherwise raise a box for each row.
        QCOMPARE(f.boxes.messages.size(), 1);
        QVERIFY2(f.boxes.messages[0].contains(u"\"2.0C\""_s) && f.boxes.messages[0].contains(u"row 1"_s),
                 qPrintable(f.boxes.messages[0]));
        QCOMPARE(f.cell(0, 1), u"2.0B (29 bits)"_s);
        QCOMPARE(f.cell(1, 1), u"2.0B (29 bits)"_s);
        QCOMPARE(f.cell(2, 1), u"2.0A (11 bits)"_s);
        // The refusal concerns the drop-down cell and not its whole row, so the Cob-ID beside it
        // is pasted.
        QCOMPARE(f.cell(0, 0), u"0x10"_s);
        // The model itself holds the rule, so a text from outside the paste is turned away as
        // well, with false as the result.
        QVERIFY(!f.model()->setData(f.model()->index(0, 1), u"free text"_s));
    }
}

void TestFrameTables::dropDownCellsOfferOnlyTheirEntries()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        // The type column is a drop-down in both tables. Column 3 is one in the sent table only;
        // in the received table it is the time-out, which takes free text.
        QList<std::pair<int, QStringList>> dropDowns{{1, {u"2.0A (11 bits)"_s, u"2.0B (29 bits)"_s}}};
        if (c.name == u"send"_s)
            dropDowns.append({3, {u"On Data Change"_s, u"On Timer"_s}});
        for (const auto& [column, entries] : dropDowns) {
            const QModelIndex index = f.model()->index(4, column);
            f.grid()->setCurrentIndex(index);
            f.grid()->edit(index);
            auto* combo = f.grid()->findChild<QComboBox*>();
            QVERIFY2(combo, qPrintable(c.name));
            QVERIFY(!combo->isEditable());
            QStringList offered;
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            QCOMPARE(offered, entries);
            combo->setCurrentIndex(1);
            // Setting the index in code does not send activated, the signal for a choice by the
            // user, so the test sends it and expects the pick to reach the cell without a further
            // key.
            emit combo->activated(1);
            QApplication::processEvents();
            QCOMPARE(f.cell(4, column), entries[1]);
            // The editor is deleted later by the event loop, so this waits for it to go. The next
            // turn of the loop looks for a drop-down again and must not find the old one.
            QTRY_VERIFY(!f.grid()->findChild<QComboBox*>());
        }
        const QModelIndex text = f.model()->index(4, 0);
        f.grid()->edit(text);
        QVERIFY2(f.grid()->findChild<QLineEdit*>(), qPrintable(c.name));
    }
}

void TestFrameTables::enterMovesDown()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());
        f.grid()->setFocus();
        f.grid()->setCurrentIndex(f.model()->index(2, 0));
        // No editor is open at this point, so Enter just moves the current cell from index 2 to 3.
        // In a dialog the key could also press the default button, which would save and close.
        QTest::keyClick(f.grid(), Qt::Key_Return);
        QCOMPARE(f.grid()->currentIndex().row(), 3);
        QVERIFY2(f.dialog->isVisible(), "Enter must not press a dialog button");

        // Typing starts an edit; Enter commits it and moves on.
        QTest::keyClick(f.grid(), '4');
        auto* editor = f.grid()->findChild<QLineEdit*>();
        QVERIFY2(editor, qPrintable(c.name));
        QTest::keyClick(editor, '2');
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit and the move may arrive through the event loop after the key press, so both
        // are waited for.
        QTRY_COMPARE(f.cell(3, 0), u"42"_s);
        QTRY_COMPARE(f.grid()->currentIndex().row(), 4);
        QTest::keyClick(f.grid(), Qt::Key_Tab);
        QCOMPARE(f.grid()->currentIndex().column(), 1);
    }
}

// Each row command through its key on frames 0x101, 0x102, 0x103 (mapped to
// bytes 0-1, 2-3, 4-5), then OK: both documents written, each frame with its map.
void TestFrameTables::rowCommandKeysKeepFramesAndMapsTogether()
{
    // frames and map list the same rows in the same order, so each expected pair can be read
    // across. For "Alt+Down moves two down", rows 1 and 2 change places with row 3: the frames
    // become 0x103, 0x101, 0x102 and the map 4,5 then 0,1 then 2,3. The keys vary between the main
    // block and the keypad, since both have to work.
    const struct
    {
        const char* name;
        int first; // rows selected, 0-based
        int last;
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList frames; // "" for the inserted row, filled with 0x100 before OK
        QStringList map;
    } cases[] = {
        {"Ctrl+Shift+= inserts above",
         1,
         1,
         Qt::Key_Equal,
         Qt::ControlModifier | Qt::ShiftModifier,
         {u"0x101"_s, u""_s, u"0x102"_s, u"0x103"_s},
         {u"0,1"_s, u"none"_s, u"2,3"_s, u"4,5"_s}},
        {"Ctrl++ inserts at the top",
         0,
         0,
         Qt::Key_Plus,
         Qt::ControlModifier,
         {u""_s, u"0x101"_s, u"0x102"_s, u"0x103"_s},
         {u"none"_s, u"0,1"_s, u"2,3"_s, u"4,5"_s}},
        {"Ctrl+Insert inserts above the selection",
         2,
         2,
         Qt::Key_Insert,
         Qt::ControlModifier,
         {u"0x101"_s, u"0x102"_s, u""_s, u"0x103"_s},
         {u"0,1"_s, u"2,3"_s, u"none"_s, u"4,5"_s}},
        {"Ctrl+Insert below the frames",
         3,
         3,
         Qt::Key_Insert,
         Qt::ControlModifier,
         {u"0x101"_s, u"0x102"_s, u"0x103"_s, u""_s},
         {u"0,1"_s, u"2,3"_s, u"4,5"_s, u"none"_s}},
        {"keypad Ctrl+- deletes",
         1,
         1,
         Qt::Key_Minus,
         Qt::ControlModifier | Qt::KeypadModifier,
         {u"0x101"_s, u"0x103"_s},
         {u"0,1"_s, u"4,5"_s}},
        {"Ctrl+Delete deletes two", 0, 1, Qt::Key_Delete, Qt::ControlModifier, {u"0x103"_s}, {u"4,5"_s}},
        {"Ctrl+- deletes all", 0, 2, Qt::Key_Minus, Qt::ControlModifier, {}, {}},
        {"Alt+Up moves up",
         2,
         2,
         Qt::Key_Up,
         Qt::AltModifier,
         {u"0x101"_s, u"0x103"_s, u"0x102"_s},
         {u"0,1"_s, u"4,5"_s, u"2,3"_s}},
        {"Alt+Down moves two down",
         0,
         1,
         Qt::Key_Down,
         Qt::AltModifier,
         {u"0x103"_s, u"0x101"_s, u"0x102"_s},
         {u"4,5"_s, u"0,1"_s, u"2,3"_s}},
        {"Alt+Up at the top does nothing",
         0,
         1,
         Qt::Key_Up,
         Qt::AltModifier,
         {u"0x101"_s, u"0x102"_s, u"0x103"_s},
         {u"0,1"_s, u"2,3"_s, u"4,5"_s}},
        {"plain Delete clears cells only",
         1,
         1,
         Qt::Key_Delete,
         Qt::NoModifier,
         {u"0x101"_s, u"0x102"_s, u"0x103"_s},
         {u"0,1"_s, u"2,3"_s, u"4,5"_s}},
    };
    for (const DialogCase& c : dialogCases()) {
        for (const auto& k : cases) {
            Fixture f(c);
            const QString what = c.name + u": "_s + utf8(k.name);
            f.writeFramesAndMap({u"0x101"_s, u"0x102"_s, u"0x103"_s});
            f.dialog->show();
            f.selectRows(k.first, k.last);
            QTest::keyClick(f.grid(), Qt::Key(k.key), k.modifiers);
            // Finds the blank entry that stands for the inserted row, or -1 for commands that
            // insert nothing; an empty text and a null QString compare equal.
            const int inserted = int(k.frames.indexOf(QString()));
            if (inserted >= 0) {
                // The new row becomes the current one, so the user can type into it straight away.
                QVERIFY2(f.grid()->currentIndex().row() == inserted, qPrintable(what));
                f.setValid(inserted, u"0x100"_s);
            }
            // Clearing the cells must not touch the map: once 0x102 is typed again, the saved row
            // still reads "2,3".
            if (k.modifiers == Qt::NoModifier) {
                // Cleared cells of row 2 leave a frame without a Cob-ID in the middle: put it back before OK.
                QVERIFY2(f.cell(1, 0).isEmpty(), qPrintable(what));
                f.setValid(1, u"0x102"_s);
            }
            f.clickOk();
            QVERIFY2(f.boxes.errors.isEmpty() && f.boxes.questions.isEmpty(),
                     qPrintable(what + u": "_s + f.boxes.errors.join(u'|') + f.boxes.questions.join(u'|')));
            QVERIFY2(!f.dialog->isVisible(), qPrintable(what));
            QStringList frames = k.frames;
            // Puts the identifier typed above in place of the blank entry. The pattern matches
            // empty texts only, so the other Cob-IDs stay as they are.
            frames.replaceInStrings(QRegularExpression(u"^$"_s), u"0x100"_s);
            QVERIFY2(f.savedFrames() == frames, qPrintable(what + u": "_s + f.savedFrames().join(u',')));
            // This is the point of the test: comparing the frames alone would not notice a map
            // that stayed in its old order.
            QVERIFY2(f.savedMap() == k.map, qPrintable(what + u": "_s + f.savedMap().join(u' ')));
        }
    }
}

void TestFrameTables::cancelAfterRowCommandsWritesNeither()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.writeFramesAndMap({u"0x101"_s, u"0x102"_s, u"0x103"_s});
        // The bytes are taken from disk before the dialog is shown, so the comparison also catches
        // a rewrite with the same content in another layout.
        const QByteArray frames = readFile(f.path());
        const QByteArray map = readFile(f.mapPath());
        f.dialog->show();
        f.selectRows(0, 0);
        // A deletion, a move and an insertion, each of which changes frames and map rows together
        // in memory. Neither change may reach the disk before OK.
        QTest::keyClick(f.grid(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(f.grid(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(f.grid(), Qt::Key_Insert, Qt::ControlModifier);
        f.clickCancel();
        QCOMPARE(readFile(f.path()), frames);
        QCOMPARE(readFile(f.mapPath()), map);

        // The history ended with the dialog: the next showing has nothing to undo.
        f.dialog->show();
        QVERIFY(!f.dialog->model()->undoStack()->canUndo());
        QTest::keyClick(f.grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.cobIds(3), QStringList({u"0x101"_s, u"0x102"_s, u"0x103"_s}));
    }
}

// One edit of each kind is made, undone and redone. A single Ctrl+Z must bring back the start,
// which proves that an edit of many cells is one step on the undo stack.
void TestFrameTables::undoAndRedoEveryEdit()
{
    const struct
    {
        const char* name;
        std::function<void(Fixture&)> edit;
        QStringList after; // Cob-IDs of rows 1 to 4 after the edit
    } cases[] = {
        {"cell edit", [](Fixture& f) { f.set(1, 0, u"0x1FF"_s); }, {u"0x101"_s, u"0x1FF"_s, u"0x103"_s, u""_s}},
        {"paste",
         [](Fixture& f) {
             // Pasted from row 3 on, the two identifiers overwrite 0x103 and fill the blank row 4,
             // so undo has to restore a text and also an empty cell.
             QGuiApplication::clipboard()->setText(u"0x201\n0x202\n"_s);
             f.grid()->setCurrentIndex(f.model()->index(2, 0));
             QTest::keySequence(f.grid(), QKeySequence::Paste);
         },
         {u"0x101"_s, u"0x102"_s, u"0x201"_s, u"0x202"_s}},
        {"clear",
         [](Fixture& f) {
             f.selectRows(0, 1);
             QTest::keyClick(f.grid(), Qt::Key_Delete);
         },
         {u""_s, u""_s, u"0x103"_s, u""_s}},
        {"insert",
         [](Fixture& f) {
             f.selectRows(0, 0);
             QTest::keyClick(f.grid(), Qt::Key_Insert, Qt::ControlModifier);
         },
         {u""_s, u"0x101"_s, u"0x102"_s, u"0x103"_s}},
        {"delete",
         [](Fixture& f) {
             f.selectRows(1, 1);
             QTest::keyClick(f.grid(), Qt::Key_Minus, Qt::ControlModifier);
         },
         {u"0x101"_s, u"0x103"_s, u""_s, u""_s}},
        {"move",
         [](Fixture& f) {
             f.selectRows(0, 0);
             QTest::keyClick(f.grid(), Qt::Key_Down, Qt::AltModifier);
         },
         {u"0x102"_s, u"0x101"_s, u"0x103"_s, u""_s}},
    };
    // Four rows are compared although there are three frames, so that a row pushed down by an
    // insertion, or a blank one left by a deletion, is seen too.
    const QStringList before{u"0x101"_s, u"0x102"_s, u"0x103"_s, u""_s};
    for (const DialogCase& c : dialogCases()) {
        for (const auto& k : cases) {
            Fixture f(c);
            const QString what = c.name + u": "_s + utf8(k.name);
            f.writeFramesAndMap({u"0x101"_s, u"0x102"_s, u"0x103"_s});
            f.dialog->show();
            k.edit(f);
            QVERIFY2(f.cobIds(4) == k.after, qPrintable(what + u": "_s + f.cobIds(4).join(u',')));
            QTest::keyClick(f.grid(), Qt::Key_Z, Qt::ControlModifier);
            // Loading the documents is not a step itself; if it were, an undo too many could empty
            // the grid.
            QVERIFY2(f.cobIds(4) == before, qPrintable(what + u": undo: "_s + f.cobIds(4).join(u',')));
            QTest::keyClick(f.grid(), Qt::Key_Y, Qt::ControlModifier);
            QVERIFY2(f.cobIds(4) == k.after, qPrintable(what + u": Ctrl+Y: "_s + f.cobIds(4).join(u',')));
            // Undo from the OK button's focus too, then Ctrl+Shift+Z.
            QTest::keyClick(f.dialog->findChild<QPushButton*>(u"bitbtn1"_s), Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(f.cobIds(4) == before, qPrintable(what + u": undo again"_s));
            // Redo has two shortcuts, and this second one runs after an undo made from another
            // widget, so the history is shared by the whole dialog and not tied to the grid.
            QTest::keyClick(f.grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY2(f.cobIds(4) == k.after, qPrintable(what + u": Ctrl+Shift+Z"_s));
        }
    }
}

// In the sent table, frames 0x101, 0x102, 0x103 mapped to bytes 0-1, 2-3, 4-5.
void TestFrameTables::deletedFrameTakesItsMapAlong()
{
    // Copied by value, since the list is gone after this statement and the fixture keeps a
    // reference to its case.
    const DialogCase c = dialogCases().first();
    {
        Fixture f(c);
        f.writeFramesAndMap({u"0x101"_s, u"0x102"_s, u"0x103"_s});
        f.dialog->show();
        // Just a current cell is set and no full row is selected; the command still removes the
        // whole row.
        f.grid()->setCurrentIndex(f.model()->index(1, 0));
        QTest::keyClick(f.grid(), Qt::Key_Minus, Qt::ControlModifier);
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        QCOMPARE(f.savedFrames(), QStringList({u"0x101"_s, u"0x103"_s}));
        const QByteArray map = readFile(f.mapPath());
        // savedMap() shows two bytes of a row, so the raw text is checked here to cover all eight
        // attributes and their order.
        QVERIFY2(map.contains("<row B1=\"0\" B2=\"1\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" "
                              "B7=\"65535\" B8=\"65535\" />") &&
                     map.contains("<row B1=\"4\" B2=\"5\" B3=\"65535\" B4=\"65535\" B5=\"65535\" B6=\"65535\" "
                                  "B7=\"65535\" B8=\"65535\" />"),
                 map.constData());
        QCOMPARE(f.savedMap(), QStringList({u"0,1"_s, u"4,5"_s}));
    }
    {
        Fixture f(c);
        f.writeFramesAndMap({u"0x101"_s, u"0x102"_s, u"0x103"_s});
        const QByteArray frames = readFile(f.path());
        const QByteArray map = readFile(f.mapPath());
        f.dialog->show();
        // Clearing a Cob-ID is not the same as deleting the row: the row stays as a gap, the map
        // keeps its place, and the two frames below it lead to the question.
        f.set(0, 0, u""_s);
        f.boxes.answer = false;
        f.clickOk();
        QCOMPARE(f.boxes.questions,
                 QStringList{u"Rows 2 to 3 lie below the empty row 1 and would not be saved. Close the gap?"_s});
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(readFile(f.path()), frames);
        QCOMPARE(readFile(f.mapPath()), map);
    }
}

void TestFrameTables::rowCommandsInMenuAndBar()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.writeFramesAndMap({u"0x101"_s, u"0x102"_s, u"0x103"_s});
        f.dialog->show();
        auto* bar = f.dialog->findChild<QWidget*>(u"bottomBar"_s);
        auto* ok = f.dialog->findChild<QPushButton*>(u"bitbtn1"_s);
        auto* cancel = f.dialog->findChild<QPushButton*>(u"bitbtn2"_s);
        // OK on the left of the bar, Cancel beside it; the row buttons keep to the right of Cancel.
        QCOMPARE(ok->parentWidget(), bar);
        QCOMPARE(ok->x(), 8);
        QVERIFY(cancel->x() > ok->geometry().right() && cancel->x() - ok->geometry().right() < 16);
        // Carries the right edge of the last button seen, so each button must start beyond the one
        // before it, and none may overlap or change places.
        int right = cancel->geometry().right();
        for (const char* name : {"insertRowButton", "deleteRowsButton", "moveUpButton", "moveDownButton"}) {
            auto* button = bar->findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisible(), name);
            QVERIFY2(button->x() > right, name);
            QVERIFY2(button->geometry().bottom() < bar->height(), name);
            // Drawn as a button beside OK, not as a flat label.
            QVERIFY2(!button->autoRaise() && button->height() == ok->height(), name);
            right = button->geometry().right();
        }
        // The last button still has to fit inside the bar at the dialog's opening size.
        QVERIFY(right < bar->width());

        f.selectRows(2, 2);
        bar->findChild<QToolButton*>(u"moveUpButton"_s)->click();
        QCOMPARE(f.cobIds(3), QStringList({u"0x101"_s, u"0x103"_s, u"0x102"_s}));

        QMenu* menu = f.grid()->rowMenu();
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        // The text after the tab is what a menu shows as the shortcut. Being part of the item's
        // text, it has to agree with the keys the grid really handles.
        QCOMPARE(items, QStringList({u"Insert row above\tCtrl++"_s, u"Delete rows\tCtrl+-"_s, u"Move up\tAlt+Up"_s,
                                     u"Move down\tAlt+Down"_s}));
        f.selectRows(0, 0);
        // From here the commands build on one another. Deleting row 1 of 0x101, 0x103, 0x102
        // leaves 0x103, 0x102, and inserting above the current row puts a blank one on top.
        menu->actions().at(1)->trigger();
        QCOMPARE(f.cobIds(3), QStringList({u"0x103"_s, u"0x102"_s, u""_s}));
        menu->actions().at(0)->trigger();
        QCOMPARE(f.cobIds(3), QStringList({u""_s, u"0x103"_s, u"0x102"_s}));
        // Deleting takes the blank row away, and moving down swaps 0x103 below 0x102. No row is
        // selected anew in between, so this relies on the selection each command leaves behind.
        bar->findChild<QToolButton*>(u"deleteRowsButton"_s)->click();
        bar->findChild<QToolButton*>(u"moveDownButton"_s)->click();
        QCOMPARE(f.cobIds(3), QStringList({u"0x102"_s, u"0x103"_s, u""_s}));
        bar->findChild<QToolButton*>(u"insertRowButton"_s)->click();
        // The blank row appears above 0x103 and not at the top, which shows that the selection
        // went along with the moved row.
        QCOMPARE(f.cobIds(3), QStringList({u"0x102"_s, u""_s, u"0x103"_s}));
    }
}

// The grid keeps its scroll bars' pictures; what it shows is what the application's style paints, also after
// the bar moved and came back.
void TestFrameTables::scrollBarsPaintAsTheStyleDoes()
{
    const auto cases = dialogCases(); // the fixture keeps a reference to its case
    Fixture f(cases.front());
    f.writeFramesAndMap({u"0x101"_s});
    f.dialog->show();
    for (QScrollBar* bar : {f.grid()->horizontalScrollBar(), f.grid()->verticalScrollBar()}) {
        // An ordinary scroll bar with the same range, page step, size and palette serves as the
        // model picture, so the test holds for whatever style the application runs with.
        QScrollBar plain(bar->orientation());
        plain.setRange(bar->minimum(), bar->maximum());
        plain.setPageStep(bar->pageStep());
        plain.resize(bar->size());
        plain.setPalette(bar->palette());
        // The start value comes twice: the second time the grid's bar may use a picture it kept,
        // and a stale one would differ from the freshly painted bar.
        for (const int value : {bar->minimum(), bar->maximum(), bar->minimum()}) {
            bar->setValue(value);
            plain.setValue(value);
            // Both images are brought to one format without transparency, so the comparison is
            // about the visible colours alone.
            QCOMPARE(bar->grab().toImage().convertToFormat(QImage::Format_RGB32),
                     plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

void TestFrameTables::insertIntoFullTableIsRefused()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.dialog->show();
        // A label without a Cob-ID is no frame, yet it counts as use of the row. An insertion
        // would push it off the end of the table.
        f.set(499, c.attributes.size() - 1, u"last"_s);
        f.grid()->setCurrentIndex(f.model()->index(0, 0));
        QTest::keyClick(f.grid(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.boxes.messages, QStringList{u"The table is full: row 500 is in use. Delete a row first."_s});
        QCOMPARE(f.cell(499, c.attributes.size() - 1), u"last"_s);
        // One undo has to take back the label, the edit made before the insertion. Had the refused
        // command left an empty step, this undo would be spent on it.
        QTest::keyClick(f.grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(f.cell(499, c.attributes.size() - 1).isEmpty(), "the refused insert left no step behind");
    }
}

void TestFrameTables::unreadableMapRefusesOk()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.writeFramesAndMap({u"0x101"_s});
        // Spoils the map alone, after both documents were written, so the frames load while their
        // map does not.
        writeFile(f.mapPath(), "<" + c.mapRoot + "><row");
        f.dialog->show();
        QCOMPARE(f.boxes.errors.size(), 1);
        // The box names the map document, so the user does not look for the fault in the frames,
        // which are shown as usual.
        QVERIFY2(f.boxes.errors[0].contains(QFileInfo(f.mapPath()).fileName()), qPrintable(f.boxes.errors[0]));
        QCOMPARE(f.cell(0, 0), u"0x101"_s);
        const QByteArray frames = readFile(f.path());
        // Saving the frames without their map would break the pairing of rows, so OK is refused
        // and both files keep their bytes.
        f.clickOk();
        QCOMPARE(f.boxes.errors.size(), 2);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(readFile(f.path()), frames);
        QCOMPARE(readFile(f.mapPath()), QByteArray("<" + c.mapRoot + "><row"));
    }
}

// Rows entered from elsewhere (an import) follow the frames as one undoable step, each with a map row of none.
void TestFrameTables::appendedFramesAreOneStep()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        f.writeFramesAndMap({u"0x101"_s, u"0x102"_s});
        f.dialog->show();
        // The label sits in row 4 with row 3 blank, so it is in the way of two frames that follow
        // the last one in row 2.
        f.set(3, c.attributes.size() - 1, u"below a blank row"_s);
        // Builds one row as the model expects it: a text for each column, with the send type and
        // the mnemonic left empty.
        auto frame = [&](const char* cobId) {
            std::vector<std::string> cells(std::size_t(c.attributes.size()));
            cells[0] = cobId;
            cells[1] = "2.0B (29 bits)";
            cells[2] = "1";
            cells[std::size_t(c.timeColumn)] = "0";
            return cells;
        };
        // Two frames and 499 new ones would need 501 rows, so nothing is entered and the result is
        // false. The undo text checked below comes from the call after this.
        QVERIFY(!f.dialog->model()->appendFrames(std::vector(499, frame("0x1")), u"Import"_s));
        QVERIFY(f.dialog->model()->appendFrames({frame("0x201"), frame("0x202")}, u"Import"_s));
        QCOMPARE(f.cobIds(6), QStringList({u"0x101"_s, u"0x102"_s, u"0x201"_s, u"0x202"_s, u""_s, u""_s}));
        // The label has moved from index 3 to 5. Appending therefore inserts rows after the last
        // frame and does not write over what lies below it.
        QCOMPARE(f.cell(5, c.attributes.size() - 1), u"below a blank row"_s);
        QCOMPARE(f.dialog->model()->undoStack()->undoText(), u"Import"_s);
        // One undo removes both frames, and the text passed in is the name the step carries.
        f.dialog->model()->undoStack()->undo();
        QCOMPARE(f.cobIds(4), QStringList({u"0x101"_s, u"0x102"_s, u""_s, u""_s}));
        f.dialog->model()->undoStack()->redo();
        f.set(5, c.attributes.size() - 1, u""_s);
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty() && f.boxes.questions.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        QCOMPARE(f.savedFrames(), QStringList({u"0x101"_s, u"0x102"_s, u"0x201"_s, u"0x202"_s}));
        // The rows of the old frames keep their bytes. After undo and redo the new frames still
        // have their own rows of none, so both documents have four rows.
        QCOMPARE(f.savedMap(), QStringList({u"0,1"_s, u"2,3"_s, u"none"_s, u"none"_s}));
    }
}

namespace {

// Opens the import of `dbc` through the "Import…" button; the list it opens, or nullptr.
FrameImportDialog* importThroughButton(const Fixture& f, const QByteArray& dbc)
{
    // Answers the file dialog in the user's place. It must exist while the button is clicked, and
    // goes away when this function returns.
    test::ScriptedOpenFileChooser chooser;
    // The file lies in the fixture's own folder and is removed with it. A second call in the same
    // test overwrites it.
    const QString path = f.folder.filePath(u"bus.dbc"_s);
    writeFile(path, dbc);
    chooser.answers = {path};
    f.dialog->findChild<QPushButton*>(u"importButton"_s)->click();
    return f.dialog->importDialog();
}

// Ticked state of the rows of an import list.
QList<bool> ticks(FrameImportDialog* list)
{
    QList<bool> ticked;
    for (int row = 0; row < list->frameList()->rowCount(); ++row)
        ticked << (list->frameList()->item(row, 0)->checkState() == Qt::Checked);
    return ticked;
}

} // namespace

// The list shows every frame the file holds, the one already in the grid
// unticked; Import enters the ticked ones after the frames as one undo step,
// each with a byte-map row of none once OK saves.
void TestFrameTables::importListsFramesAndEntersTheTickedAsOneStep()
{
    // 257 is 0x101, the frame already in the grid. 2147483905 is 2147483648 + 257: the top bit
    // marks a 29-bit identifier, again 0x101. 384 is 0x180 with a cycle time of 100 ms, the others
    // having the default of 0. The last message is 12 bytes long, more than the 8 a row can hold.
    const QByteArray dbc = "VERSION \"\"\nBU_: A\n"
                           "BO_ 257 Dup: 8 A\n"
                           "BO_ 2147483905 ExtTwin: 2 A\n"
                           "BO_ 384 Speed: 4 A\n"
                           "BO_ 12 Fd: 12 A\n"
                           "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                           "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\n"
                           "BA_ \"GenMsgCycleTime\" BO_ 384 100;\n";
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        const char* name = qPrintable(c.name);
        f.writeFramesAndMap({u"0x101"_s});
        f.dialog->show();
        FrameImportDialog* list = importThroughButton(f, dbc);
        QVERIFY2(list && list->isVisible(), name);
        // Three of the four messages become rows; the one that is too long is named in the notes
        // instead, so the user learns that it was left out.
        QCOMPARE(list->frameList()->rowCount(), 3);
        // The second row has the same number as the grid's frame but is a 29-bit identifier, which
        // makes it a different frame. It stays ticked and carries no note.
        QCOMPARE(ticks(list), QList<bool>({false, true, true}));
        // The note has the column after the ones the list shares with the grid, so its index
        // differs between the two dialogs.
        const int note = c.attributes.size();
        QCOMPARE(list->frameList()->item(0, note)->text(), u"duplicate"_s);
        QCOMPARE(list->frameList()->item(1, note)->text(), QString());
        QVERIFY2(list->notes()->toPlainText().contains(u"Fd"_s), qPrintable(list->notes()->toPlainText()));

        list->findChild<QPushButton*>(u"importTickedButton"_s)->click();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        QVERIFY2(!list->isVisible(), name);
        const int last = c.attributes.size() - 1;
        auto row = [&](int r) {
            QStringList cells;
            for (int column = 0; column <= last; ++column)
                cells << f.cell(r, column);
            return cells.join(u'|');
        };
        // The cycle time is used differently. The received table gets three times the cycle as its
        // time-out, 300 for 100 ms; the sent table gets the cycle itself with On Timer. Without a
        // cycle the time is 0, and the send type is On Data Change.
        if (c.name == u"receive"_s) {
            QCOMPARE(row(1), u"0x101|2.0B (29 bits)|2|0|ExtTwin"_s);
            QCOMPARE(row(2), u"0x180|2.0A (11 bits)|4|300|Speed"_s);
        } else {
            QCOMPARE(row(1), u"0x101|2.0B (29 bits)|2|On Data Change|0|ExtTwin"_s);
            QCOMPARE(row(2), u"0x180|2.0A (11 bits)|4|On Timer|100|Speed"_s);
        }
        QCOMPARE(f.cell(3, 0), QString());
        QUndoStack* undo = f.dialog->model()->undoStack();
        QCOMPARE(undo->undoText(), u"Import"_s);
        undo->undo();
        // The undo removes both imported frames at once and leaves the one that was there before.
        QCOMPARE(f.cobIds(3), QStringList({u"0x101"_s, u""_s, u""_s}));
        QVERIFY2(readFile(f.path()).count("<row") == 1, name); // nothing written before OK
        undo->redo();
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        // 0x101 appears twice and that is right: the types differ, 11 bits for the first and 29
        // bits for the second.
        QCOMPARE(f.savedFrames(), QStringList({u"0x101"_s, u"0x101"_s, u"0x180"_s}));
        QCOMPARE(f.savedMap(), QStringList({u"0,1"_s, u"none"_s, u"none"_s}));
    }
}

// Past the table's 500 rows the import is refused with the counts, the grid
// unchanged and the list still open; a file that cannot be read is named with
// its line and opens no list.
void TestFrameTables::importBeyond500RowsOrOfABadFileChangesNothing()
{
    for (const DialogCase& c : dialogCases()) {
        Fixture f(c);
        const char* name = qPrintable(c.name);
        QStringList ids;
        // Identifiers 0x1 to 0x1f3, which is 499, leave exactly one blank row at the end.
        for (int k = 0; k < 499; ++k)
            ids << u"0x%1"_s.arg(k + 1, 0, 16);
        f.writeFramesAndMap(ids);
        f.dialog->show();
        // 1536 and 1537 are 0x600 and 0x601, not in the grid and within 11 bits, so both start
        // ticked and the room in the table is all that stands against them.
        FrameImportDialog* list = importThroughButton(f, "BU_: A\nBO_ 1536 A1: 8 A\nBO_ 1537 A2: 8 A\n");
        QVERIFY2(list, name);
        list->findChild<QPushButton*>(u"importTickedButton"_s)->click();
        // One of the two frames would have fitted, but an import is entered whole or not at all.
        // The counts in the message tell the user how many ticks to remove.
        QCOMPARE(f.boxes.errors,
                 QStringList(QString(c.name == u"send"_s ? u"Send_Frame.xml"_s : u"Receive_Frame.xml"_s) +
                             u": 499 frames and 2 new ones make 501, more than the 500 rows the "_s
                             u"table holds; nothing imported"_s));
        // The list stays open so that the user can untick frames and try again without choosing
        // the file a second time.
        QVERIFY2(list->isVisible(), name);
        QCOMPARE(f.dialog->model()->undoStack()->count(), 0);
        QCOMPARE(f.cell(498, 0), u"0x1f3"_s);
        QCOMPARE(f.cell(499, 0), QString());
        // Closes the list left open by the refusal before the next import begins.
        list->reject();

        // Empties the record, so that the next check counts the second import's box alone.
        f.boxes.errors.clear();
        // 2048 is 0x800, one more than an 11-bit identifier can be. It stands on the third line of
        // the text, which is the line the box has to name.
        QVERIFY2(!importThroughButton(f, "VERSION \"\"\nBU_: A\nBO_ 2048 TooLarge: 8 A\n"), name);
        QCOMPARE(f.boxes.errors.size(), 1);
        QVERIFY2(f.boxes.errors[0].startsWith(u"bus.dbc: line 3: "_s), qPrintable(f.boxes.errors[0]));
        QCOMPARE(f.dialog->model()->undoStack()->count(), 0);
    }
}

// Creates the application object that the dialogs need and runs the class. The moc file below is
// included because a class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestFrameTables)
#include "tst_frametables.moc"
