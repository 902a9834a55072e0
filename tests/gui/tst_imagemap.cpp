// The "Image Map" window, opened from both byte-map dialogs.

#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/imagemap/ImageMapExport.h"
#include "gui/app/Windows.h"
#include "gui/documents/ByteMapDialogs.h"
#include "gui/imagemap/ImageMapView.h"
#include "gui/imagemap/ImageMapWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

using namespace velmira;
using gui::ByteMapDialog;
using gui::ImageMapWindow;

namespace {

// A project with one side's documents (frames of eight bytes) and its dialog.
class Project
{
public:
    // Builds a project from scratch: parameter file, frame list and byte map go to disk first, and
    // then the dialog opens on them. cobIds and rows may differ in length, which gives a map with
    // more rows than the frame list has frames.
    Project(bool receive, int imageBytes, const QStringList& cobIds, const QList<QStringList>& rows)
        : m_receive(receive)
    {
        // The folder has to be set before setDocumentPaths(), since the writes below use the paths
        // that call leaves in the workspace.
        m_workspace.projectDir = m_folder.path().toStdString();
        m_workspace.setDocumentPaths();
        const ProjectSide& side = receive ? ReceivedSide : SentSide;
        // The element holding the image size differs by side. For the send side and 20 bytes the
        // file reads <Par_Gen><Eth_NumByte_OUT>20</Eth_NumByte_OUT></Par_Gen>.
        const QString bound = QString::fromUtf8(side.sizeElement().data());
        test::writeFile(path(m_workspace.communicationPath),
                        QStringLiteral("<Par_Gen><%1>%2</%1></Par_Gen>").arg(bound).arg(imageBytes).toUtf8());
        const QString list = QString::fromUtf8(side.frameList.data());
        QString frames = QStringLiteral("<F><%1>").arg(list);
        // Both %1 take the COB ID, so 0x181 gets the mnemonic M0x181, the text the legend and
        // table checks look for.
        for (const QString& cobId : cobIds)
            frames += QStringLiteral("<row Cob_Id=\"%1\" Dimension=\"8\" Mnemonic=\"M%1\"/>").arg(cobId);
        test::writeFile(path(receive ? m_workspace.receivedFramesPath : m_workspace.sentFramesPath),
                        (frames + QStringLiteral("</%1></F>").arg(list)).toUtf8());
        // A row shorter than eight bytes is padded with 65535, the value for a frame byte without
        // an image byte. The row {3, 4} becomes B1="3" B2="4" and B3 to B8="65535".
        QString map = QStringLiteral("<M>");
        for (const QStringList& row : rows) {
            map += QStringLiteral("<row");
            for (int n = 1; n <= 8; ++n)
                map += QStringLiteral(" B%1=\"%2\"").arg(n).arg(n <= row.size() ? row[n - 1] : QStringLiteral("65535"));
            map += QStringLiteral("/>");
        }
        test::writeFile(mapPath(), (map + QStringLiteral("</M>")).toUtf8());
        openDialog();
    }
    // A copy of the example project `name`, in a folder of that name, with its receive dialog.
    explicit Project(const QString& name) : m_receive(true)
    {
        const QDir example(QStringLiteral(VELMIRA_EXAMPLES "/") + name);
        // The copy keeps the folder name of the example, because the PLC export test expects a
        // proposed file name made with it, Line1-plc.L5X.
        m_workspace.projectDir = QDir(m_folder.path()).filePath(name).toStdString();
        m_workspace.setDocumentPaths();
        // Just the XML documents are copied. A test that needs the example's signals.dbc has to
        // write it itself, as exportsPlcCodeInTheFormatOfItsFile() does.
        for (const QString& file : example.entryList({QStringLiteral("*.xml")}, QDir::Files))
            test::writeFile(path(m_workspace.projectDir) + QLatin1Char('/') + file,
                            test::readFile(example.filePath(file)));
        openDialog();
    }
    // Hides the dialog directly instead of going through OK or Cancel, so a test may end with it
    // open and with entries not saved. After a test that closed it, this does nothing.
    ~Project() { m_dialog->hide(); }

    QString mapPath() const { return path(m_receive ? m_workspace.receivedMapPath : m_workspace.sentMapPath); }
    // The temporary folder, where tests put their exports. For a project made from rows it is also
    // the project folder; for a copied example projectDir() lies one level below, so exports do
    // not land among its documents.
    QString folder() const { return m_folder.path(); }
    QString projectDir() const { return path(m_workspace.projectDir); }
    ByteMapDialog& dialog() const { return *m_dialog; }
    // Finds a button by its object name at any depth, or gives nullptr when there is none by that
    // name. bitbtn1 is OK and bitbtn2 is Cancel.
    QPushButton* button(const char* name) const { return m_dialog->findChild<QPushButton*>(QString::fromUtf8(name)); }
    QListWidget* list() const { return m_dialog->findChild<QListWidget*>(QStringLiteral("ListBox1")); }
    // The fields count from 1 and the stored positions from 0: edit(2) shows positions[1] of the
    // selected frame.
    QLineEdit* edit(int n) const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); }

    // Opens the image map as the user does, from the dialog's bottom bar.
    ImageMapWindow* openMap() const
    {
        // A real click, so the button's own connection is tested too. Pending events are then
        // handled so that the window is laid out before a test asks for cell rectangles or pixels.
        // The cast gives nullptr if no image map window came up.
        QTest::mouseClick(button("imageMapButton"), Qt::LeftButton);
        QCoreApplication::processEvents();
        return qobject_cast<ImageMapWindow*>(m_dialog->imageMapWindow());
    }

