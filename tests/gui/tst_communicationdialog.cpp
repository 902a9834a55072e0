/*
 * Drives the communication dialog through its own widgets and compares what it shows with what
 * ends up in pargen.xml inside a temporary project folder. A test may place a file in that folder,
 * then opens the dialog, which loads the file or falls back to defaults, types texts and presses a
 * button. OK either writes 19 elements and closes the dialog, or records an error and leaves the
 * dialog visible and the disk content as it was. Errors are read from a recorder that init creates
 * before the dialog, and widgets are looked up by object name, so those names are part of what is
 * tested.
 */
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "core/documents/CommunicationSettings.h"
#include "core/documents/XmlDocument.h"
#include "gui/documents/CommunicationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace velmira;
using velmira::gui::CommunicationDialog;
using velmira::test::RecordingMessageBoxes;

using FieldTexts = QMap<QString, QString>; // objectName -> text; for check boxes "1" or "0"

namespace {

// The element texts of a stored pargen.xml, or an empty map when it cannot be read.
QMap<QString, QString> storedElements(const QString& path)
{
    // A map sorts by name and keeps the last of two equal names, so this helper can show neither
    // the order of elements nor a repeated one. A test that cares about order has to walk the
    // document itself.
    QMap<QString, QString> elements;
    auto document = loadDocument(path.toStdString());
    // Looking up a name in the empty map gives an empty string, the same as an element without
    // text. Callers that expect empty text therefore also check the number of elements.
    if (!document)
        return elements;
    for (XmlElement element : childElements(documentRoot(**document)))
        elements.insert(QString::fromUtf8(element.name()), QString::fromUtf8(element.text()));
    return elements;
}

} // namespace

class CommunicationDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and, for table-driven tests, around
    // each row, so no row sees a file written by an earlier one.
    void init();
    void cleanup();

    // Qt Test finds the slots below by name. A slot ending in _data fills the table for the slot
    // with the same stem, so the two must be renamed together.
    void newProjectShowsAndWritesTheDefaults();
    void okValidatesThenWrites_data();
    void okValidatesThenWrites();
    void fileValuesAreShownAndWrittenBack_data();
    void fileValuesAreShownAndWrittenBack();
    void savedEntriesReadBackUnchanged();
    void reservedPortFromFileCanOnlyBeCancelled();
    void malformedFileIsReportedAndLeftUntouched();
    void notWellFormedFilesAreRefusedWithTheirPlace();
    void leavingWithoutOkWritesNothing_data();
    void leavingWithoutOkWritesNothing();
    void failedSaveKeepsTheDialogOpen();
    void windowAndKeyboardOrder();

private:
    // Depends on m_dir, so it may be used only between init and cleanup.
    QString path() const { return m_dir->filePath(QStringLiteral("pargen.xml")); }
    // open() shows the dialog and returns at once, where exec() would block until it closes and
    // leave the test no chance to type or click.
    void openDialog() { m_dialog->open(); }
    // Gives null when the name belongs to another kind of widget. The loops over FieldTexts rely
    // on that to tell line edits from check boxes.
    QLineEdit* edit(const QString& name) const { return m_dialog->findChild<QLineEdit*>(name); }
    QCheckBox* check(const QString& name) const { return m_dialog->findChild<QCheckBox*>(name); }
    QComboBox* baud() const { return m_dialog->findChild<QComboBox*>(QStringLiteral("CB_CAN_Baud")); }
    void pressOk() const { m_dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); }
    void pressCancel() const { m_dialog->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click(); }
    void enter(const FieldTexts& texts) const;
    // Both halves are needed: a hidden dialog may just as well have been cancelled, and the result
    // code alone does not show that the window is gone.
    bool closedWithOk() const { return !m_dialog->isVisible() && m_dialog->result() == QDialog::Accepted; }

    // Members are destroyed in reverse order, so even without cleanup the dialog would go before
    // the recorder and the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingMessageBoxes> m_boxes;
    Workspace m_workspace;
    std::unique_ptr<CommunicationDialog> m_dialog;
};

