// The two byte-map dialogs, driven through their controls.

#include "StorageFaults.h"
#include "TestSupport.h"
#include "core/base/AtomicFile.h"
#include "core/base/Workspace.h"
#include "core/documents/ByteMap.h"
#include "gui/documents/ByteMapDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

using namespace velmira;
using velmira::gui::ByteMapDialog;

namespace {

// Marks a data byte that has no image byte. It is compared with stored positions, while the map
// rows in receiveCollisions_data spell it as 65535.
constexpr std::uint16_t N = NoImageByte;
using Positions = std::array<std::uint16_t, 8>;

// Selects which of the two mirrored dialogs a test runs against. It is also the data column that
// lets one test body cover both.
enum class Side
{
    Send,
    Receive
};

// Maps the test's side to the core description of that side, which supplies the element and file
// names, so the fixtures and the expected messages follow the core's own constants.
const ProjectSide& coreSide(Side side)
{
    return side == Side::Send ? SentSide : ReceivedSide;
}

// One frame list row as text. Both strings go into the XML attributes unescaped and untrimmed, so
// a test can pass " 0x10" or "$11" and see exactly that in the list, but must not use quotes,
// ampersands or angle brackets.
struct Frame
{
    QString cobId;
    QString dimension;
};

// A project folder with one side's documents and the dialog that edits them.
class Project
{
public:
    explicit Project(Side side) : m_side(side)
    {
        // The workspace gets its folder and document paths before the dialog is built from it. The
        // documents themselves may follow later: tests write them after construction, and the
        // dialog shows them once open() runs.
        m_workspace.projectDir = m_folder.path().toStdString();
        m_workspace.setDocumentPaths();
        if (side == Side::Send)
            m_dialog = std::make_unique<gui::SentByteMapDialog>(m_workspace, nullptr);
        else
            m_dialog = std::make_unique<gui::ReceivedByteMapDialog>(m_workspace, nullptr);
    }
    // Closes a dialog that a test left open while the workspace and the temporary folder still
    // exist.
    ~Project() { m_dialog->hide(); }

    // Writes the image size for this side. Valid positions run from 0 to the size minus 1, so "16"
    // allows 0 to 15. Tests that never call this expect 499 as the top value.
    void bound(const QString& text) const
    {
        const QString element = QString::fromUtf8(coreSide(m_side).sizeElement().data());
        test::writeFile(path(m_workspace.communicationPath),
                        QStringLiteral("<Par_Gen><%1>%2</%1></Par_Gen>").arg(element, text).toUtf8());
    }
    // Replaces the side's frame list. The order of the list is the row order in the dialog, and
    // each frame is written as a standard 11-bit one, which matters when signals are looked up by
    // identifier.
    void frames(const QList<Frame>& list) const
    {
        const QString element = QString::fromUtf8(coreSide(m_side).frameList.data());
        QString xml = QStringLiteral("<Root><%1>").arg(element);
        for (const Frame& frame : list)
            xml += QStringLiteral("<row Cob_Id=\"%1\" Type=\"2.0A (11 bits)\" Dimension=\"%2\"/>")
                       .arg(frame.cobId, frame.dimension);
        test::writeFile(framePath(), (xml + QStringLiteral("</%1></Root>").arg(element)).toUtf8());
    }
    // Replaces the side's map, one row per inner list and one attribute B1, B2 and so on per text.
    // A list shorter than eight leaves the later attributes out, so {"6"} becomes a row with B1
    // only; the test for an unreadable document relies on that.
    void map(const QList<QStringList>& rows) const
    {
        QString xml = QStringLiteral("<Map>");
        for (const QStringList& row : rows) {
            xml += QStringLiteral("<row");
            for (qsizetype i = 0; i < row.size(); ++i)
                xml += QStringLiteral(" B%1=\"%2\"").arg(i + 1).arg(row[i]);
            xml += QStringLiteral("/>");
        }
        test::writeFile(mapPath(), (xml + QStringLiteral("</Map>")).toUtf8());
    }

    QString framePath() const
    {
        return path(m_side == Side::Send ? m_workspace.sentFramesPath : m_workspace.receivedFramesPath);
    }
    QString mapPath() const
    {
        return path(m_side == Side::Send ? m_workspace.sentMapPath : m_workspace.receivedMapPath);
    }

    // The positions the saved map holds, read back by the core reading rules for frames of length 8.
    std::vector<Positions> savedMap() const
    {
        // The rows are counted first because the reader is handed a vector that already has its
        // entries. If the count fails, the vector stays empty.
        auto rows = countByteMapRows(mapPath().toStdString());
        std::vector<ByteMapEntry> entries(rows ? *rows : 0);
        // Length 8 makes the read cover the bytes past a frame's real length too, so a frame of 3
        // can be compared as {1, 2, 3, N, N, N, N, N}.
        for (ByteMapEntry& entry : entries)
            entry.dimension = 8;
        std::vector<Positions> result;
        // A failed read gives an empty result, which cannot equal an expected map with rows in it,
        // so a broken file shows up as a failed comparison.
        if (!readByteMap(mapPath().toStdString(), entries))
            return result;
        for (const ByteMapEntry& entry : entries)
            result.push_back(entry.positions);
        return result;
    }