private:
    static QString path(const std::string& text) { return QString::fromStdString(text); }
    void openDialog()
    {
        // The side picks the dialog class; the base class pointer lets the tests treat both alike.
        if (m_receive)
            m_dialog = std::make_unique<gui::ReceivedByteMapDialog>(m_workspace, nullptr);
        else
            m_dialog = std::make_unique<gui::SentByteMapDialog>(m_workspace, nullptr);
        m_dialog->show();
        QCoreApplication::processEvents();
    }

    // Chooses the map file in mapPath() and the dialog class in openDialog(), so it has to be set
    // before either is called.
    bool m_receive;
    // Deletes itself with its contents when the project goes out of scope. The order of these
    // members matters: they are destroyed from the last to the first, so the dialog goes before
    // the workspace it was built with, and the folder goes after both.
    QTemporaryDir m_folder;
    Workspace m_workspace;
    std::unique_ptr<ByteMapDialog> m_dialog;
};

// Every text the picture writes, the legend's among them.
QStringList labelTexts(const ImageMapWindow* window)
{
    QStringList texts;
    for (const PictureLabel& label : window->view()->picture().labels)
        texts << QString::fromStdString(label.text);
    return texts;
}

// The index is an image byte counted from 0. at() makes an index past the image fail loudly
// instead of reading beyond the end.
ImageByteState stateOf(const ImageMapWindow* window, std::size_t index)
{
    return window->view()->map().bytes.at(index).state;
}

// Paints the view and reads one pixel near the lower left corner of the cell, 3 to the right of
// its left edge and 4 less than its height down. That spot shows the plain fill, clear of the mark
// in the upper right corner. The cell rectangle is in widget coordinates, which match image pixels
// at a device pixel ratio of 1.
QColor pixelIn(gui::ImageMapView* view, std::size_t index)
{
    const QRect cell = view->cellRect(index);
    return view->grab().toImage().pixelColor(cell.topLeft() + QPoint(3, cell.height() - 4));
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() once before them. The
// tests share no project: each builds its own in a fresh temporary folder. What can leak from one
// to the next is the process environment, so the two tests that set SOURCE_DATE_EPOCH unset it at
// their end.
class TestImageMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { gui::linkWindows(); }
    void opensFromBothDialogs_data();
    void opensFromBothDialogs();
    void collisionIsRed();
    void sharedOutputByteIsMarkedNotAnError();
    void clickSelectsTheFrameAndByte();
    void mappedByteShowsItsSignal();
    void longSignalListsWrapInsideTheLegend();
    void legendExplainsTheStatesAndIsExported();
    void autoMapWithNothingToMapSaysSo();
    void alignedAutoMapPlacesEachFrameInOneRun();
    void autoMapPassesThePollByte();
    void followsTheEntries();
    void autoMapFillsTheDialogUntilOk();
    void autoMapRefusalIsShown();
    void exportsThroughTheChooser();
    void exportsPlcTagsOfTheSavedDocuments();
    void tagExportSavesTheEntriesOnScreenFirst();
    void offersEveryTagFormatWithItsFile();
    void exportsPlcCodeInTheFormatOfItsFile();
};

// A used byte names, on hover, the signal its frame byte carries; the legend lists each frame's signals.
void TestImageMap::mappedByteShowsItsSignal()
{
    // Image bytes 3 and 4 hold bytes 1 and 2 of the first frame, and image byte 10 holds byte 1 of
    // the second.
    Project project(true, 20, {u"0x181"_s, u"0x182"_s}, {{u"3"_s, u"4"_s}, {u"10"_s}});
    // 385 is 0x181, the first frame. The signal is 16 bits long from bit 0, so it covers frame
    // bytes 1 and 2, and hovering image byte 4, the second of them, has to name it.
    test::writeFile(project.projectDir() + QStringLiteral("/signals.dbc"),
                    "BO_ 385 Engine: 8 Ecu\n SG_ EngineSpeed : 0|16@1+ (0.125,0) [0|8000] \"rpm\" Gw\n");
    // The dialog was first shown in the constructor, before signals.dbc existed.
    project.dialog().hide();
    project.dialog().show(); // reads the documents and the signals again
    QCoreApplication::processEvents();
    ImageMapWindow* window = project.openMap();
    QVERIFY(window && window->isVisible());
    const QString used = window->view()->cellToolTip(4);
    QVERIFY2(used.contains(QStringLiteral("Signals of row 1 byte 2: EngineSpeed")), qPrintable(used));
    // Image byte 10 belongs to 0x182, which the DBC file does not describe, so its tooltip has no
    // signal line.
    QVERIFY(!window->view()->cellToolTip(10).contains(QStringLiteral("Signals")));
    // The legend under the grid names every frame in the image, with its signals where known.
    const QStringList legend = labelTexts(window);
    QVERIFY2(legend.contains(QStringLiteral("row 1 COB ID 0x181 M0x181: EngineSpeed")), qPrintable(legend.join(u'|')));
    QVERIFY2(legend.contains(QStringLiteral("row 2 COB ID 0x182 M0x182")), qPrintable(legend.join(u'|')));
}