// Builds the surroundings from the outside in: folder, recorder, workspace paths, then the dialog
// that uses them. If a check fails here, Qt Test does not run the test function.
void CommunicationDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_boxes = std::make_unique<RecordingMessageBoxes>();
    // The workspace is a plain member that lives across tests, so it is assigned afresh to drop
    // whatever the previous one left in it.
    m_workspace = Workspace{};
    // Has to be set before setDocumentPaths, which takes no argument and can only work from what
    // the workspace already holds.
    m_workspace.projectDir = m_dir->path().toStdString();
    m_workspace.setDocumentPaths();
    // Without a parent widget, the unique_ptr is the only owner and cleanup decides when the
    // dialog dies.
    m_dialog = std::make_unique<CommunicationDialog>(m_workspace, nullptr);
}

// Also runs after a failed check, possibly with the dialog still open. The dialog is destroyed
// first, while the recorder and folder still exist; releasing the folder object then deletes the
// folder with its files.
void CommunicationDialogTest::cleanup()
{
    m_dialog.reset();
    m_boxes.reset();
    m_dir.reset();
}

// Applies the entries in key order, not in the order they were written. Since "CB_" sorts before
// "E_", check boxes are set before line edits, whatever the table says.
void CommunicationDialogTest::enter(const FieldTexts& texts) const
{
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (QCheckBox* box = check(it.key())) {
            box->setChecked(it.value() == QLatin1String("1"));
        } else if (QLineEdit* field = edit(it.key())) {
            // setText also works on a disabled field and is not held back by a validator, so a
            // test can put in texts a user could not type.
            field->setText(it.value());
        } else {
            // QFAIL leaves only this function. The calling test is marked as failed but carries on
            // with its next statement.
            QFAIL(qPrintable(QStringLiteral("no field named ") + it.key()));
        }
    }
}

void CommunicationDialogTest::newProjectShowsAndWritesTheDefaults()
{
    openDialog();
    // These 16 line edits, the two check boxes and the bit rate box together account for the 19
    // elements expected in the file below.
    const FieldTexts shown = {
        {u"E_IP1"_s, u"192"_s},        {u"E_IP2"_s, u"168"_s},
        {u"E_IP3"_s, u"0"_s},          {u"E_IP4"_s, u"5"_s},
        {u"E_SM1"_s, u"255"_s},        {u"E_SM2"_s, u"255"_s},
        {u"E_SM3"_s, u"255"_s},        {u"E_SM4"_s, u"0"_s},
        {u"E_GAT1"_s, u"192"_s},       {u"E_GAT2"_s, u"168"_s},
        {u"E_GAT3"_s, u"0"_s},         {u"E_GAT4"_s, u"1"_s},
        {u"E_PORT"_s, u"44818"_s},     {u"E_NumByte_IN"_s, u"20"_s},
        {u"E_NumByte_OUT"_s, u"20"_s}, {u"E_EtherNetIP_CAN_Polls"_s, u"0"_s},
    };
    for (auto it = shown.begin(); it != shown.end(); ++it)
        QCOMPARE(edit(it.key())->text(), it.value());
    QVERIFY(!check(QStringLiteral("CB_EN_GAT"))->isChecked());
    QVERIFY(!check(QStringLiteral("CB_EtherNetIP_En_CAN_Polls"))->isChecked());
    QCOMPARE(baud()->currentText(), QStringLiteral("1000K"));

    pressOk();
    QVERIFY(m_boxes->errors.isEmpty());
    QVERIFY(closedWithOk());
    // This list and the texts after it run in parallel: position 12 pairs Eth_EN_GAT with "0", and
    // position 18 pairs Can_Baud with "9", the place of 1000K when the ten entries are counted
    // from 0. An element added to one list needs its partner in the other.
    const QStringList order = {u"Eth_IP1"_s,
                               u"Eth_IP2"_s,
                               u"Eth_IP3"_s,
                               u"Eth_IP4"_s,
                               u"Eth_SM1"_s,
                               u"Eth_SM2"_s,
                               u"Eth_SM3"_s,
                               u"Eth_SM4"_s,
                               u"Eth_GAT1"_s,
                               u"Eth_GAT2"_s,
                               u"Eth_GAT3"_s,
                               u"Eth_GAT4"_s,
                               u"Eth_EN_GAT"_s,
                               u"Eth_PORT"_s,
                               u"Eth_NumByte_IN"_s,
                               u"Eth_NumByte_OUT"_s,
                               u"EtherNetIP_En_CAN_Polls"_s,
                               u"EtherNetIP_CAN_Polls"_s,
                               u"Can_Baud"_s};
    const QStringList texts = {u"192"_s, u"168"_s, u"0"_s,   u"5"_s, u"255"_s, u"255"_s, u"255"_s,
                               u"0"_s,   u"192"_s, u"168"_s, u"0"_s, u"1"_s,   u"0"_s,   u"44818"_s,
                               u"20"_s,  u"20"_s,  u"0"_s,   u"0"_s, u"9"_s};
    // Walks the document directly because the order of the elements is checked here, which the map
    // from storedElements loses.
    auto document = loadDocument(path().toStdString());
    QVERIFY(document);
    const auto elements = childElements(documentRoot(**document));
    // Comes before the loop so that a file with too few elements fails here and is not indexed
    // past its end.
    QCOMPARE(int(elements.size()), order.size());
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(QString::fromUtf8(elements[std::size_t(i)].name()), order[i]);
        QCOMPARE(QString::fromUtf8(elements[std::size_t(i)].text()), texts[i]);
    }
}