    ByteMapDialog& dialog() const { return *m_dialog; }
    // These lookups go by object name and give null when the dialog has no such child. Byte
    // numbers n run from 1 to 8.
    QLineEdit* edit(int n) const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); }
    QWidget* panel(int n) const { return m_dialog->findChild<QWidget*>(QStringLiteral("Panel%1").arg(n)); }
    // The "Not in use" labels are numbered on from other labels: byte 1 has Label19 and byte 8 has
    // Label26.
    QLabel* marker(int n) const { return m_dialog->findChild<QLabel*>(QStringLiteral("Label%1").arg(18 + n)); }
    QListWidget* list() const { return m_dialog->findChild<QListWidget*>(QStringLiteral("ListBox1")); }
    QPushButton* ok() const { return m_dialog->findChild<QPushButton*>(QStringLiteral("bitbtn1")); }
    QPushButton* cancel() const { return m_dialog->findChild<QPushButton*>(QStringLiteral("bitbtn2")); }
    // Reads the dialog's state instead of the edit's text, so a test can tell a committed value
    // from one that is only typed or was refused. The frame counts from 0 and the byte from 1; an
    // index out of range throws.
    std::uint16_t stored(int frame, int n) const
    {
        return m_dialog->state()
            .entries.at(static_cast<std::size_t>(frame))
            .positions.at(static_cast<std::size_t>(n - 1));
    }

    // Types into the edit as the user would: over the whole text, key by key.
    void type(int n, const QString& text) const
    {
        // Backspace removes the selection first, so an empty text still empties the edit. The keys
        // go straight to the widget, which needs no focus and is not left by typing into another
        // edit. On the sent side each key is a change of its own: typing 12 passes through empty,
        // 1 and 12.
        QLineEdit* line = edit(n);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }
    // An entry as a whole: the sent side takes the text in one change (as a paste),
    // the received side takes it typed and then left.
    void enter(int n, const QString& text) const
    {
        // One setText is one change, so a refused text is judged once and not letter by letter. On
        // the received side the commit is called directly instead of moving the focus, so these
        // tests do not depend on window activation.
        if (m_side == Side::Send) {
            edit(n)->setText(text);
        } else {
            type(n, text);
            m_dialog->commitEntryOnLeaving(n);
        }
    }

    void open() const
    {
        // show() does not block as exec() would, so the test goes on driving the controls. Opening
        // again after a close reloads the documents, as the tests for cancel and undo check.
        m_dialog->show();
        QCoreApplication::processEvents();
    }

private:
    static QString path(const std::string& text) { return QString::fromStdString(text); }

    Side m_side;
    // Members are destroyed in reverse order: the dialog goes first, then the workspace it was
    // built from, and the temporary folder is removed last. Keep the declarations in this order.
    QTemporaryDir m_folder;
    Workspace m_workspace;
    std::unique_ptr<ByteMapDialog> m_dialog;
};

// The upper limit is passed as text because it is the size minus 1 and becomes "-1" for an empty
// image. The trailing space belongs to the message and is compared with it.
QString byteMessage(int n, const QString& top)
{
    return QStringLiteral("Error Byte %1!! Value have to be between 0 to %2 or none. ").arg(n).arg(top);
}

// Both sides behave alike in these cases: one data row per side, tagged "<side>: <case>".
void addSideRows(const char* caseName, const std::function<void(const QByteArray&, Side)>& addRow)
{
    // An empty case name gives the bare tags "send" and "receive"; otherwise the name follows, as
    // in "send: negative". The callback adds the row itself, because the columns differ from test
    // to test.
    for (const auto& [label, side] : {std::pair{"send", Side::Send}, std::pair{"receive", Side::Receive}})
        addRow(QByteArray(label) + (caseName[0] ? QByteArray(": ") + caseName : QByteArray()), side);
}

} // namespace

// Both types travel through data columns, Side directly and Frame inside a QList. The macro has to
// stand at global scope, so it comes after the anonymous namespace closes.
Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(Frame)

class TestByteMaps : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row. Handling the leftover events here keeps work queued
    // by one row from running in the middle of the next.
    void init() { QCoreApplication::processEvents(); }

    void showsItsWindow_data();
    void showsItsWindow();
    // Qt Test runs a slot once per row made by the slot of the same name with _data appended.
    // Where the side is the only parameter, that slot just calls sideColumn().
    void withoutFramesSavesAnEmptyMap_data() { sideColumn(); }
    void withoutFramesSavesAnEmptyMap();
    void bytesBeyondTheLengthAreNotInUse_data() { sideColumn(); }
    void bytesBeyondTheLengthAreNotInUse();
    void mappedByteShowsItsSignals_data() { sideColumn(); }
    void mappedByteShowsItsSignals();
    void longSignalListIsCutButKept_data() { sideColumn(); }
    void longSignalListIsCutButKept();
    void framesAndMapRowsMatchByPosition_data() { sideColumn(); }
    void framesAndMapRowsMatchByPosition();
    void noneEntries_data();
    void noneEntries();
    void refusedEntries_data();
    void refusedEntries();
    void hexadecimalEntryIsShownInDecimal_data() { sideColumn(); }
    void hexadecimalEntryIsShownInDecimal();
    void storedValueAboveALoweredBoundIsKept_data() { sideColumn(); }
    void storedValueAboveALoweredBoundIsKept();
    void cancelLeavesTheMapUntouched_data() { sideColumn(); }
    void cancelLeavesTheMapUntouched();
    void unreadableDocumentIsReportedAndNeverOverwritten_data() { sideColumn(); }
    void unreadableDocumentIsReportedAndNeverOverwritten();
    void notWellFormedMapsAreRefusedWithTheirPlace_data() { sideColumn(); }
    void notWellFormedMapsAreRefusedWithTheirPlace();
    void failedSaveKeepsTheDialogOpen_data() { sideColumn(); }
    void failedSaveKeepsTheDialogOpen();

    // The tests named after one side have no side column and build their project for that side,
    // because the two dialogs commit at different moments and treat shared image bytes
    // differently.
    void sendCommitsOnEveryKeystroke();
    void sendSavesOneImageByteForSeveralDataBytes();

    void receiveCommitsOnlyWhenTheEditIsLeft();
    void receiveCommitsToTheFrameTheEntryWasTypedFor();
    void receiveCommitsThePendingEntryOnOk();
    void receiveRefusedPendingEntryOnOkAndCancel();
    void receiveCommitsWhenTheFocusMoves();
    void receiveCollisions_data();
    void receiveCollisions();
    void undoAndRedoByteEntries_data() { sideColumn(); }
    void undoAndRedoByteEntries();

private:
    static void sideColumn()
    {
        QTest::addColumn<Side>("side");
        addSideRows("", [](const QByteArray& tag, Side side) { QTest::newRow(tag.constData()) << side; });
    }
};

void TestByteMaps::showsItsWindow_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("byteCaption");
    // The %1 in the byte caption is left in the column on purpose; showsItsWindow fills in the
    // byte number for each panel.
    QTest::newRow("send") << Side::Send << "Send Frames Info" << QSize(653, 448) << "Byte %1 of frame CAN is the byte";
    QTest::newRow("receive") << Side::Receive << "Receive Frames Info" << QSize(654, 449)
                             << "Byte %1 of frame CAN go to byte";
}