// A frame's signals too many for one legend line wrap, and no line runs past the picture in the font it is painted in.
void TestImageMap::longSignalListsWrapInsideTheLegend()
{
    // One mapped byte is enough to bring the frame, and with it the full signal list, into the
    // legend.
    Project project(true, 20, {QStringLiteral("0x181")}, {{QStringLiteral("3")}});
    // Of capitals as wide as the font has: a line cut by counting characters runs past the picture.
    const QStringList names{
        QString(60, QLatin1Char('W')) + QStringLiteral("_MAX"), QStringLiteral("MOTOR_WINDING_MAXIMUM_WARMTH"),
        QStringLiteral("WATER_MOMENTUM_WAVE_WARNING"), QStringLiteral("INVERTER_WARNING_MEMORY_WORD")};
    QByteArray dbc = "BO_ 385 Drive: 8 Ecu\n";
    // Four one-bit signals on bits 0 to 3, so they all sit in byte 1 of the frame, the byte that
    // is mapped.
    for (int i = 0; i < names.size(); ++i)
        dbc += QStringLiteral(" SG_ %1 : %2|1@1+ (1,0) [0|1] \"\" Gw\n").arg(names[i]).arg(i).toUtf8();
    test::writeFile(project.projectDir() + QStringLiteral("/signals.dbc"), dbc);
    project.dialog().hide();
    project.dialog().show();
    QCoreApplication::processEvents();
    const gui::ImageMapView* view = project.openMap()->view();
    // Measured with the view's own font, because the wrapping has to hold for the width in pixels,
    // not for a number of characters.
    const QFontMetrics metrics(view->font());
    QString legend;
    for (const PictureLabel& label : view->picture().labels) {
        const QString text = QString::fromStdString(label.text);
        QVERIFY2(label.x + metrics.horizontalAdvance(text) <= view->width(), qPrintable(text));
        // A line ends after a comma and a blank, or inside a name too long for any line.
        legend += (legend.endsWith(QLatin1Char(',')) ? QStringLiteral(" ") : QString()) + text;
    }
    // The labels were joined again above, so a name split over two lines reads whole here. A
    // character lost or doubled at a break would make this fail.
    for (const QString& name : names)
        QVERIFY2(legend.contains(name), qPrintable(name));
}

// The legend explains each colour and mark of the side; the PNG and the SVG carry it.
void TestImageMap::legendExplainsTheStatesAndIsExported()
{
    test::ScriptedSaveFileChooser chooser;
    for (const bool receive : {true, false}) {
        // One mapped byte gives an image with free and used bytes but no collision, shared byte or
        // byte beyond the end. The legend has to explain those states all the same.
        Project project(receive, 20, {u"0x181"_s}, {{u"3"_s}});
        ImageMapWindow* window = project.openMap();
        const QStringList legend = labelTexts(window);
        const QStringList expected =
            receive ? QStringList{u"free"_s, u"used: one colour per frame"_s,
                                  u"collision: filled by several frame bytes"_s, u"beyond the image size"_s}
                    : QStringList{u"free"_s, u"used: one colour per frame"_s, u"shared: read by several frame bytes"_s,
                                  u"beyond the image size"_s, u"P: CAN poll byte (EtherNetIP_CAN_Polls)"_s};
        for (const QString& text : expected)
            QVERIFY2(legend.contains(text), qPrintable(text));
        // The loop above proves the poll line present on the send side; this also proves it absent
        // on the receive side.
        QCOMPARE(legend.contains(QStringLiteral("P: CAN poll byte (EtherNetIP_CAN_Polls)")), !receive);

        // Each sample is painted below the grid in its colour.
        const ImagePicture& picture = window->view()->picture();
        // Receive has 4 state samples and 1 for the frame, so 5; send has 5 and 1, so 6.
        QCOMPARE(picture.swatches.size(), std::size_t(expected.size() + 1)); // and the frame's line
        const QImage painted = window->view()->grab().toImage();
        for (const PictureSwatch& swatch : picture.swatches) {
            // The last cell's top plus the cell height is the lower edge of the grid.
            QVERIFY(swatch.y > picture.cells.back().y + CellHeight);
            // Just the plain samples are compared by pixel, since a hatch, a mark or the poll
            // letter may cover the point read here.
            if (!swatch.hatched && !swatch.marked && !swatch.poll)
                QCOMPARE(painted.pixelColor(swatch.x + 4, swatch.y + SwatchHeight - 4),
                         QColor(swatch.fill.r, swatch.fill.g, swatch.fill.b));
        }

        const QString png = project.folder() + QStringLiteral("/picture.png");
        const QString svg = project.folder() + QStringLiteral("/picture.svg");
        // Taken in order, one per export: the first call writes the PNG, the second the SVG.
        chooser.answers = {png, svg};
        window->exportPicture();
        window->exportPicture();
        // The picture height counts the legend, so a PNG that stopped at the grid would be too
        // short.
        QCOMPARE(QImage(png).height(), picture.height);
        const QByteArray written = test::readFile(svg);
        QCOMPARE(written.count("class=\"swatch\""), picture.swatches.size());
        for (const QString& text : expected)
            QVERIFY2(written.contains(text.toUtf8()), qPrintable(text));
        QVERIFY(written.contains("row 1 COB ID 0x181 M0x181"));
    }
}