// A row with a message expects OK to be refused with exactly that one error, and its last two
// columns are then ignored. A row with an empty message expects the file to be written and names
// one element to look up in it.
void CommunicationDialogTest::okValidatesThenWrites_data()
{
    QTest::addColumn<FieldTexts>("typed");
    QTest::addColumn<QString>("message"); // empty: OK closes and writes
    QTest::addColumn<QString>("element"); // checked in the written file when OK passes
    QTest::addColumn<QString>("stored");

    // Both octets are out of range, but only the first is reported: checking stops at the first
    // failure, and IP comes before SM.
    QTest::newRow("IP1 reported before SM1") << FieldTexts{{u"E_IP1"_s, u"256"_s}, {u"E_SM1"_s, u"300"_s}}
                                             << u"Error!! EtherNet/IP IP1 must be between 0 and 255. "_s << ""
                                             << "";
    // Clearing the gateway box does not exempt its octets: the empty third one is still refused.
    // The poll byte below behaves differently.
    QTest::newRow("gateway octet checked with GATEWAY cleared")
        << FieldTexts{{u"CB_EN_GAT"_s, u"0"_s}, {u"E_GAT3"_s, u""_s}}
        << u"Error!! EtherNet/IP Gateway 3 must be between 0 and 255. "_s << ""
        << "";
    QTest::newRow("gateway octet checked with GATEWAY ticked")
        << FieldTexts{{u"CB_EN_GAT"_s, u"1"_s}, {u"E_GAT1"_s, u"x"_s}}
        << "Error!! EtherNet/IP Gateway 1 must be between 0 and 255. "
        << ""
        << "";
    // The text passes as a number and is stored as typed, not rewritten as 16.
    QTest::newRow("hex input size saved as typed")
        << FieldTexts{{u"E_NumByte_IN"_s, u"0x10"_s}} << u""_s << "Eth_NumByte_IN"
        << "0x10";
    QTest::newRow("ticked gateway saved as 1") << FieldTexts{{u"CB_EN_GAT"_s, u"1"_s}} << u""_s << "Eth_EN_GAT"
                                               << "1";
    // Together with the next two rows this pins the range of the poll byte, which runs from 0 to
    // the number of output bytes minus one. With the default of 20 output bytes, 0 and 19 pass and
    // 20 is refused.
    QTest::newRow("poll byte 0 of 20") << FieldTexts{{u"CB_EtherNetIP_En_CAN_Polls"_s, u"1"_s},
                                                     {u"E_EtherNetIP_CAN_Polls"_s, u"0"_s}}
                                       << ""
                                       << "EtherNetIP_En_CAN_Polls"
                                       << "1";
    QTest::newRow("poll byte 19 of 20") << FieldTexts{{u"CB_EtherNetIP_En_CAN_Polls"_s, u"1"_s},
                                                      {u"E_EtherNetIP_CAN_Polls"_s, u"19"_s}}
                                        << ""
                                        << "EtherNetIP_CAN_Polls"
                                        << "19";
    QTest::newRow("poll byte 20 of 20") << FieldTexts{{u"CB_EtherNetIP_En_CAN_Polls"_s, u"1"_s},
                                                      {u"E_EtherNetIP_CAN_Polls"_s, u"20"_s}}
                                        << "Error!! En. CAN Polls must be between 0 and 19"
                                        << ""
                                        << "";
    // With 0 output bytes the upper limit becomes 0 - 1 = -1, so not even 0 passes. The message
    // prints the computed limit as it is.
    QTest::newRow("poll byte with no output bytes") << FieldTexts{{u"CB_EtherNetIP_En_CAN_Polls"_s, u"1"_s},
                                                                  {u"E_EtherNetIP_CAN_Polls"_s, u"0"_s},
                                                                  {u"E_NumByte_OUT"_s, u"0"_s}}
                                                    << "Error!! En. CAN Polls must be between 0 and -1"
                                                    << ""
                                                    << "";
    // With the box cleared the poll text is not checked at all, yet it is still written to the
    // file unchanged.
    QTest::newRow("poll text kept when polls are off")
        << FieldTexts{{u"CB_EtherNetIP_En_CAN_Polls"_s, u"0"_s}, {u"E_EtherNetIP_CAN_Polls"_s, u"any text"_s}} << u""_s
        << "EtherNetIP_CAN_Polls"
        << "any text";
    // Both values fail here: 501 is above 500, and 600 would exceed even the limit of 500 derived
    // from 501. Only the output size may be reported, because the poll limit means nothing while
    // the size is invalid.
    QTest::newRow("failing output size reported by its own check")
        << FieldTexts{{u"CB_EtherNetIP_En_CAN_Polls"_s, u"1"_s},
                      {u"E_EtherNetIP_CAN_Polls"_s, u"600"_s},
                      {u"E_NumByte_OUT"_s, u"501"_s}}
        << "Error!! EtherNet/IP Number Byte Output must be between 0 and 500. "
        << ""
        << "";
}

