// "Import…" in the two frame tables with a DBC file: the signals kept by OK
// (and only by OK), the J1939 source address and the node filter, driven
// through the list's widgets.
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/exchange/FrameImport.h"
#include "core/exchange/SignalFile.h"
#include "gui/documents/FrameImportDialog.h"
#include "gui/documents/FrameTableDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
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

const QString DbcData = QStringLiteral(VELMIRA_TEST_DATA "/dbc");

struct SideCase
{
    QString name;
    const ProjectSide* side;
    std::function<FrameTableDialog*(Workspace&)> create;
};

QList<SideCase> sideCases()
{
    return {
        {u"receive"_s, &ReceivedSide,
         [](Workspace& w) -> FrameTableDialog* { return new ReceivedFramesDialog(w, nullptr); }},
        {u"send"_s, &SentSide, [](Workspace& w) -> FrameTableDialog* { return new SentFramesDialog(w, nullptr); }},
    };
}

// A frame-table dialog over a fresh project, shown, with the message boxes recorded.
class Fixture
{
public:
    explicit Fixture(const SideCase& c) : side(*c.side)
    {
        workspace.projectDir = folder.path().toStdString();
        workspace.setDocumentPaths();
        dialog.reset(c.create(workspace));
        dialog->show();
    }

    // Opens the import of `path` through the "Import…" button; the list, or nullptr.
    FrameImportDialog* import(const QString& path) const
    {
        test::ScriptedOpenFileChooser chooser;
        chooser.answers = {path};
        dialog->findChild<QPushButton*>(u"importButton"_s)->click();
        return dialog->importDialog();
    }

    QString file(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    QString cell(int row, int column = 0) const { return dialog->model()->index(row, column).data().toString(); }
    void clickOk() const { dialog->findChild<QPushButton*>(u"bitbtn1"_s)->click(); }

    // The identifiers of the messages signals.dbc holds, as "0x…".
    QStringList storedSignalIds() const
    {
        auto loaded = loadProjectSignals(workspace.projectDir);
        if (!loaded || !*loaded)
            return {};
        QStringList ids;
        for (const SignalMessage& message : (*loaded)->database.messages)
            ids << u"0x%1"_s.arg(message.id, 0, 16).toUpper().replace(u"0X"_s, u"0x"_s);
        return ids;
    }

    const ProjectSide& side;
    QTemporaryDir folder;
    Workspace workspace;
    test::RecordingMessageBoxes boxes;
    std::unique_ptr<FrameTableDialog> dialog;
};

QStringList listedIds(FrameImportDialog* list)
{
    QStringList ids;
    for (int row = 0; row < list->frameList()->rowCount(); ++row)
        ids << list->frameList()->item(row, 0)->text();
    return ids;
}

QList<bool> ticks(FrameImportDialog* list)
{
    QList<bool> ticked;
    for (int row = 0; row < list->frameList()->rowCount(); ++row)
        ticked << (list->frameList()->item(row, 0)->checkState() == Qt::Checked);
    return ticked;
}

void typeAddress(FrameImportDialog* list, const QString& text)
{
    list->sourceAddress()->setText(text);
    emit list->sourceAddress()->editingFinished();
}

} // namespace

class TestFrameImport : public QObject
{
    Q_OBJECT

private slots:
    void okStoresTheSignalsOfTheSavedFramesOnly();
    void signalsAsTheCommandLineKeepsThem();
    void unreadableSignalFileRefusesTheImport();
    void sourceAddressForJ1939Files();
    void nodeChoiceFiltersTheFrames();
};