// With every data byte in use already placed, "Auto map" says so and changes nothing.
void TestImageMap::autoMapWithNothingToMapSaysSo()
{
    test::RecordingMessageBoxes boxes;
    for (const bool align : {false, true}) {
        // One recorder serves both passes. Without clearing it, the second pass would find two
        // messages instead of one.
        boxes.messages.clear();
        // Bytes 1 to 8 sit on image bytes 3 to 10, which leaves none to place although the image
        // still has free bytes.
        Project project(true, 20, {u"0x181"_s}, {{u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s}});
        ImageMapWindow* window = project.openMap();
        window->findChild<QCheckBox*>(QStringLiteral("alignCheck"))->setChecked(align);
        // A copy, not a reference: it must keep the old positions to be compared with the state
        // after the click.
        const auto before = project.dialog().state().entries[0].positions;
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("autoMapButton")), Qt::LeftButton);
        QCOMPARE(boxes.messages, QStringList{QStringLiteral(
                                     "Nothing to map: every data byte in use already has a byte of the input image.")});
        QCOMPARE(boxes.errors, QStringList());
        QVERIFY(project.dialog().state().entries[0].positions == before);
        // Not even an empty step may land on the undo stack, or the user's next undo would appear
        // to do nothing.
        QCOMPARE(project.dialog().undoStack()->count(), 0);
    }
}

// With "Align" ticked, the second frame skips the free byte 0 and the odd start 9 for its 16-bit signal.
void TestImageMap::alignedAutoMapPlacesEachFrameInOneRun()
{
    // The first frame has its byte 2 on image byte 1 and seven bytes unset. The second frame has
    // all eight unset.
    Project project(true, 20, {u"0x181"_s, u"0x182"_s}, {{u"65535"_s, u"1"_s}, {}});
    // 386 is 0x182, the second frame. Its signal starts at frame byte 1 and is 16 bits long, so
    // the run must begin on an even image byte.
    test::writeFile(project.projectDir() + QStringLiteral("/signals.dbc"),
                    "BO_ 386 Pump: 8 Ecu\n SG_ Flow : 0|16@1+ (1,0) [0|0] \"\" Gw\n");
    project.dialog().hide();
    project.dialog().show();
    QCoreApplication::processEvents();
    ImageMapWindow* window = project.openMap();
    auto* align = window->findChild<QCheckBox*>(QStringLiteral("alignCheck"));
    QVERIFY(align);
    align->setChecked(true);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("autoMapButton")), Qt::LeftButton);
    const auto& entries = project.dialog().state().entries;
    // Image byte 0 is free but stands alone before the used byte 1, so the seven unset bytes go
    // together onto 2 to 8.
    QCOMPARE(entries.at(0).positions, (std::array<std::uint16_t, 8>{2, 1, 3, 4, 5, 6, 7, 8}));
    // The next free byte is 9. The 16-bit signal moves the start to 10, and the frame fills 10 to
    // 17 in one run.
    QCOMPARE(entries.at(1).positions, (std::array<std::uint16_t, 8>{10, 11, 12, 13, 14, 15, 16, 17}));
}

// The PLC writes the CAN poll byte (output byte 1 here): "Auto map", aligned
// or not, never puts a frame byte on it.
void TestImageMap::autoMapPassesThePollByte()
{
    for (bool aligned : {false, true}) {
        // No byte is mapped yet, so a plain fill from the start of the image would put frame byte
        // 2 on image byte 1, the poll byte.
        Project project(false, 20, {u"0x201"_s}, {{}});
        // Replaces the parameter file the constructor wrote. The image size has to be given again,
        // as the whole file is overwritten.
        test::writeFile(project.projectDir() + QStringLiteral("/pargen.xml"),
                        "<Par_Gen><Eth_NumByte_OUT>20</Eth_NumByte_OUT><EtherNetIP_En_CAN_Polls>1</"
                        "EtherNetIP_En_CAN_Polls><EtherNetIP_CAN_Polls>1</EtherNetIP_CAN_Polls></Par_Gen>");
        project.dialog().hide();
        project.dialog().show();
        QCoreApplication::processEvents();
        ImageMapWindow* window = project.openMap();
        QVERIFY(window);
        window->findChild<QCheckBox*>(QStringLiteral("alignCheck"))->setChecked(aligned);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("autoMapButton")), Qt::LeftButton);
        const auto& positions = project.dialog().state().entries.at(0).positions;
        QVERIFY2(std::ranges::find(positions, std::uint16_t(1)) == positions.end(), aligned ? "aligned" : "plain");
        // Keeps the check above from passing just because nothing was placed: 20 bytes less the
        // poll byte leave plenty for eight.
        QVERIFY2(std::ranges::find(positions, NoImageByte) == positions.end(), aligned ? "aligned" : "plain");
    }
}

// Qt Test calls this before opensFromBothDialogs(), matching them by the _data suffix, and runs
// that test once per row. The string literals are stored as QString, which is the type QFETCH has
// to ask for.
void TestImageMap::opensFromBothDialogs_data()
{
    QTest::addColumn<bool>("receive");
    QTest::addColumn<QString>("image");
    QTest::newRow("send") << false << "output";
    QTest::newRow("receive") << true << "input";
}

// Checks where the button sits in the bottom bar, that the map shows the side of the dialog it was
// opened from, and that it closes along with the dialog.
void TestImageMap::opensFromBothDialogs()
{
    QFETCH(bool, receive);
    QFETCH(QString, image);
    Project project(receive, 20, {u"0x181"_s}, {{u"3"_s, u"4"_s}});
    QPushButton* ok = project.button("bitbtn1");
    QPushButton* cancel = project.button("bitbtn2");
    QPushButton* open = project.button("imageMapButton");
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Image Map"));
    // In the bottom bar with OK and Cancel, left of both, which stay at the right edge.
    QCOMPARE(open->geometry().center().y(), ok->geometry().center().y());
    QVERIFY(open->geometry().right() < ok->geometry().left());
    QVERIFY(ok->geometry().right() < cancel->geometry().left());
    QVERIFY(project.dialog().width() - cancel->geometry().right() < 20);

    ImageMapWindow* window = project.openMap();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Image Map"));
    const ImageMap& map = window->view()->map();
    QCOMPARE(QString::fromUtf8(map.side->imageName.data()), image);
    QCOMPARE(map.bytes.size(), std::size_t(20));
    QCOMPARE(map.bytes[3].state, ImageByteState::Used);
    // Image bytes count from 0 but frame bytes from 1, so image byte 4 is owned by frame byte 2.
    QCOMPARE(map.bytes[4].owners.at(0).frameByte, 2);
    QCOMPARE(stateOf(window, 5), ImageByteState::Free);

    // Closing the dialog closes its map.
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The pointer is used after the dialog has closed, so the window has to be hidden at this
    // point and not yet deleted.
    QVERIFY(!window->isVisible());
}