// Starts from the defaults of an empty folder, so a row only has to list the fields it changes and
// any error comes from those.
void CommunicationDialogTest::okValidatesThenWrites()
{
    QFETCH(FieldTexts, typed);
    QFETCH(QString, message);
    QFETCH(QString, element);
    QFETCH(QString, stored);

    openDialog();
    enter(typed);
    pressOk();
    if (message.isEmpty()) {
        QCOMPARE(m_boxes->errors, QStringList());
        QVERIFY(closedWithOk());
        QCOMPARE(storedElements(path()).value(element), stored);
        return;
    }
    QCOMPARE(m_boxes->errors, QStringList{message});
    QVERIFY(m_dialog->isVisible());
    // The folder was empty at the start, so the mere existence of the file would show that
    // something was written before validation ended.
    QVERIFY(!QFile::exists(path()));
    // A refusal must leave the entries as they were typed, so that the user can correct them and
    // need not start over.
    for (auto it = typed.begin(); it != typed.end(); ++it) {
        if (QLineEdit* field = edit(it.key()))
            QCOMPARE(field->text(), it.value());
        else
            QCOMPARE(check(it.key())->isChecked(), it.value() == QLatin1String("1"));
    }
}

// The shown and written columns are separate because opening and pressing OK may change a value: a
// text the dialog cannot represent is replaced in the file by what it displayed.
void CommunicationDialogTest::fileValuesAreShownAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("field"); // objectName
    QTest::addColumn<QString>("shown"); // field text, "1"/"0" for check boxes, entry text for the bit rate
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("written");

    // A number outside positions 0 to 9 selects no entry, so the box shows an empty text and OK
    // writes its index, -1, in place of 12.
    QTest::newRow("bit rate 12 chooses nothing")
        << QByteArray("<Par_Gen><Can_Baud>12</Can_Baud></Par_Gen>") << "CB_CAN_Baud"
        << ""
        << "Can_Baud"
        << "-1";
    // A text that is no number falls back to the default at position 9, unlike the number out of
    // range above, which selects nothing.
    QTest::newRow("bit rate abc chooses 1000K")
        << QByteArray("<Par_Gen><Can_Baud>abc</Can_Baud></Par_Gen>") << "CB_CAN_Baud"
        << "1000K"
        << "Can_Baud"
        << "9";
    // Positions count from 0: 10K, 20K, 50K, then 62.5K at 3.
    QTest::newRow("bit rate position 3") << QByteArray("<Par_Gen><Can_Baud>3</Can_Baud></Par_Gen>") << "CB_CAN_Baud"
                                         << "62.5K"
                                         << "Can_Baud"
                                         << "3";
    // The word "true" does not count as set; it shows as cleared and is rewritten as 0.
    QTest::newRow("gateway flag true is cleared")
        << QByteArray("<Par_Gen><Eth_EN_GAT>true</Eth_EN_GAT></Par_Gen>") << "CB_EN_GAT"
        << "0"
        << "Eth_EN_GAT"
        << "0";
    QTest::newRow("gateway flag 1 is ticked")
        << QByteArray("<Par_Gen><Eth_EN_GAT>1</Eth_EN_GAT></Par_Gen>") << "CB_EN_GAT"
        << "1"
        << "Eth_EN_GAT"
        << "1";
    // A missing element and an empty one are told apart: this row gets the default 0, while the
    // next keeps its empty text. The empty text also survives OK, since polls are off and the poll
    // byte is not checked.
    QTest::newRow("missing poll byte shows 0")
        << QByteArray("<Par_Gen><Eth_IP1>10</Eth_IP1></Par_Gen>") << "E_EtherNetIP_CAN_Polls"
        << "0"
        << "EtherNetIP_CAN_Polls"
        << "0";
    QTest::newRow("empty poll byte shows empty")
        << QByteArray("<Par_Gen><EtherNetIP_CAN_Polls/></Par_Gen>") << "E_EtherNetIP_CAN_Polls"
        << ""
        << "EtherNetIP_CAN_Polls"
        << "";
    // Neither the name of the root nor the order matters on reading, and an unknown or repeated
    // element is no error. The Note element must be gone after OK, or the body would count 20
    // names where it expects 19.
    QTest::newRow("other order and extra elements")
        << QByteArray("<?xml version=\"1.0\"?>\n<Other><Note>x</Note><Eth_SM4>128</Eth_SM4><Eth_IP4>9</Eth_IP4>"
                      "<Eth_IP4>8</Eth_IP4></Other>")
        << "E_SM4"
        << "128"
        << "Eth_SM4"
        << "128";
    // The blank is neither trimmed on reading nor refused by the octet check, and it returns to
    // the file.
    QTest::newRow("text with a leading blank kept") << QByteArray("<Par_Gen><Eth_IP3> 7</Eth_IP3></Par_Gen>") << "E_IP3"
                                                    << " 7"
                                                    << "Eth_IP3"
                                                    << " 7";
}