void TestByteMaps::showsItsWindow()
{
    QFETCH(Side, side);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, byteCaption);
    // No document is written, so the window opens without frames and the loop below can expect
    // "Not in use" for each of the eight bytes.
    Project project(side);
    project.open();
    QCOMPARE(project.dialog().windowTitle(), caption);
    QCOMPARE(project.dialog().size(), size);
    QVERIFY(project.list());
    QCOMPARE(project.dialog().findChild<QLabel*>(QStringLiteral("StaticText1"))->text(), QStringLiteral("COB ID"));
    QCOMPARE(project.dialog().findChild<QLabel*>(QStringLiteral("StaticText2"))->text(), QStringLiteral("Bytes"));
    QCOMPARE(project.ok()->text(), QStringLiteral("OK"));
    QCOMPARE(project.cancel()->text(), QStringLiteral("Cancel"));
    // OK and Cancel carry the icons of every other dialog's; buttons and edits write in the look's text colour.
    QVERIFY(!project.ok()->icon().isNull() && !project.cancel()->icon().isNull());
    QCOMPARE(project.ok()->palette().color(QPalette::ButtonText), QColor(51, 51, 51));
    QCOMPARE(project.edit(1)->palette().color(QPalette::Text), QColor(51, 51, 51));
    for (int n = 1; n <= 8; ++n) {
        QVERIFY2(project.panel(n) && project.edit(n) && project.marker(n), qPrintable(QString::number(n)));
        QCOMPARE(project.marker(n)->text(), QStringLiteral("Not in use"));
        // The captions are searched by text among the panel's labels, so their object names do not
        // matter here. On a failure the joined texts show what the panel really contains.
        QStringList texts;
        for (QLabel* label : project.panel(n)->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(byteCaption.arg(n)), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("of EtherNet/IP")), qPrintable(texts.join(u'|')));
    }
}

void TestByteMaps::withoutFramesSavesAnEmptyMap()
{
    QFETCH(Side, side);
    // Collects the error texts the dialog reports, so the test can compare them and has no box to
    // click away. It is declared before the project and therefore outlives it.
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.open();
    QCOMPARE(project.list()->count(), 0);
    for (int n = 1; n <= 8; ++n)
        QVERIFY2(!project.panel(n)->isEnabled(), qPrintable(QString::number(n)));

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(project.dialog().result(), int(QDialog::Accepted));
    QVERIFY(!project.dialog().isVisible());
    // Without frames OK still writes a document: the root element of this side with no rows in it.
    // The check on "<row" tells an empty map from one with blank rows.
    const QByteArray saved = test::readFile(project.mapPath());
    QVERIFY2(saved.contains(coreSide(side).mapRoot.data()), saved.constData());
    QVERIFY2(!saved.contains("<row"), saved.constData());
    QCOMPARE(boxes.errors, QStringList());
}

void TestByteMaps::bytesBeyondTheLengthAreNotInUse()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"0x181"_s, u"3"_s}});
    // The row carries eight positions for a frame of length 3. The surplus ones must not be shown,
    // and saving replaces them: 4 to 8 go in and N comes out.
    project.map({{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s}});
    project.open();
    for (int n = 1; n <= 8; ++n) {
        const bool inUse = n <= 3;
        const QByteArray byte = QByteArray::number(n);
        QCOMPARE(project.panel(n)->isEnabled(), inUse);
        // The marker is hidden exactly where the byte is in use. isHidden() asks for the widget's
        // own state, which does not depend on whether its parents are visible.
        QVERIFY2(project.marker(n)->isHidden() == inUse, byte.constData());
        QCOMPARE(project.edit(n)->text(), inUse ? QString::number(n) : QStringLiteral("none"));
    }
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(project.savedMap(), (std::vector<Positions>{{1, 2, 3, N, N, N, N, N}}));
    QCOMPARE(boxes.errors, QStringList());
}

// Each data byte names the signals of the project's signals.dbc it carries; a frame finds them by identifier.
void TestByteMaps::mappedByteShowsItsSignals()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"0x181"_s, u"4"_s}, {u"0x182"_s, u"2"_s}});
    project.map({{u"1"_s, u"2"_s, u"3"_s, u"4"_s}, {u"5"_s, u"6"_s}});
    // 385 is 0x181, the identifier of the first frame. In a DBC file the top bit of the number
    // marks an extended identifier, so 2147484034 is 0x80000182, that is an extended 0x182.
    test::writeFile(project.dialog().projectFolder() + QStringLiteral("/signals.dbc"),
                    "BO_ 385 Engine: 4 Ecu\n"
                    " SG_ EngineSpeed : 0|16@1+ (0.125,0) [0|8000] \"rpm\" Gw\n"
                    " SG_ Torque : 12|12@1- (1,0) [0|0] \"Nm\" Gw\n"
                    "BO_ 2147484034 Other: 2 Ecu\n"
                    " SG_ Elsewhere : 0|8@1+ (1,0) [0|0] \"\" Gw\n");
    project.open();
    // EngineSpeed covers bits 0 to 15, so bytes 1 and 2. Torque covers bits 12 to 23, so bytes 2
    // and 3. Byte 2 therefore names both and byte 4 none. The image positions in the map play no
    // part in this.
    const QStringList expected{QStringLiteral("EngineSpeed"), QStringLiteral("EngineSpeed, Torque"),
                               QStringLiteral("Torque"), QString()};
    for (int n = 1; n <= 4; ++n) {
        auto* names = project.dialog().findChild<QLabel*>(QStringLiteral("Signals%1").arg(n));
        QVERIFY(names);
        QCOMPARE(names->text(), expected[n - 1]);
    }
    QCOMPARE(project.dialog().findChild<QLabel*>(QStringLiteral("Signals2"))->toolTip(),
             QStringLiteral("EngineSpeed: start bit 0, 16 bits, intel\nTorque: start bit 12, 12 bits, intel"));
    // The extended 0x182 of the signals file is not this standard frame.
    project.list()->setCurrentRow(1);
    QCOMPARE(project.dialog().findChild<QLabel*>(QStringLiteral("Signals1"))->text(), QString());
    QCOMPARE(project.dialog().findChild<QLabel*>(QStringLiteral("Signals1"))->toolTip(), QString());
    QCOMPARE(boxes.errors, QStringList());
}