// Byte 2 of the first frame and byte 1 of the second both fill input byte 17, which makes a
// collision. Bytes 0 and 1 show next to it that a byte with one owner keeps the frame's colour and
// a free one the free colour.
void TestImageMap::collisionIsRed()
{
    Project project(true, 40, {u"0x181"_s, u"0x182"_s}, {{u"0"_s, u"17"_s}, {u"17"_s}});
    ImageMapWindow* window = project.openMap();
    QCOMPARE(stateOf(window, 17), ImageByteState::Collision);
    QCOMPARE(pixelIn(window->view(), 17), QColor(CollisionColour.r, CollisionColour.g, CollisionColour.b));
    QCOMPARE(pixelIn(window->view(), 0), QColor(frameColour(0).r, frameColour(0).g, frameColour(0).b));
    QCOMPARE(pixelIn(window->view(), 1), QColor(FreeCellColour.r, FreeCellColour.g, FreeCellColour.b));
}

// The same overlap as in collisionIsRed(), but on the output side, where several frame bytes may
// read one image byte. The third row has no frame in the list and points to 45, past the 40 bytes,
// and the map still must report no error.
void TestImageMap::sharedOutputByteIsMarkedNotAnError()
{
    Project project(false, 40, {u"0x181"_s, u"0x182"_s}, {{u"0"_s, u"17"_s}, {u"17"_s}, {u"45"_s}});
    ImageMapWindow* window = project.openMap();
    QCOMPARE(stateOf(window, 17), ImageByteState::Shared);
    // A shared byte keeps the colour of its first frame; the mark in the upper right corner is
    // what sets it apart.
    QCOMPARE(pixelIn(window->view(), 17), QColor(frameColour(0).r, frameColour(0).g, frameColour(0).b));
    const QRect cell = window->view()->cellRect(17);
    QCOMPARE(window->view()->grab().toImage().pixelColor(cell.topRight() + QPoint(-2, 1)),
             QColor(MarkColour.r, MarkColour.g, MarkColour.b));
    QVERIFY(!window->view()->map().hasErrors());
}

// Image byte 9 is filled by byte 2 of the third frame, so a click there has to select list row 2,
// counted from 0, and put the cursor into Edit2.
void TestImageMap::clickSelectsTheFrameAndByte()
{
    Project project(true, 40, {u"0x181"_s, u"0x182"_s, u"0x183"_s}, {{u"0"_s}, {u"1"_s}, {u"65535"_s, u"9"_s}});
    ImageMapWindow* window = project.openMap();
    QCOMPARE(project.list()->currentRow(), 0);
    QTest::mouseClick(window->view(), Qt::LeftButton, {}, window->view()->cellRect(9).center());
    QCOMPARE(project.list()->currentRow(), 2);
    // focusWidget() gives the child the dialog would focus, so the check holds even when the
    // test's window is not the active one.
    QCOMPARE(project.dialog().focusWidget(), project.edit(2));
    // A free cell selects nothing.
    QTest::mouseClick(window->view(), Qt::LeftButton, {}, window->view()->cellRect(30).center());
    QCOMPARE(project.list()->currentRow(), 2);
}

// Setting the text is enough to move the byte from 3 to 12 in the open map, without leaving the
// field or pressing OK.
void TestImageMap::followsTheEntries()
{
    Project project(false, 20, {u"0x181"_s}, {{u"3"_s}});
    ImageMapWindow* window = project.openMap();
    QCOMPARE(stateOf(window, 3), ImageByteState::Used);
    project.edit(1)->setText(QStringLiteral("12"));
    QCOMPARE(stateOf(window, 3), ImageByteState::Free);
    QCOMPARE(stateOf(window, 12), ImageByteState::Used);
}