// The signals of an import wait for OK, and OK keeps those of the frames the
// saved table holds: Cancel, an undone import or an unticked frame leave none.
void TestFrameImport::okStoresTheSignalsOfTheSavedFramesOnly()
{
    struct Case
    {
        const char* name;
        std::function<void(Fixture&, FrameImportDialog*)> act; // after the list opens
        bool ok;
        QStringList stored;
        QStringList frames; // the first rows of the grid afterwards
    };
    const QList<Case> cases = {
        {"all ticked, OK",
         {},
         true,
         {u"0x100"_s, u"0x101"_s, u"0x102"_s, u"0x103"_s},
         {u"0x100"_s, u"0x101"_s, u"0x102"_s, u"0x103"_s, u""_s}},
        {"one unticked, OK",
         [](Fixture&, FrameImportDialog* list) { list->frameList()->item(1, 0)->setCheckState(Qt::Unchecked); },
         true,
         {u"0x100"_s, u"0x102"_s, u"0x103"_s},
         {u"0x100"_s, u"0x102"_s, u"0x103"_s, u""_s}},
        {"Cancel", {}, false, {}, {}},
        {"import undone, OK",
         [](Fixture& f, FrameImportDialog*) { f.dialog->model()->undoStack()->undo(); },
         true,
         {},
         {u""_s}},
    };
    for (const SideCase& s : sideCases()) {
        for (const Case& c : cases) {
            const QString what = s.name + u": "_s + QString::fromUtf8(c.name);
            Fixture f(s);
            FrameImportDialog* list = f.import(DbcData + u"/nodes.dbc"_s);
            QVERIFY2(list, qPrintable(what));
            const bool undo = QString::fromUtf8(c.name).startsWith(u"import undone"_s);
            if (c.act && !undo)
                c.act(f, list);
            list->importButton()->click();
            QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(what + u": "_s + f.boxes.errors.join(u'|')));
            if (c.act && undo)
                c.act(f, list);
            QVERIFY2(!QFile::exists(f.file("signals.dbc")), qPrintable(what)); // nothing before OK
            if (c.ok)
                f.clickOk();
            else
                f.dialog->findChild<QPushButton*>(u"bitbtn2"_s)->click();
            QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(what + u": "_s + f.boxes.errors.join(u'|')));
            QVERIFY2(!f.dialog->isVisible(), qPrintable(what));
            QCOMPARE(f.storedSignalIds(), c.stored);
            QCOMPARE(QFile::exists(f.file("signals.dbc")), !c.stored.isEmpty());
            QCOMPARE(QFile::exists(f.file(s.side->frameFileName.data())), c.ok);
            // Reopened, the grid shows what was saved.
            f.dialog->show();
            QStringList grid;
            for (int row = 0; row < c.frames.size(); ++row)
                grid << f.cell(row);
            QCOMPARE(grid, c.frames);
        }
    }
}

// The window and `velmira-cli import` write the same signals.dbc through the
// same core code, also when the table holds one of the frames already (its
// signals are updated, as a second import updates them).
void TestFrameImport::signalsAsTheCommandLineKeepsThem()
{
    for (const SideCase& s : sideCases()) {
        Fixture window(s);
        QTemporaryDir cliProject;
        Workspace cli;
        cli.projectDir = cliProject.path().toStdString();
        for (const std::string& dir : {window.workspace.projectDir, cli.projectDir}) {
            writeFile(QString::fromStdString(dir) + u"/signals.dbc"_s,
                      "VERSION \"\"\nBU_: Old\nBO_ 257 BrakeData: 4 Old\n SG_ Stale : 0|8@1+ (1,0) [0|1] \"\" Old\n"
                      "BO_ 999 Other: 1 Old\n");
            auto first = importFrames(dir, (DbcData + u"/twins.dbc"_s).toStdString(), *s.side, {});
            QVERIFY2(first, first ? "" : first.error().message().c_str());
        }
        window.dialog->hide();
        window.dialog->show(); // reload the frames imported above
        FrameImportDialog* list = window.import(DbcData + u"/nodes.dbc"_s);
        QVERIFY(list);
        list->importButton()->click();
        window.clickOk();
        QVERIFY2(window.boxes.errors.isEmpty(), qPrintable(window.boxes.errors.join(u'|')));
        auto report = importFrames(cli.projectDir, (DbcData + u"/nodes.dbc"_s).toStdString(), *s.side, {});
        QVERIFY2(report, report ? "" : report.error().message().c_str());
        const QByteArray fromWindow = readFile(window.file("signals.dbc"));
        QVERIFY2(fromWindow.contains("Pressure") && !fromWindow.contains("Stale") && fromWindow.contains("BO_ 999"),
                 fromWindow.constData());
        QCOMPARE(fromWindow, readFile(cliProject.filePath(u"signals.dbc"_s)));
        QCOMPARE(readFile(window.file(s.side->frameFileName.data())),
                 readFile(cliProject.filePath(QString::fromUtf8(s.side->frameFileName.data()))));
    }
}