// A byte carrying more signals than its row has room for shows the list cut with "…"; its tooltip has them all.
void TestByteMaps::longSignalListIsCutButKept()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{QStringLiteral("0x181"), QStringLiteral("1")}});
    project.map({{QStringLiteral("1")}});
    // The four signals share the eight bits of byte 1: bits 0 and 1, bit 2, bits 3 to 5, and bits
    // 7 and 6. The last one is in Motorola order (@0), where the start bit is the highest and
    // counting goes down.
    test::writeFile(project.dialog().projectFolder() + QStringLiteral("/signals.dbc"),
                    "BO_ 385 Drive: 1 Ecu\n"
                    " SG_ MotorSpeedRequested : 0|2@1+ (1,0) [0|3] \"\" Gw\n"
                    " SG_ DriveRunningState : 2|1@1+ (1,0) [0|1] \"\" Gw\n"
                    " SG_ InverterFaultActive : 3|3@1+ (1,0) [0|7] \"\" Gw\n"
                    " SG_ OperatingModeSelect : 7|2@0+ (1,0) [0|3] \"\" Gw\n");
    project.open();
    auto* names = project.dialog().findChild<QLabel*>(QStringLiteral("Signals1"));
    QVERIFY(names);
    // Where the text is cut depends on the font, so the test measures that it fits and checks only
    // its beginning and the ellipsis at its end, not an exact string.
    QVERIFY2(names->fontMetrics().horizontalAdvance(names->text()) <= names->contentsRect().width(),
             qPrintable(names->text()));
    QVERIFY2(names->text().startsWith(QStringLiteral("MotorSpeed")), qPrintable(names->text()));
    QVERIFY2(names->text().endsWith(QChar(0x2026)), qPrintable(names->text()));
    // The tooltip must keep the names the label has no room for, one signal per line, and uses the
    // singular for a width of 1.
    const QStringList tooltip{QStringLiteral("MotorSpeedRequested: start bit 0, 2 bits, intel"),
                              QStringLiteral("DriveRunningState: start bit 2, 1 bit, intel"),
                              QStringLiteral("InverterFaultActive: start bit 3, 3 bits, intel"),
                              QStringLiteral("OperatingModeSelect: start bit 7, 2 bits, motorola")};
    QCOMPARE(names->toolTip().split(QLatin1Char('\n')), tooltip);
    QCOMPARE(boxes.errors, QStringList());
}

void TestByteMaps::framesAndMapRowsMatchByPosition()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    // Frame B was deleted after mapping four frames, and frame E appended.
    project.frames({{u" 0x10"_s, u"8"_s}, {u"$11"_s, u"2"_s}, {u"0x13"_s, u"8"_s}, {u"0x14"_s, u"1"_s}});
    // Three rows meet four frames. Row k goes to frame k whatever the identifier, so "$11" takes
    // the row starting with 11, and the fourth frame, which has no row, starts with none
    // everywhere.
    project.map({{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s},
                 {u"11"_s, u"12"_s, u"13"_s, u"14"_s, u"15"_s, u"16"_s, u"17"_s, u"18"_s},
                 {u"21"_s, u"22"_s, u"23"_s, u"24"_s, u"25"_s, u"26"_s, u"27"_s, u"28"_s}});
    project.open();
    QCOMPARE(project.list()->count(), 4);
    QCOMPARE(project.list()->item(0)->text(), QStringLiteral(" 0x10"));
    QCOMPARE(project.list()->item(1)->text(), QStringLiteral("$11"));
    QCOMPARE(project.list()->currentRow(), 0);
    QCOMPARE(project.edit(8)->text(), QStringLiteral("8"));

    // This frame has length 2, so only 11 and 12 of its row are used; the third edit reads "none"
    // although the file holds 13.
    project.list()->setCurrentRow(1);
    QCOMPARE(project.edit(1)->text(), QStringLiteral("11"));
    QCOMPARE(project.edit(2)->text(), QStringLiteral("12"));
    QCOMPARE(project.edit(3)->text(), QStringLiteral("none"));
    project.list()->setCurrentRow(3);
    QCOMPARE(project.edit(1)->text(), QStringLiteral("none"));

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    // Saving writes one row per frame, in frame order: the second row keeps 11 and 12 and loses 13
    // to 18, and the new fourth row consists of N.
    QCOMPARE(project.savedMap(), (std::vector<Positions>{{1, 2, 3, 4, 5, 6, 7, 8},
                                                         {11, 12, N, N, N, N, N, N},
                                                         {21, 22, 23, 24, 25, 26, 27, 28},
                                                         {N, N, N, N, N, N, N, N}}));
    QCOMPARE(boxes.errors, QStringList());
}

void TestByteMaps::noneEntries_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("text");
    // Case and surrounding spaces do not matter, and an empty text means none as well. The empty
    // one needs a name of its own, since its tag would otherwise be the side alone.
    for (const char* text : {"NONE", "nOnE", " none ", ""}) {
        addSideRows(text[0] ? text : "empty", [&](const QByteArray& tag, Side side) {
            QTest::newRow(tag.constData()) << side << QString::fromLatin1(text);
        });
    }
}

void TestByteMaps::noneEntries()
{
    QFETCH(Side, side);
    QFETCH(QString, text);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"1"_s, u"8"_s}, {u"2"_s, u"8"_s}});
    project.map({{u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s}});
    project.open();
    project.enter(2, text);
    QCOMPARE(project.stored(0, 2), N);

    // Going to the other frame and back fills the edit from the state again, so the different
    // spellings must all come back as "none".
    project.list()->setCurrentRow(1);
    project.list()->setCurrentRow(0);
    QCOMPARE(project.edit(2)->text(), QStringLiteral("none"));
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    // Only byte 2 changes, from 6 to none. Its neighbours keep their positions, so clearing a byte
    // does not shift the others.
    QCOMPARE(project.savedMap().at(0), (Positions{5, N, 7, 8, 9, 10, 11, 12}));
    // The sent side sees every keystroke; only whole entries are compared here.
    if (side == Side::Receive)
        QCOMPARE(boxes.errors, QStringList());
}