// Unset bytes take the lowest free image bytes in frame order. With 0 and 5 taken, bytes 2, 4, 5,
// 6, 7 and 8 of the first frame go to 1, 2, 3, 4, 6 and 7, and the second frame follows on 8 to
// 15.
void TestImageMap::autoMapFillsTheDialogUntilOk()
{
    Project project(true, 40, {u"0x181"_s, u"0x182"_s}, {{u"0"_s, u"65535"_s, u"5"_s}, {}});
    const QByteArray before = test::readFile(project.mapPath());
    ImageMapWindow* window = project.openMap();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("autoMapButton")), Qt::LeftButton);
    // A reference into the dialog's state, so the checks after undo and redo read the current
    // positions.
    const auto& entries = project.dialog().state().entries;
    QCOMPARE(entries[0].positions[0], std::uint16_t(0)); // set positions stay
    QCOMPARE(entries[0].positions[1], std::uint16_t(1));
    QCOMPARE(entries[0].positions[2], std::uint16_t(5));
    QCOMPARE(entries[0].positions[3], std::uint16_t(2));
    QCOMPARE(entries[0].positions[7], std::uint16_t(7));
    QCOMPARE(entries[1].positions[0], std::uint16_t(8));
    QCOMPARE(entries[1].positions[7], std::uint16_t(15));
    QCOMPARE(project.edit(2)->text(), QStringLiteral("1"));
    QCOMPARE(stateOf(window, 15), ImageByteState::Used);
    QCOMPARE(stateOf(window, 16), ImageByteState::Free);
    // Auto map changes the dialog's entries alone; the file on disk stays as it was until OK.
    QCOMPARE(test::readFile(project.mapPath()), before);

    // One undo takes the whole auto-map back, and redo brings it again.
    project.dialog().undo();
    // The step covers 14 positions, 6 in the first frame and 8 in the second, so both frames are
    // checked.
    QCOMPARE(entries[0].positions[1], NoImageByte);
    QCOMPARE(entries[1].positions[7], NoImageByte);
    QCOMPARE(stateOf(window, 15), ImageByteState::Free);
    project.dialog().redo();
    QCOMPARE(entries[1].positions[7], std::uint16_t(15));

    QTest::mouseClick(project.button("bitbtn1"), Qt::LeftButton);
    QVERIFY(!project.dialog().isVisible());
    // The jump from 4 to 6 is image byte 5, which B3 held before the auto map.
    QVERIFY(test::readFile(project.mapPath()).contains(R"(B1="0" B2="1" B3="5" B4="2" B5="3" B6="4" B7="6" B8="7")"));
}

// Seven unset bytes of the first frame and eight of the second make 15, while 10 bytes less the
// one in use leave 9.
void TestImageMap::autoMapRefusalIsShown()
{
    test::RecordingMessageBoxes boxes;
    Project project(false, 10, {u"0x181"_s, u"0x182"_s}, {{u"0"_s}, {}});
    ImageMapWindow* window = project.openMap();
    // Copies the positions of all entries, so that the state before and after the click can be
    // compared.
    const auto positions = [&project] {
        std::vector<std::array<std::uint16_t, 8>> all;
        for (const ByteMapEntry& entry : project.dialog().state().entries)
            all.push_back(entry.positions);
        return all;
    };
    const auto before = positions();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("autoMapButton")), Qt::LeftButton);
    QCOMPARE(boxes.errors, QStringList{QStringLiteral("Send_Info.xml: 15 bytes to map, but only 9 free bytes in the "
                                                      "output image of 10 bytes (Eth_NumByte_OUT)")});
    // All or nothing: the first frame's seven bytes would have fitted into the nine free ones, yet
    // they stay unset too.
    QVERIFY(positions() == before);
}

// Runs both exports through the scripted chooser and compares the SVG and the table, byte for
// byte, with what the core renderers give for the same map.
void TestImageMap::exportsThroughTheChooser()
{
    test::RecordingMessageBoxes boxes;
    test::ScriptedSaveFileChooser chooser;
    Project project(true, 20, {u"0x181"_s}, {{u"3"_s, u"4"_s}});
    ImageMapWindow* window = project.openMap();
    const QString png = project.folder() + QStringLiteral("/picture.png");
    const QString svg = project.folder() + QStringLiteral("/picture.svg");
    const QString csv = project.folder() + QStringLiteral("/table.csv");
    // The chosen suffix decides the format, so the same call writes a PNG and then an SVG. The
    // empty name stands for a cancelled chooser.
    chooser.answers = {png, svg, QString()};
    window->exportPicture();
    window->exportPicture();
    window->exportPicture(); // cancelled
    QCOMPARE(chooser.calls, 3);
    QVERIFY(chooser.lastFilters.contains(QStringLiteral("*.svg")));
    QVERIFY(test::readFile(png).startsWith("\x89PNG"));
    // The renderers take a list of maps; the window exports the one it shows.
    const ImageMap* maps[] = {&window->view()->map()};
    QCOMPARE(test::readFile(svg), QByteArray::fromStdString(renderSvg(maps)));

    chooser.answers = {csv};
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("exportTableButton")), Qt::LeftButton);
    QCOMPARE(test::readFile(csv), QByteArray::fromStdString(renderCsv(maps)));
    // Image byte 4 is filled by row 1, byte 2 of COB ID 0x181.
    QVERIFY(test::readFile(csv).contains("input,4,used,0x181,1,2,M0x181\n"));
    QCOMPARE(boxes.errors, QStringList());
}