void CommunicationDialogTest::fileValuesAreShownAndWrittenBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, element);
    QFETCH(QString, written);

    // The file has to be in place before the dialog opens, because opening is what loads it.
    test::writeFile(path(), content);
    openDialog();
    QCOMPARE(m_boxes->errors, QStringList());
    // The combo box needs its own branch: both check() and edit() would return null for its name.
    if (field == QLatin1String("CB_CAN_Baud"))
        QCOMPARE(baud()->currentText(), shown);
    else if (QCheckBox* box = check(field))
        QCOMPARE(box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), shown);
    else
        QCOMPARE(edit(field)->text(), shown);

    pressOk();
    QCOMPARE(m_boxes->errors, QStringList());
    QVERIFY(closedWithOk());
    const auto elements = storedElements(path());
    // The rows supply only a few elements, so a count of 19 shows that OK writes the complete set
    // and fills in what was missing.
    QCOMPARE(elements.size(), 19);
    QCOMPARE(elements.value(element), written);
}

void CommunicationDialogTest::savedEntriesReadBackUnchanged()
{
    // Mixes the accepted number forms: a leading blank, a "$" prefix and an upper-case "0X". The
    // sizes sit on their limits: 500 is the largest input size passed here, and poll byte 7 is the
    // last one allowed with 8 output bytes.
    const FieldTexts typed = {{u"E_IP1"_s, u" 10"_s},
                              {u"E_SM2"_s, u"$FF"_s},
                              {u"E_GAT4"_s, u"0X1"_s},
                              {u"CB_EN_GAT"_s, u"1"_s},
                              {u"E_NumByte_IN"_s, u"500"_s},
                              {u"E_NumByte_OUT"_s, u"8"_s},
                              {u"CB_EtherNetIP_En_CAN_Polls"_s, u"1"_s},
                              {u"E_EtherNetIP_CAN_Polls"_s, u"7"_s}};
    openDialog();
    enter(typed);
    baud()->setCurrentIndex(0);
    pressOk();
    QVERIFY(closedWithOk());

    // Opens the same dialog object again. That an opening takes its values from the file, not from
    // what the widgets last held, is checked by leavingWithoutOkWritesNothing.
    openDialog();
    for (auto it = typed.begin(); it != typed.end(); ++it) {
        if (QLineEdit* field = edit(it.key()))
            QCOMPARE(field->text(), it.value());
        else
            QCOMPARE(check(it.key())->isChecked(), it.value() == QLatin1String("1"));
    }
    QCOMPARE(baud()->currentText(), QStringLiteral("10K"));
    // This field was not typed, so its default must have made the trip through the file as well.
    QCOMPARE(edit(QStringLiteral("E_IP2"))->text(), QStringLiteral("168"));
}