void TestByteMaps::refusedEntries_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("top");
    struct Row
    {
        const char* name;
        const char* bound;
        const char* text;
        const char* top;
    };
    // The last column is the bound minus 1, as the message quotes it: 500 gives 499 and 16 gives
    // 15. With a bound of 0 the top is -1, so even 0 is refused.
    for (const Row& row : {Row{"non", "500", "non", "499"}, Row{"at the bound", "500", "600", "499"},
                           Row{"empty image", "0", "0", "-1"}, Row{"negative", "16", "-3", "15"}}) {
        addSideRows(row.name, [&](const QByteArray& tag, Side side) {
            QTest::newRow(tag.constData()) << side << row.bound << row.text << row.top;
        });
    }
}

void TestByteMaps::refusedEntries()
{
    QFETCH(Side, side);
    QFETCH(QString, bound);
    QFETCH(QString, text);
    QFETCH(QString, top);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.bound(bound);
    project.frames({{u"1"_s, u"8"_s}});
    project.open();

    project.enter(4, text);
    QVERIFY(!boxes.errors.isEmpty());
    QCOMPARE(boxes.errors.last(), byteMessage(4, top));
    // A refusal leaves the state as it was but keeps the typed text in the edit, so the user can
    // correct it.
    QCOMPARE(project.stored(0, 4), N);
    QCOMPARE(project.edit(4)->text(), text);

    // Ends the current action. Within one action the received side does not report the same
    // refused text twice, so without this step the report expected from OK below could be missing.
    QCoreApplication::processEvents();
    boxes.errors.clear();
    if (side == Side::Receive) {
        // The refused text is still pending: OK reports it again and saves nothing.
        QTest::mouseClick(project.ok(), Qt::LeftButton);
        QCOMPARE(boxes.errors, QStringList{byteMessage(4, top)});
        QVERIFY(project.dialog().isVisible());
        QVERIFY(!QFile::exists(project.mapPath()));
        return;
    }
    // The sent side saves what was last accepted.
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList());
    QCOMPARE(project.savedMap().at(0), (Positions{N, N, N, N, N, N, N, N}));
}

void TestByteMaps::hexadecimalEntryIsShownInDecimal()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"1"_s, u"8"_s}, {u"2"_s, u"8"_s}});
    project.open();
    project.enter(1, QStringLiteral("0x1F"));
    // 0x1F is 1 * 16 + 15 = 31. The number is stored, not its spelling, so the edit shows 31 once
    // the frame is loaded again and the file gets B1="31".
    QCOMPARE(project.stored(0, 1), std::uint16_t{31});
    project.list()->setCurrentRow(1);
    project.list()->setCurrentRow(0);
    QCOMPARE(project.edit(1)->text(), QStringLiteral("31"));
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(project.savedMap().at(0).at(0), std::uint16_t{31});
    QVERIFY(test::readFile(project.mapPath()).contains("B1=\"31\""));
}

void TestByteMaps::storedValueAboveALoweredBoundIsKept()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    // A size of 8 allows 0 to 7, so the 20 in the map is out of range from the start. Loading
    // accepts it; the limit applies to entries.
    project.bound(QStringLiteral("8"));
    project.frames({{u"1"_s, u"2"_s}});
    project.map({{u"20"_s, u"3"_s}});
    project.open();
    QCOMPARE(project.edit(1)->text(), QStringLiteral("20"));
    QCOMPARE(project.stored(0, 1), std::uint16_t{20});
    // Showing a text is a change on the sent side, so the out-of-range value is reported there.
    if (side == Side::Send)
        QCOMPARE(boxes.errors, QStringList{byteMessage(1, QStringLiteral("7"))});
    else
        QCOMPARE(boxes.errors, QStringList());

    boxes.errors.clear();
    // OK saves the untouched 20 without complaint, so opening and confirming a project whose image
    // has shrunk does not lose its mapping.
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList());
    QCOMPARE(project.savedMap().at(0), (Positions{20, 3, N, N, N, N, N, N}));
}

void TestByteMaps::cancelLeavesTheMapUntouched()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"1"_s, u"2"_s}});
    project.map({{u"4"_s, u"5"_s}});
    const QByteArray before = test::readFile(project.mapPath());
    project.open();
    // On both sides the 9 has reached the dialog's state by now, so Cancel has a real change to
    // drop and not just unread text.
    project.enter(1, QStringLiteral("9"));
    QTest::mouseClick(project.cancel(), Qt::LeftButton);
    QCOMPARE(project.dialog().result(), int(QDialog::Rejected));
    QVERIFY(!project.dialog().isVisible());
    QCOMPARE(test::readFile(project.mapPath()), before);

    // The second opening must load from the file again. If the dialog kept its state, the
    // cancelled 9 would show here instead of 4.
    project.open();
    QCOMPARE(project.edit(1)->text(), QStringLiteral("4"));
    QCOMPARE(project.stored(0, 1), std::uint16_t{4});
}

void TestByteMaps::unreadableDocumentIsReportedAndNeverOverwritten()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"1"_s, u"2"_s}, {u"2"_s, u"2"_s}});
    // The second frame has length 2, but its row has only B1. That one gap makes the whole map
    // unreadable, and the message counts rows from 1.
    project.map({{u"4"_s, u"5"_s}, {u"6"_s}});
    const QByteArray before = test::readFile(project.mapPath());
    project.open();
    const QString message =
        QString::fromUtf8(coreSide(side).mapFileName.data()) + QStringLiteral(": row 2: the attribute B2 is missing");
    QCOMPARE(boxes.errors, QStringList{message});
    // Nothing is offered for editing, not even the frame list, which is itself readable: saving
    // half-loaded data would overwrite the user's map.
    QCOMPARE(project.list()->count(), 0);
    QVERIFY(!project.panel(1)->isEnabled());

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    // The list was not cleared, so it holds the report from opening and a second one from OK,
    // which refuses to save for the same reason. Cancel still closes the dialog.
    QCOMPARE(boxes.errors, (QStringList{message, message}));
    QVERIFY(project.dialog().isVisible());
    QCOMPARE(test::readFile(project.mapPath()), before);

    QTest::mouseClick(project.cancel(), Qt::LeftButton);
    QVERIFY(!project.dialog().isVisible());
    QCOMPARE(test::readFile(project.mapPath()), before);
}