// The tags come from the saved documents, as the command line makes them; a
// bad module name keeps the small dialog open, a failed write names the file,
// and the message tells the module sizes and that unsaved entries are left out.
void TestImageMap::exportsPlcTagsOfTheSavedDocuments()
{
    test::RecordingMessageBoxes boxes;
    test::ScriptedSaveFileChooser chooser;
    Project project(QStringLiteral("Line1"));
    ImageMapWindow* window = project.openMap();
    // Goes through the small dialog as a user would. The chooser's answer has to be set before
    // accept(), which asks for the file. A failing QVERIFY in here leaves the lambda, not the
    // test.
    auto exportAs = [&](const QString& module, const QString& path) {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("exportTagsButton")), Qt::LeftButton);
        gui::TagExportDialog* dialog = window->tagExportDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->moduleEdit()->text(), QStringLiteral("CanGw"));
        dialog->formatBox()->setCurrentIndex(0); // csv
        dialog->moduleEdit()->setText(module);
        chooser.answers = {path};
        dialog->accept();
    };

    exportAs(QStringLiteral("Bad name"), QString());
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors[0].startsWith(QStringLiteral("the module name \"Bad name\" must start with a letter")),
             qPrintable(boxes.errors[0]));
    QVERIFY(window->tagExportDialog()->isVisible());
    // The name is checked before a file is asked for.
    QCOMPARE(chooser.calls, 0);
    // The refused name left the dialog open, so it is closed here before the next export opens it
    // again.
    window->tagExportDialog()->reject();

    boxes.errors.clear();
    // The folder "missing" does not exist, so the write fails after the file was chosen.
    exportAs(QStringLiteral("Gw1"), project.folder() + QStringLiteral("/missing/tags.csv"));
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors[0].contains(QStringLiteral("tags.csv")), qPrintable(boxes.errors[0]));
    QCOMPARE(boxes.messages, QStringList());

    // An entry typed but not saved by OK stays out of the tags when the user declines to save it first.
    boxes.errors.clear();
    // With nothing edited, the two exports so far had no reason to ask about saving.
    QVERIFY(boxes.questions.isEmpty());
    project.edit(2)->setText(QStringLiteral("5"));
    QVERIFY(project.dialog().commitEntry(2));
    const QString csv = project.folder() + QStringLiteral("/tags.csv");
    const QByteArray savedMap = test::readFile(project.mapPath());
    // The recorder now answers No to the question.
    boxes.answer = false;
    exportAs(QStringLiteral("Gw1"), csv);
    QCOMPARE(boxes.questions.size(), 1);
    QVERIFY2(boxes.questions[0].contains(QStringLiteral("Save the entries first?")), qPrintable(boxes.questions[0]));
    QCOMPARE(test::readFile(project.mapPath()), savedMap);
    QCOMPARE(boxes.errors, QStringList());
    QVERIFY(chooser.lastFilters.contains(QStringLiteral("*.csv")));
    // The expected file was made from the saved documents, so equality shows that the typed 5 was
    // left out.
    QCOMPARE(test::readFile(csv), test::readFile(QStringLiteral(VELMIRA_TEST_DATA "/tags/Line1.csv")));
    QCOMPARE(boxes.messages.size(), 1);
    QVERIFY2(boxes.messages[0].contains(QStringLiteral("Gw1: input 16 bytes, output 8 bytes")) &&
                 boxes.messages[0].contains(QStringLiteral("not yet saved")),
             qPrintable(boxes.messages[0]));
}

// Answered Yes, the question before the export saves what the editor shows, so
// the tags hold it; a save the editor refuses writes neither map nor tags.
void TestImageMap::tagExportSavesTheEntriesOnScreenFirst()
{
    test::RecordingMessageBoxes boxes;
    test::ScriptedSaveFileChooser chooser;
    Project project(QStringLiteral("Line1"));
    ImageMapWindow* window = project.openMap();
    const QString csv = project.folder() + QStringLiteral("/tags.csv");

    // Byte 2 of the first frame onto image byte 0, which its byte 1 fills already.
    project.edit(2)->setText(QStringLiteral("0"));
    // Committing the field accepts the doubled byte; the clash is found when the entries are
    // saved.
    QVERIFY(project.dialog().commitEntry(2));
    boxes.errors.clear();
    const QByteArray savedMap = test::readFile(project.mapPath());
    chooser.answers = {csv};
    // Called directly, past the small dialog, since just the saving and writing matter here.
    window->writeTags(TagFormat::Csv, "Gw1");
    QCOMPARE(boxes.questions.size(), 1);
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors[0].startsWith(QStringLiteral("Error!! The Byte 0 is used in COB ID")),
             qPrintable(boxes.errors[0]));
    // The refused save ends the export before a file is asked for. The queued answer is therefore
    // still unused, and the second export below takes it.
    QCOMPARE(chooser.calls, 0);
    QVERIFY(!QFile::exists(csv));
    QCOMPARE(test::readFile(project.mapPath()), savedMap);

    boxes.errors.clear();
    boxes.questions.clear();
    project.edit(2)->setText(QStringLiteral("5"));
    QVERIFY(project.dialog().commitEntry(2));
    window->writeTags(TagFormat::Csv, "Gw1");
    QCOMPARE(boxes.questions.size(), 1);
    QCOMPARE(boxes.errors, QStringList());
    QVERIFY(test::readFile(project.mapPath()) != savedMap);
    const QByteArray tags = test::readFile(csv);
    // Byte 2 of the frame now has its tag on image byte 5, and image byte 1 comes out as a spare.
    QVERIFY2(tags.contains("input,5,Speed_B2,") && tags.contains("input,1,In_Spare_1,"), tags.constData());
    QCOMPARE(boxes.messages.size(), 1);
    QVERIFY2(!boxes.messages[0].contains(QStringLiteral("not yet saved")), qPrintable(boxes.messages[0]));
    // The editor stays open, its entries saved: neither the next export nor Cancel asks again.
    QVERIFY(project.dialog().isVisible());
    QVERIFY(!project.dialog().hasUnsavedEntries());
    project.dialog().reject();
    // Still the one question from the second export: Cancel found nothing left to save.
    QCOMPARE(boxes.questions.size(), 1);
    QVERIFY(!project.dialog().isVisible());
}