// A signals file that cannot be read would be written anew without what it
// holds: the import is refused as the command line refuses it, list open.
void TestFrameImport::unreadableSignalFileRefusesTheImport()
{
    Fixture f(sideCases().front());
    writeFile(f.file("signals.dbc"), "VERSION \"\"\nBO_ 1 A: 8 X\n SG_ S : 0|8@1+ (1,0) [0|1] \"unclosed\n");
    const QByteArray before = readFile(f.file("signals.dbc"));
    FrameImportDialog* list = f.import(DbcData + u"/nodes.dbc"_s);
    QVERIFY(list);
    list->importButton()->click();
    QCOMPARE(f.boxes.errors.size(), 1);
    QVERIFY2(f.boxes.errors[0].startsWith(u"signals.dbc: "_s) &&
                 f.boxes.errors[0].endsWith(u"correct or remove it first"_s),
             qPrintable(f.boxes.errors[0]));
    QVERIFY(list->isVisible());
    QCOMPARE(f.cell(0), QString());
    QCOMPARE(readFile(f.file("signals.dbc")), before);
}

// A J1939 file carries the null address 0xFE: received frames are listed with
// a note naming them, sent ones refused until a source address is given; the
// address goes into every identifier, the list and the stored signals.
void TestFrameImport::sourceAddressForJ1939Files()
{
    const QString nullNote = u"vehicle.dbc: source address 0xFE, the J1939 null address, in 0xCFE48FE EEC1, "_s
                             u"0x18FEF1FE CCVS1: "_s;
    for (const SideCase& s : sideCases()) {
        const bool sent = s.side->isSent();
        const char* name = qPrintable(s.name);
        Fixture f(s);
        FrameImportDialog* list = f.import(DbcData + u"/vehicle.dbc"_s);
        QVERIFY2(list, name);
        QVERIFY2(list->sourceAddress()->isVisible(), name);
        QCOMPARE(listedIds(list), QStringList({u"0xCFE48FE"_s, u"0x18FEF1FE"_s, u"0x500"_s, u"0x600"_s, u"0x800"_s}));
        const QString notes = list->notes()->toPlainText();
        QVERIFY2(notes.contains(nullNote +
                                (sent ? u"a gateway must not transmit from it"_s : u"the ECU sends from its own"_s)),
                 qPrintable(notes));
        QCOMPARE(list->importButton()->isEnabled(), !sent);
        if (sent) {
            list->accept(); // refused while disabled
            QVERIFY(list->isVisible());
            QCOMPARE(f.cell(0), QString());
        }

        for (const char* bad : {"0xFE", "0x100", "1F0"}) {
            typeAddress(list, QString::fromUtf8(bad));
            QVERIFY2(list->notes()->toPlainText().startsWith(
                         u"Source address \"%1\" is not a J1939"_s.arg(QString::fromUtf8(bad))),
                     qPrintable(list->notes()->toPlainText()));
            QVERIFY2(!list->importButton()->isEnabled(), bad);
        }
        // Enter in the field reads the file again; it does not press Import.
        list->sourceAddress()->setFocus();
        list->sourceAddress()->clear();
        QTest::keyClicks(list->sourceAddress(), sent ? u"33"_s : u"0x3d"_s);
        QTest::keyClick(list->sourceAddress(), Qt::Key_Return);
        QVERIFY2(list->isVisible(), name);
        const QString address = sent ? u"21"_s : u"3D"_s;
        // Only the J1939 identifiers take it; 0x800 is an extended frame of plain CAN.
        const QStringList ids{u"0xCFE48"_s + address, u"0x18FEF1"_s + address, u"0x500"_s, u"0x600"_s, u"0x800"_s};
        QCOMPARE(listedIds(list), ids);
        QVERIFY2(!list->notes()->toPlainText().contains(u"0xFE"_s), qPrintable(list->notes()->toPlainText()));
        QVERIFY2(list->importButton()->isEnabled(), name);
        list->importButton()->click();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        QCOMPARE(f.cell(0), u"0xCFE48"_s + address);
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        QCOMPARE(f.storedSignalIds(), ids);
    }

    // A file that is not J1939 offers no source address.
    Fixture plain(sideCases().front());
    FrameImportDialog* list = plain.import(DbcData + u"/nodes.dbc"_s);
    QVERIFY(list);
    QVERIFY(!list->sourceAddress()->isVisible());
}