void TestByteMaps::notWellFormedMapsAreRefusedWithTheirPlace()
{
    QFETCH(Side, side);
    const QByteArray root(side == Side::Send ? "Send_Frames_Info" : "Receive_Frames_Info");
    const QString file = QString::fromUtf8(coreSide(side).mapFileName.data());
    // Each broken document gets a fresh project and a fresh error list, so one case cannot
    // influence the next. The list is built from this side's opening and closing tags.
    for (const test::BrokenDocument& broken : test::notWellFormedDocuments("<" + root + ">", "</" + root + ">")) {
        test::RecordingMessageBoxes boxes;
        Project project(side);
        project.frames({{u"1"_s, u"2"_s}});
        test::writeFile(project.mapPath(), broken.bytes);
        project.open();
        QVERIFY2(boxes.errors.size() == 1 &&
                     boxes.errors.first().startsWith(file + u": "_s + test::NotWellFormedAtLine1),
                 qPrintable(QString::fromUtf8(broken.name) + u": "_s + boxes.errors.join(u'|')));
        QTest::mouseClick(project.ok(), Qt::LeftButton);
        QVERIFY2(project.dialog().isVisible(), broken.name);
        QCOMPARE(test::readFile(project.mapPath()), broken.bytes);
        QTest::mouseClick(project.cancel(), Qt::LeftButton);
    }
}

void TestByteMaps::failedSaveKeepsTheDialogOpen()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"1"_s, u"2"_s}});
    project.map({{u"4"_s, u"5"_s}});
    const QByteArray before = test::readFile(project.mapPath());
    project.open();
    project.enter(2, QStringLiteral("7"));

    // Makes writing fail after five bytes, that is in the middle of the document.
    setWriteFaultAfterBytes(5);
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    // Lifted before the first check, because a failing check returns from the test at once and
    // would leave the fault active for the tests that follow.
    setWriteFaultAfterBytes(std::nullopt);
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors.first().contains(QString::fromUtf8(coreSide(side).mapFileName.data())),
             qPrintable(boxes.errors.first()));
    QVERIFY(project.dialog().isVisible());
    // The old file must be intact byte for byte, with no half-written map in its place, and the 7
    // must still be in the edit. The second OK then saves it without any retyping.
    QCOMPARE(test::readFile(project.mapPath()), before);
    QCOMPARE(project.edit(2)->text(), QStringLiteral("7"));

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QVERIFY(!project.dialog().isVisible());
    QCOMPARE(project.savedMap().at(0), (Positions{4, 7, N, N, N, N, N, N}));
}

void TestByteMaps::sendCommitsOnEveryKeystroke()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Send);
    project.frames({{u"1"_s, u"8"_s}});
    project.map({{u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s}});
    project.open();
    QLineEdit* edit = project.edit(5);
    // Backspace on the selected 3 leaves an empty text, which is stored as none. The next keys
    // store 6 and then 60; the third gives 600, above 499, so it is reported and 60 stays stored
    // while the edit shows 600.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(project.stored(0, 5), N);
    QTest::keyClick(edit, Qt::Key_6);
    QCOMPARE(project.stored(0, 5), std::uint16_t{6});
    QTest::keyClick(edit, Qt::Key_0);
    QCOMPARE(project.stored(0, 5), std::uint16_t{60});
    QCOMPARE(boxes.errors, QStringList());
    QTest::keyClick(edit, Qt::Key_0);
    QCOMPARE(boxes.errors, QStringList{byteMessage(5, QStringLiteral("499"))});
    QCOMPARE(project.stored(0, 5), std::uint16_t{60});
    QCOMPARE(edit->text(), QStringLiteral("600"));

    // Deleting one letter of "none" is refused at once.
    boxes.errors.clear();
    project.edit(6)->setText(QStringLiteral("none"));
    // The cursor has to be at the end so that Backspace turns "none" into "non". That is neither a
    // number nor none, and the stored value stays N.
    project.edit(6)->end(false);
    QTest::keyClick(project.edit(6), Qt::Key_Backspace);
    QCOMPARE(boxes.errors, QStringList{byteMessage(6, QStringLiteral("499"))});
    QCOMPARE(project.stored(0, 6), N);

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(project.savedMap().at(0), (Positions{3, 3, 3, 3, 60, N, 3, 3}));
}

void TestByteMaps::sendSavesOneImageByteForSeveralDataBytes()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Send);
    project.frames({{u"1"_s, u"2"_s}, {u"2"_s, u"2"_s}});
    // Image byte 7 is used three times, twice in one frame and once in the other. On the sent side
    // one image byte may feed several data bytes, so OK does not object. The 0 is a normal
    // position and is kept apart from none.
    project.map({{u"7"_s, u"7"_s}, {u"7"_s, u"0"_s}});
    project.open();
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList());
    QVERIFY(!project.dialog().isVisible());
    QCOMPARE(project.savedMap(), (std::vector<Positions>{{7, 7, N, N, N, N, N, N}, {7, 0, N, N, N, N, N, N}}));
}

void TestByteMaps::receiveCommitsOnlyWhenTheEditIsLeft()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Receive);
    project.frames({{u"1"_s, u"8"_s}});
    project.map({{u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s, u"3"_s}});
    project.open();
    // Both texts are invalid, yet nothing is reported and the stored 3 stays, because typing alone
    // does not commit on the received side and neither edit has been left.
    project.type(1, QStringLiteral("600"));
    project.type(2, QStringLiteral("non"));
    QCOMPARE(boxes.errors, QStringList());
    QCOMPARE(project.stored(0, 1), std::uint16_t{3});

    // The return value tells whether the entry was accepted. On false the message has been shown,
    // the state is unchanged and the text stays for correction.
    QVERIFY(!project.dialog().commitEntryOnLeaving(1));
    QCOMPARE(boxes.errors, QStringList{byteMessage(1, QStringLiteral("499"))});
    QCOMPARE(project.stored(0, 1), std::uint16_t{3});
    QCOMPARE(project.edit(1)->text(), QStringLiteral("600"));
    // Within the same action a second commit of the same text is not reported again.
    QVERIFY(!project.dialog().commitEntryOnLeaving(1));
    QCOMPARE(boxes.errors.size(), 1);

    // Starts a new action for the dialog, after which the corrected entry is judged afresh and
    // accepted.
    QCoreApplication::processEvents();
    project.type(1, QStringLiteral("42"));
    QVERIFY(project.dialog().commitEntryOnLeaving(1));
    QCOMPARE(project.stored(0, 1), std::uint16_t{42});
}