void CommunicationDialogTest::reservedPortFromFileCanOnlyBeCancelled()
{
    const QByteArray content("<Par_Gen><Eth_PORT>10000</Eth_PORT></Par_Gen>");
    test::writeFile(path(), content);
    openDialog();
    // The port field is disabled, so a user cannot correct the value here: OK keeps refusing
    // 10000, and Cancel is the way out.
    QVERIFY(!edit(QStringLiteral("E_PORT"))->isEnabled());
    pressOk();
    QCOMPARE(m_boxes->errors, QStringList{u"Error!! EtherNet/IP Port must be different to 10000. "_s});
    QVERIFY(m_dialog->isVisible());
    pressCancel();
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // Compares the raw bytes, so even a rewrite with the same values but another layout would be
    // noticed.
    QCOMPARE(test::readFile(path()), content);
}

void CommunicationDialogTest::malformedFileIsReportedAndLeftUntouched()
{
    // The text breaks off inside Eth_IP2, after a complete Eth_IP1.
    const QByteArray content("<Par_Gen><Eth_IP1>10</Eth_IP1><Eth_IP2>");
    test::writeFile(path(), content);
    openDialog();
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().startsWith(QLatin1String("pargen.xml: ")), qPrintable(m_boxes->errors.first()));
    // Eth_IP1 held 10 and was readable before the break, but the field shows the default 192: a
    // broken file contributes nothing, not even its intact part.
    QCOMPARE(edit(QStringLiteral("E_IP1"))->text(), QStringLiteral("192"));
    pressCancel();
    QCOMPARE(test::readFile(path()), content);

    // OK refuses, as in the other editors: a click-through never writes the defaults over the user's file.
    openDialog();
    pressOk();
    // One error came from each of the two openings and the third from pressing OK. The list is not
    // cleared in between, so the count adds up.
    QCOMPARE(m_boxes->errors.size(), 3);
    QCOMPARE(m_boxes->errors.last(), m_boxes->errors.first());
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(test::readFile(path()), content);
    pressCancel();
    QCOMPARE(test::readFile(path()), content);

    // Once the file is mended, the next opening reads it and OK writes again.
    test::writeFile(path(), "<Par_Gen><Eth_IP1>10</Eth_IP1></Par_Gen>");
    // The refusal must not stick to the dialog object, which is the same one that failed twice
    // before.
    openDialog();
    pressOk();
    QVERIFY(closedWithOk());
    QCOMPARE(storedElements(path()).value(QStringLiteral("Eth_IP1")), QStringLiteral("10"));
}

void CommunicationDialogTest::notWellFormedFilesAreRefusedWithTheirPlace()
{
    for (const test::BrokenDocument& broken : test::notWellFormedDocuments("<Par_Gen>", "</Par_Gen>")) {
        // One dialog and one recorder serve all the broken documents, so old errors have to go
        // before the next is counted.
        m_boxes->errors.clear();
        test::writeFile(path(), broken.bytes);
        openDialog();
        QVERIFY2(m_boxes->errors.size() == 1 &&
                     m_boxes->errors.first().startsWith(QStringLiteral("pargen.xml: ") + test::NotWellFormedAtLine1),
                 qPrintable(QString::fromUtf8(broken.name) + u": "_s + m_boxes->errors.join(u'|')));
        pressOk();
        QVERIFY2(m_dialog->isVisible(), broken.name);
        QCOMPARE(test::readFile(path()), broken.bytes);
        // Closes the dialog so that the next round starts with a real opening, which loads the new
        // bytes.
        pressCancel();
    }
}

void CommunicationDialogTest::leavingWithoutOkWritesNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape key") << true;
}