// "Node" lists the file's nodes after "all nodes" and lists again the
// messages the chosen node receives a signal of (received) or sends (sent),
// keeping the ticks of frames listed before; OK keeps only their signals.
void TestFrameImport::nodeChoiceFiltersTheFrames()
{
    for (const SideCase& s : sideCases()) {
        const bool sent = s.side->isSent();
        const char* name = qPrintable(s.name);
        Fixture f(s);
        FrameImportDialog* list = f.import(DbcData + u"/nodes.dbc"_s);
        QVERIFY2(list, name);
        QComboBox* node = list->nodeChoice();
        QVERIFY2(node->isVisible(), name);
        QStringList items;
        for (int i = 0; i < node->count(); ++i)
            items << node->itemText(i);
        QCOMPARE(items, QStringList({u"all nodes"_s, u"Engine"_s, u"Brake"_s, u"Dash"_s}));
        QCOMPARE(node->currentText(), u"all nodes"_s);
        QCOMPARE(listedIds(list), QStringList({u"0x100"_s, u"0x101"_s, u"0x102"_s, u"0x103"_s}));
        list->frameList()->item(0, 0)->setCheckState(Qt::Unchecked);

        // Engine sends 0x100 and 0x103; Dash receives a signal of 0x100 and 0x101.
        node->setCurrentText(sent ? u"Engine"_s : u"Dash"_s);
        const QStringList kept = sent ? QStringList{u"0x100"_s, u"0x103"_s} : QStringList{u"0x100"_s, u"0x101"_s};
        QCOMPARE(listedIds(list), kept);
        QCOMPARE(ticks(list), QList<bool>({false, true}));
        QVERIFY2(list->findChild<QLabel*>(u"importSummary"_s)->text().contains(u"2 frame(s) found"_s), name);
        node->setCurrentText(u"all nodes"_s);
        QCOMPARE(listedIds(list).size(), 4);
        node->setCurrentText(sent ? u"Engine"_s : u"Dash"_s);

        list->importButton()->click();
        QCOMPARE(f.cell(0), kept[1]);
        QCOMPARE(f.cell(1), QString());
        f.clickOk();
        QVERIFY2(f.boxes.errors.isEmpty(), qPrintable(f.boxes.errors.join(u'|')));
        // The signals of the frame left unticked are not kept, those of the node's other frame are.
        QCOMPARE(f.storedSignalIds(), QStringList({kept[1]}));
        const QByteArray stored = readFile(f.file("signals.dbc"));
        QVERIFY2(stored.contains("BU_: Engine Brake Dash"), stored.constData());
    }
}

QTEST_MAIN(TestFrameImport)
#include "tst_frameimport.moc"