void TestByteMaps::receiveCommitsToTheFrameTheEntryWasTypedFor()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Receive);
    project.frames({{u"1"_s, u"8"_s}, {u"2"_s, u"8"_s}});
    project.open();
    project.type(2, QStringLiteral("7"));
    // Changing the row leaves the edit implicitly. The pending 7 must go to the first frame, for
    // which it was typed, and not to the one just selected, whose byte 2 stays none.
    project.list()->setCurrentRow(1);
    QCOMPARE(project.stored(0, 2), std::uint16_t{7});
    QCOMPARE(project.stored(1, 2), N);
    QCOMPARE(project.edit(2)->text(), QStringLiteral("none"));

    // A refused entry is reported when the list is touched; the other frame is shown.
    project.type(3, QStringLiteral("x"));
    project.list()->setCurrentRow(0);
    QCOMPARE(boxes.errors, QStringList{byteMessage(3, QStringLiteral("499"))});
    // The refused "x" is not stored for the second frame and is gone from the edits once the first
    // frame is shown, so it does not block the later OK.
    QCOMPARE(project.stored(1, 3), N);
    QCOMPARE(project.edit(2)->text(), QStringLiteral("7"));
    QCOMPARE(boxes.errors.size(), 1);

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(project.savedMap().at(0), (Positions{N, 7, N, N, N, N, N, N}));
}

void TestByteMaps::receiveCommitsThePendingEntryOnOk()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Receive);
    project.frames({{u"1"_s, u"2"_s}});
    project.open();
    // The entry is typed but not left, so only OK can commit it. The commit has to come before the
    // save, or the file would hold none for byte 2.
    project.type(2, QStringLiteral("12"));
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList());
    QVERIFY(!project.dialog().isVisible());
    QCOMPARE(project.savedMap().at(0), (Positions{N, 12, N, N, N, N, N, N}));
}

void TestByteMaps::receiveRefusedPendingEntryOnOkAndCancel()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Receive);
    project.frames({{u"1"_s, u"2"_s}});
    project.map({{u"4"_s, u"5"_s}});
    const QByteArray before = test::readFile(project.mapPath());
    project.open();
    project.type(1, QStringLiteral("600"));
    // A refused pending entry stops OK: the message appears, the dialog stays open and nothing is
    // written.
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList{byteMessage(1, QStringLiteral("499"))});
    QVERIFY(project.dialog().isVisible());
    QCOMPARE(test::readFile(project.mapPath()), before);

    // Separates the two clicks into two actions. Otherwise the same text would not be reported a
    // second time and the check after Cancel would fail.
    QCoreApplication::processEvents();
    boxes.errors.clear();
    // Cancel also reports the refused entry but, unlike OK, still closes the dialog with Rejected
    // and leaves the file alone.
    QTest::mouseClick(project.cancel(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList{byteMessage(1, QStringLiteral("499"))});
    QVERIFY(!project.dialog().isVisible());
    QCOMPARE(project.dialog().result(), int(QDialog::Rejected));
    QCOMPARE(test::readFile(project.mapPath()), before);
}

void TestByteMaps::receiveCommitsWhenTheFocusMoves()
{
    test::RecordingMessageBoxes boxes;
    Project project(Side::Receive);
    project.frames({{u"1"_s, u"8"_s}});
    project.open();
    project.dialog().activateWindow();
    // Real focus changes need an active window. Some platforms do not provide one, and there the
    // test is skipped instead of failing.
    if (!QTest::qWaitForWindowActive(&project.dialog()))
        QSKIP("the platform does not activate windows");

    project.edit(1)->setFocus();
    QTRY_VERIFY(project.edit(1)->hasFocus());
    project.type(1, QStringLiteral("12"));
    // Here the commit comes from the focus change itself, not from a direct call as in enter().
    // The retrying checks give the event loop time to deliver it.
    project.edit(2)->setFocus();
    QTRY_COMPARE(project.stored(0, 1), std::uint16_t{12});

    project.type(2, QStringLiteral("600"));
    project.edit(3)->setFocus();
    QTRY_COMPARE(boxes.errors, QStringList{byteMessage(2, QStringLiteral("499"))});
    // After a refusal the focus returns to the edit at fault, although the user had moved on to
    // byte 3.
    QTRY_VERIFY(project.edit(2)->hasFocus());
    QCOMPARE(project.stored(0, 2), N);
    // The focus jumping back is itself a focus change. The short wait would let a second report
    // for the same text surface before the count is checked.
    QTest::qWait(20);
    QCOMPARE(boxes.errors.size(), 1);

    // Tab onto OK or Cancel leaves the edit too.
    for (QWidget* button : {static_cast<QWidget*>(project.ok()), static_cast<QWidget*>(project.cancel())}) {
        boxes.errors.clear();
        project.edit(2)->setFocus();
        QTRY_VERIFY(project.edit(2)->hasFocus());
        project.type(2, QStringLiteral("700"));
        // Only the focus moves to the button and nothing is clicked, so even on Cancel the dialog
        // must stay open and hand the focus back.
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(boxes.errors, QStringList{byteMessage(2, QStringLiteral("499"))});
        QTRY_VERIFY(project.edit(2)->hasFocus());
        QVERIFY(project.dialog().isVisible());
    }
    project.type(2, QStringLiteral("13"));
    project.ok()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(project.stored(0, 2), std::uint16_t{13});
}