void CommunicationDialogTest::leavingWithoutOkWritesNothing()
{
    QFETCH(bool, escape);
    const QByteArray content("<Par_Gen><Eth_IP4>77</Eth_IP4></Par_Gen>");
    test::writeFile(path(), content);
    openDialog();
    // Changes a text and a check box, so that both kinds of field are seen to fall back to the
    // file afterwards.
    enter({{u"E_IP4"_s, u"78"_s}, {u"CB_EN_GAT"_s, u"1"_s}});
    if (escape)
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    else
        pressCancel();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(test::readFile(path()), content);

    // The next showing starts again from the file.
    openDialog();
    QCOMPARE(edit(QStringLiteral("E_IP4"))->text(), QStringLiteral("77"));
    // The file has no Eth_EN_GAT, so the tick made before leaving must give way to the default,
    // which is cleared.
    QVERIFY(!check(QStringLiteral("CB_EN_GAT"))->isChecked());
}

void CommunicationDialogTest::failedSaveKeepsTheDialogOpen()
{
    openDialog();
    enter({{u"E_IP4"_s, u"7"_s}});
    // A folder with the name of the file makes the save fail whatever rights the test runs with.
    // It is created after the opening, so loading still finds nothing there and the only error
    // comes from OK.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pargen.xml")));
    pressOk();
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().contains(QLatin1String("pargen.xml")), qPrintable(m_boxes->errors.first()));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(edit(QStringLiteral("E_IP4"))->text(), QStringLiteral("7"));
    // The failed save must not have removed or replaced what stood in its way.
    QVERIFY(QFileInfo(path()).isDir());
}

void CommunicationDialogTest::windowAndKeyboardOrder()
{
    openDialog();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("SET COMMUNICATION"));
    QCOMPARE(m_dialog->size(), QSize(250, 397));
    QVERIFY(!(m_dialog->windowFlags() & Qt::WindowCloseButtonHint));

    QStringList entries;
    for (int i = 0; i < baud()->count(); ++i)
        entries << baud()->itemText(i);
    // The order matters as much as the texts, because the file stores the position of an entry and
    // not its name. An entry inserted in the middle would change the meaning of files already
    // saved.
    QCOMPARE(entries, (QStringList{u"10K"_s, u"20K"_s, u"50K"_s, u"62.5K"_s, u"100K"_s, u"125K"_s, u"250K"_s, u"500K"_s,
                                   u"800K"_s, u"1000K"_s}));

    // E_PORT is absent because it is disabled. The gateway and poll fields are present although
    // their check boxes are cleared by default, so those boxes do not disable them.
    const QStringList expected = {u"E_IP1"_s,
                                  u"E_IP2"_s,
                                  u"E_IP3"_s,
                                  u"E_IP4"_s,
                                  u"E_SM1"_s,
                                  u"E_SM2"_s,
                                  u"E_SM3"_s,
                                  u"E_SM4"_s,
                                  u"CB_EN_GAT"_s,
                                  u"E_GAT1"_s,
                                  u"E_GAT2"_s,
                                  u"E_GAT3"_s,
                                  u"E_GAT4"_s,
                                  u"E_NumByte_IN"_s,
                                  u"E_NumByte_OUT"_s,
                                  u"CB_EtherNetIP_En_CAN_Polls"_s,
                                  u"E_EtherNetIP_CAN_Polls"_s,
                                  u"CB_CAN_Baud"_s,
                                  u"BitBtn1"_s,
                                  u"BitBtn2"_s};
    QStringList order;
    // The focus chain is a ring through all widgets of the window, including ones that Tab skips,
    // so the walk starts at the first field and ends when it comes round again.
    QWidget* widget = edit(QStringLiteral("E_IP1"));
    do {
        // Keeps what Tab can reach and leaves out unnamed widgets and the "qt_" helpers that Qt
        // creates inside its own controls. The size limit in the loop condition stops the walk one
        // entry after the expected number, which is enough for the comparison to fail.
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty() &&
            widget->objectName().startsWith(QLatin1String("qt_")) == false)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != edit(QStringLiteral("E_IP1")) && order.size() <= expected.size());
    QCOMPARE(order, expected);
}

// Supplies a main function with a QApplication, which widgets need. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(CommunicationDialogTest)
#include "tst_communicationdialog.moc"