// The dialog lists the formats of the command line in its order, and each
// export offers its own file name and filter and writes what the command line writes.
void TestImageMap::offersEveryTagFormatWithItsFile()
{
    // One entry of the format list: its text, the suffix and filter offered to the chooser, and
    // the stored file the output has to equal, whose name the export reuses.
    struct Format
    {
        QString item;
        QString suffix;
        QString filter;
        QString golden;
    };
    const Format formats[] = {
        {u"csv: image, byte, tag, description"_s, u"csv"_s, u"CSV table (*.csv)"_s, u"Line1.csv"_s},
        {u"rockwell-csv: tag import of the Logix family"_s, u"csv"_s, u"Logix tag import (*.csv)"_s,
         u"Line1.rockwell.csv"_s},
        {u"l5x: user data types of the Logix family"_s, u"L5X"_s, u"Logix L5X (*.L5X *.l5x)"_s, u"Line1.L5X"_s},
        {u"plcopen: PLCopen TC6 XML data types"_s, u"xml"_s, u"PLCopen XML (*.xml)"_s, u"Line1.plcopen.xml"_s},
    };
    // Fixes the time stamp that goes into the output, so that it can equal a stored file on any
    // day.
    qputenv("SOURCE_DATE_EPOCH", "1765670400");
    test::RecordingMessageBoxes boxes;
    test::ScriptedSaveFileChooser chooser;
    Project project(QStringLiteral("Line1"));
    ImageMapWindow* window = project.openMap();
    for (int i = 0; i < int(std::size(formats)); ++i) {
        const Format& format = formats[i];
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("exportTagsButton")), Qt::LeftButton);
        gui::TagExportDialog* dialog = window->tagExportDialog();
        QCOMPARE(dialog->formatBox()->count(), int(std::size(formats)));
        QCOMPARE(dialog->formatBox()->itemText(i), format.item);
        dialog->formatBox()->setCurrentIndex(i);
        const QString file = project.folder() + QStringLiteral("/") + format.golden;
        chooser.answers = {file};
        dialog->accept();
        QVERIFY2(chooser.lastStart.endsWith(QStringLiteral("-tags.") + format.suffix), qPrintable(chooser.lastStart));
        QCOMPARE(chooser.lastFilters, format.filter);
        QByteArray expected = test::readFile(QStringLiteral(VELMIRA_TEST_DATA "/tags/") + format.golden);
        // The stored files hold a placeholder for the version, so a new version number does not
        // mean new files.
        expected.replace("@VERSION@", VELMIRA_VERSION);
        QCOMPARE(test::readFile(file), expected);
    }
    QCOMPARE(boxes.errors, QStringList());
    qunsetenv("SOURCE_DATE_EPOCH");
}

// The file's suffix picks the format; the code is the command line's, and the message gives the connection sheet.
void TestImageMap::exportsPlcCodeInTheFormatOfItsFile()
{
    qputenv("SOURCE_DATE_EPOCH", "1765670400");
    test::RecordingMessageBoxes boxes;
    test::ScriptedSaveFileChooser chooser;
    Project project(QStringLiteral("Line1"));
    // The copied project lacks the signals, as its constructor takes XML files alone, and the PLC
    // code cannot be made without them.
    test::writeFile(project.projectDir() + QStringLiteral("/signals.dbc"),
                    test::readFile(QStringLiteral(VELMIRA_EXAMPLES "/Line1/signals.dbc")));
    ImageMapWindow* window = project.openMap();
    for (const QString& golden : {QStringLiteral("Line1.L5X"), QStringLiteral("Line1.plcopen.xml")}) {
        const QString file = project.folder() + QStringLiteral("/") + golden;
        chooser.answers = {file};
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("exportPlcButton")), Qt::LeftButton);
        // The proposed name ends in L5X on both passes; it is the name chosen that makes the
        // second export PLCopen XML.
        QVERIFY2(chooser.lastStart.endsWith(QStringLiteral("/Line1-plc.L5X")), qPrintable(chooser.lastStart));
        QCOMPARE(chooser.lastFilters, QStringLiteral("Logix L5X (*.L5X *.l5x);;PLCopen XML (*.xml)"));
        QByteArray expected = test::readFile(QStringLiteral(VELMIRA_TEST_DATA "/plc/") + golden);
        expected.replace("@VERSION@", VELMIRA_VERSION);
        QCOMPARE(test::readFile(file), expected);
        // Messages add up over the passes, so the last one belongs to this export.
        QVERIFY2(boxes.messages.last().contains(QStringLiteral("Comm Format: Data - SINT")),
                 qPrintable(boxes.messages.last()));
        QVERIFY(boxes.messages.last().contains(QStringLiteral("Requested packet interval: 10.0 ms")));
    }

    // Without signals there is nothing to write, and the window says why.
    QFile::remove(project.projectDir() + QStringLiteral("/signals.dbc"));
    chooser.answers = {project.folder() + QStringLiteral("/none.L5X")};
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("exportPlcButton")), Qt::LeftButton);
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors.first().contains(QStringLiteral("the project has no signals")),
             qPrintable(boxes.errors.first()));
    QVERIFY(!QFile::exists(project.folder() + QStringLiteral("/none.L5X")));

    // Entries only on screen are offered for saving before the file is chosen, as for the tags.
    boxes.questions.clear();
    project.edit(2)->setText(QStringLiteral("5"));
    QVERIFY(project.dialog().commitEntry(2));
    boxes.answer = false;
    chooser.answers = {};
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("exportPlcButton")), Qt::LeftButton);
    QCOMPARE(boxes.questions.size(), 1);
    // Two formats, the export without signals and this one make four: declining to save still
    // leads on to the chooser.
    QCOMPARE(chooser.calls, 4);
    qunsetenv("SOURCE_DATE_EPOCH");
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestImageMap)
#include "tst_imagemap.moc"