void TestByteMaps::receiveCollisions_data()
{
    QTest::addColumn<QList<Frame>>("frames");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("message");
    // The text for an unassigned byte in the file. Many bytes of a row share it, and these must
    // not count as a collision.
    const QString none = QStringLiteral("65535");
    // Frames are gone through in list order, and the message names the later use first: byte 2 of
    // 0x182 meets the 5 already taken by byte 7 of 0x181.
    QTest::newRow("two frames")
        << QList<Frame>{{u"0x181"_s, u"8"_s}, {u"0x182"_s, u"8"_s}}
        << QList<QStringList>{{none, none, none, none, none, none, u"5"_s, none},
                              {none, u"5"_s, none, none, none, none, none, none}}
        << "Error!! The Byte 5 is used in COB ID 0x182 in Byte 2 and in COB ID 0x181 in Byte 7 ";
    QTest::newRow("one frame twice") << QList<Frame>{{u"A"_s, u"3"_s}} << QList<QStringList>{{u"9"_s, none, u"9"_s}}
                                     << "Error!! The Byte 9 is used in COB ID A in Byte 3 and in COB ID A in Byte 1 ";
    // Only the first collision is reported, B against A. The third use, in C, is not mentioned.
    QTest::newRow("three uses") << QList<Frame>{{u"A"_s, u"1"_s}, {u"B"_s, u"1"_s}, {u"C"_s, u"1"_s}}
                                << QList<QStringList>{{u"4"_s}, {u"4"_s}, {u"4"_s}}
                                << "Error!! The Byte 4 is used in COB ID B in Byte 1 and in COB ID A in Byte 1 ";
    // 0x9C40 is 40000, so the comparison works on numbers and not on their spelling. The value is
    // far above the top of 499 but is still loaded and compared.
    QTest::newRow("hand-edited 40000")
        << QList<Frame>{{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}} << QList<QStringList>{{u"40000"_s}, {u"1"_s, u"0x9C40"_s}}
        << "Error!! The Byte 40000 is used in COB ID B in Byte 2 and in COB ID A in Byte 1 ";
}

void TestByteMaps::receiveCollisions()
{
    QFETCH(QList<Frame>, frames);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, message);
    test::RecordingMessageBoxes boxes;
    Project project(Side::Receive);
    project.frames(frames);
    project.map(rows);
    const QByteArray before = test::readFile(project.mapPath());
    project.open();
    // Opening a map with a collision is silent, so the user can repair it; the check comes with
    // OK.
    QCOMPARE(boxes.errors, QStringList());

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList{message});
    QVERIFY(project.dialog().isVisible());
    QCOMPARE(test::readFile(project.mapPath()), before);

    // Clearing every frame but the last resolves the collision (a lone frame is cleared itself) and OK saves.
    for (int k = 0; k < std::max(1, project.list()->count() - 1); ++k) {
        // With three frames k takes 0 and 1, which leaves the 4 in C as its only use. With one
        // frame k takes 0, and that frame is cleared itself.
        project.list()->setCurrentRow(k);
        for (int n = 1; n <= 8; ++n)
            if (project.panel(n)->isEnabled())
                project.enter(n, QStringLiteral("none"));
    }
    QTest::mouseClick(project.ok(), Qt::LeftButton);
    // Still the one message from the first attempt, so neither clearing the bytes nor the second
    // OK reported anything.
    QCOMPARE(boxes.errors, QStringList{message});
    QVERIFY(!project.dialog().isVisible());
}

// Each entry is one step, typed key by key or not; undo shows the frame it concerns.
void TestByteMaps::undoAndRedoByteEntries()
{
    QFETCH(Side, side);
    test::RecordingMessageBoxes boxes;
    Project project(side);
    project.frames({{u"1"_s, u"8"_s}, {u"2"_s, u"8"_s}});
    project.open();
    // Uses type() on both sides, unlike enter(): on the sent side an entry must arrive as several
    // changes to show that they end up as one undo step.
    auto entry = [&](int n, const QString& text) {
        project.type(n, text);
        if (side == Side::Receive)
            project.dialog().commitEntryOnLeaving(n);
    };
    entry(1, QStringLiteral("12"));
    entry(2, QStringLiteral("3"));
    project.list()->setCurrentRow(1);
    entry(1, QStringLiteral("40"));
    // Three entries make three steps, even though "12" and "40" took several keystrokes each.
    // Selecting the other frame adds no step.
    QCOMPARE(project.dialog().undoStack()->count(), 3);

    // The keys go to the edit, but they must undo the dialog's last entry and not the edit's own
    // typing.
    QTest::keyClick(project.edit(1), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(project.stored(1, 1), N);
    QCOMPARE(project.list()->currentRow(), 1);
    QCOMPARE(project.edit(1)->text(), QStringLiteral("none"));
    QTest::keyClick(project.edit(1), Qt::Key_Z, Qt::ControlModifier);
    // The second undo concerns byte 2 of the first frame while the second frame is selected, so
    // the list has to jump back to row 0 for the user to see what changed.
    QCOMPARE(project.list()->currentRow(), 0);
    QCOMPARE(project.stored(0, 2), N);
    QCOMPARE(project.edit(2)->text(), QStringLiteral("none"));
    QCOMPARE(project.edit(1)->text(), QStringLiteral("12"));
    QTest::keyClick(project.list(), Qt::Key_Z, Qt::ControlModifier); // from the frame list too
    QCOMPARE(project.stored(0, 1), N);
    QCOMPARE(project.edit(1)->text(), QStringLiteral("none"));

    // Ctrl+Y and Ctrl+Shift+Z both redo. The first brings back the 12, the second the 3, in the
    // order they were entered.
    QTest::keyClick(project.edit(1), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(project.stored(0, 1), std::uint16_t{12});
    QTest::keyClick(project.edit(1), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(project.stored(0, 2), std::uint16_t{3});
    QCOMPARE(project.edit(2)->text(), QStringLiteral("3"));
    QCOMPARE(boxes.errors, QStringList());

    QTest::mouseClick(project.ok(), Qt::LeftButton);
    // The third entry was undone and not redone, so the 40 is absent from the saved map and the
    // second row is none throughout.
    QCOMPARE(project.savedMap(), (std::vector<Positions>{{12, 3, N, N, N, N, N, N}, {N, N, N, N, N, N, N, N}}));
    // A new opening starts with an empty history. Otherwise undo could reach back to entries from
    // before the documents were loaded again.
    project.open();
    QVERIFY(!project.dialog().undoStack()->canUndo());
}

// Supplies main() with the application object the widgets need. The generated moc file is included
// afterwards because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestByteMaps)
#include "tst_bytemaps.moc"
