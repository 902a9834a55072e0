/*
 * Shows the communication settings of a project in a modal form and writes them back when they
 * pass the checks. Two tables tie members of CommunicationSettings to their widgets, and filling
 * the form, reading it and detecting changes walk those same tables; the bit rate is handled
 * beside them by its list position. Each showing loads the document and then takes a snapshot of
 * the fields, which Cancel compares with. OK goes through load state, checks and save in that
 * order, and the dialog closes when all three succeed.
 */
#include "gui/documents/CommunicationDialog.h"

#include "core/base/Workspace.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/base/WindowMemory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace velmira::gui {

namespace {

// Size of the form in pixels, passed to setFixedSize: the user cannot resize it, so a row added to
// the layouts may need more height here.
constexpr int ClientWidth = 250;
constexpr int ClientHeight = 397;
constexpr int OctetWidth = 36;
constexpr int ValueWidth = 56;

QLineEdit* makeField(const char* name, int width, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedWidth(width);
    return field;
}

// Four octet fields in one row with a "." between neighbours.
QHBoxLayout* octetRow(const std::array<QLineEdit*, 4>& fields)
{
    // The row has no parent yet, and the labels made here have none either: Qt gives them the
    // group box as parent when the row is added to its layout, which also moves the fields there
    // from the dialog.
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral(".")));
        row->addWidget(fields[i]);
    }
    row->addStretch();
    return row;
}

// A caption on the left and its field on the right.
QHBoxLayout* valueRow(QWidget* caption, QLineEdit* field)
{
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addStretch();
    row->addWidget(field);
    return row;
}

std::string fromText(const QLineEdit* field)
{
    return field->text().toStdString();
}

} // namespace

CommunicationDialog::CommunicationDialog(velmira::Workspace& workspace, QWidget* parent)
    : QDialog(parent), m_workspace(workspace)
{
    createControls();
}

void CommunicationDialog::createControls()
{
    setObjectName(QStringLiteral("Fpargen"));
    setWindowTitle(QStringLiteral("SET COMMUNICATION"));
    // Left only through OK or Cancel: a title bar without close or other system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    applyWindowLook(this);

    m_address1 = makeField("E_IP1", OctetWidth, this);
    m_address2 = makeField("E_IP2", OctetWidth, this);
    m_address3 = makeField("E_IP3", OctetWidth, this);
    m_address4 = makeField("E_IP4", OctetWidth, this);
    m_mask1 = makeField("E_SM1", OctetWidth, this);
    m_mask2 = makeField("E_SM2", OctetWidth, this);
    m_mask3 = makeField("E_SM3", OctetWidth, this);
    m_mask4 = makeField("E_SM4", OctetWidth, this);
    m_gatewayEnabled = new QCheckBox(QStringLiteral("GATEWAY"), this);
    m_gatewayEnabled->setObjectName(QStringLiteral("CB_EN_GAT"));
    m_gateway1 = makeField("E_GAT1", OctetWidth, this);
    m_gateway2 = makeField("E_GAT2", OctetWidth, this);
    m_gateway3 = makeField("E_GAT3", OctetWidth, this);
    m_gateway4 = makeField("E_GAT4", OctetWidth, this);
    m_port = makeField("E_PORT", ValueWidth, this);
    m_port->setEnabled(false); // the device's port is shown, never edited
    m_inputSize = makeField("E_NumByte_IN", ValueWidth, this);
    m_outputSize = makeField("E_NumByte_OUT", ValueWidth, this);
    m_pollEnabled = new QCheckBox(QStringLiteral("En.CAN Polls"), this);
    m_pollEnabled->setObjectName(QStringLiteral("CB_EtherNetIP_En_CAN_Polls"));
    m_pollByte = makeField("E_EtherNetIP_CAN_Polls", ValueWidth, this);

    // Entries are added in the order of CanBitRates, so the position in the list is the
    // bitRateIndex that showSettings and enteredSettings exchange; sorting the list would break
    // that.
    m_bitRate = new QComboBox(this);
    m_bitRate->setObjectName(QStringLiteral("CB_CAN_Baud"));
    for (const CanBitRate& rate : CanBitRates)
        m_bitRate->addItem(fromUtf8(rate.entry));

    // showSettings, enteredSettings and fieldTexts loop over this table instead of naming the
    // fields, so a new text setting needs its widget and one line here. The widgets must exist by
    // now, since the table stores their pointers.
    m_textFields = {
        {&CommunicationSettings::address1, m_address1},
        {&CommunicationSettings::address2, m_address2},
        {&CommunicationSettings::address3, m_address3},
        {&CommunicationSettings::address4, m_address4},
        {&CommunicationSettings::mask1, m_mask1},
        {&CommunicationSettings::mask2, m_mask2},
        {&CommunicationSettings::mask3, m_mask3},
        {&CommunicationSettings::mask4, m_mask4},
        {&CommunicationSettings::gateway1, m_gateway1},
        {&CommunicationSettings::gateway2, m_gateway2},
        {&CommunicationSettings::gateway3, m_gateway3},
        {&CommunicationSettings::gateway4, m_gateway4},
        {&CommunicationSettings::port, m_port},
        {&CommunicationSettings::inputSize, m_inputSize},
        {&CommunicationSettings::outputSize, m_outputSize},
        {&CommunicationSettings::pollByte, m_pollByte},
    };
    m_flagFields = {{&CommunicationSettings::gatewayEnabled, m_gatewayEnabled},
                    {&CommunicationSettings::pollEnabled, m_pollEnabled}};
    // Every setting of the table has its field (checked in debug builds); the bit rate is the drop-down.
    for ([[maybe_unused]] const CommunicationSettingRow& setting : CommunicationSettingRows) {
        // A row passes when the member it names is bound in one of the two tables. An unbound one
        // would be neither shown nor read back, and OK would hand its default to the save.
        Q_ASSERT(setting.kind == SettingKind::BitRate ||
                 std::ranges::any_of(m_textFields, [&](const TextField& f) { return f.member == setting.text; }) ||
                 std::ranges::any_of(m_flagFields, [&](const FlagField& f) { return f.member == setting.flag; }));
    }

    m_okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("BitBtn1"));
    m_okButton->setDefault(true);
    m_cancelButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("BitBtn2"));

    auto* ethernet = new QGroupBox(QStringLiteral(" EtherNet/IP "), this);
    ethernet->setObjectName(QStringLiteral("GroupBox1"));
    auto* ethernetLayout = new QVBoxLayout(ethernet);
    ethernetLayout->setSpacing(3);
    ethernetLayout->setContentsMargins(8, 4, 8, 6);
    ethernetLayout->addWidget(new QLabel(QStringLiteral("IP ADDRESS"), ethernet));
    ethernetLayout->addLayout(octetRow({m_address1, m_address2, m_address3, m_address4}));
    ethernetLayout->addWidget(new QLabel(QStringLiteral("SUBNET Mask"), ethernet));
    ethernetLayout->addLayout(octetRow({m_mask1, m_mask2, m_mask3, m_mask4}));
    ethernetLayout->addWidget(m_gatewayEnabled);
    ethernetLayout->addLayout(octetRow({m_gateway1, m_gateway2, m_gateway3, m_gateway4}));
    ethernetLayout->addLayout(valueRow(new QLabel(QStringLiteral("Port"), ethernet), m_port));
    ethernetLayout->addLayout(valueRow(new QLabel(QStringLiteral("Number Byte Input"), ethernet), m_inputSize));
    ethernetLayout->addLayout(valueRow(new QLabel(QStringLiteral("Number Byte Output"), ethernet), m_outputSize));
    ethernetLayout->addLayout(valueRow(m_pollEnabled, m_pollByte));

    auto* can = new QGroupBox(QStringLiteral(" CAN "), this);
    can->setObjectName(QStringLiteral("GroupBox2"));
    auto* canLayout = new QHBoxLayout(can);
    canLayout->setContentsMargins(8, 4, 8, 6);
    canLayout->addWidget(new QLabel(QStringLiteral("Baud rate"), can));
    canLayout->addStretch();
    canLayout->addWidget(m_bitRate);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(ethernet);
    layout->addWidget(can);
    layout->addStretch();
    layout->addLayout(buttons);

    // Keyboard order follows the form from top to bottom; the disabled port field is skipped.
    QWidget* const order[] = {m_address1, m_address2, m_address3,       m_address4,   m_mask1,       m_mask2,
                              m_mask3,    m_mask4,    m_gatewayEnabled, m_gateway1,   m_gateway2,    m_gateway3,
                              m_gateway4, m_port,     m_inputSize,      m_outputSize, m_pollEnabled, m_pollByte,
                              m_bitRate,  m_okButton, m_cancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setFixedSize(ClientWidth, ClientHeight);

    connect(m_okButton, &QPushButton::clicked, this, &CommunicationDialog::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &CommunicationDialog::reject);

    showSettings(CommunicationSettings{});
    rememberWindowPlace(this, m_workspace, QStringLiteral("Communication"));
}

void CommunicationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window.
    // Loading again then would replace what the user has typed, so only a show made by the program
    // goes on.
    if (event->spontaneous())
        return;
    // Centred on the screen unless the window is back at the place it had last.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The two centres are subtracted to get the top left corner: with 1920 by 1040 free pixels at
    // the origin, the centre (959, 519) less the form's own (124, 198) gives (835, 321).
    if (screen && !placedFromMemory(this))
        move(screen->availableGeometry().center() - rect().center());
    prepareToShow();
}

// Flattens the form into one list: text fields, then flags as 1 or 0, then the list position of
// the bit rate, -1 when none is chosen. The fixed order lets two lists be compared entry by entry.
QStringList CommunicationDialog::fieldTexts() const
{
    QStringList texts;
    for (const TextField& text : m_textFields)
        texts << text.field->text();
    for (const FlagField& flag : m_flagFields)
        texts << (flag.field->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    texts << QString::number(m_bitRate->currentIndex());
    return texts;
}

// Compares texts, not values: 010 in place of 10 counts as a change, while typing the old text
// back makes it none.
bool CommunicationDialog::hasChanges() const
{
    return fieldTexts() != m_shownFields;
}

void CommunicationDialog::reject()
{
    if (hasChanges() &&
        !messageBoxes().askQuestion(this, QStringLiteral("Discard your changes to the communication settings?")))
        return;
    QDialog::reject();
}

void CommunicationDialog::prepareToShow()
{
    // The dialog object is reused, so the fields still hold the last showing's entries; the
    // defaults clear them in case the load below fails.
    showSettings(CommunicationSettings{});
    m_loadError.reset();
    auto settings = loadCommunicationSettings(m_workspace.communicationPath);
    if (!settings) {
        // The defaults stay in the fields, and OK will not write them over the file the user may still fix.
        m_loadError = settings.error().message();
        messageBoxes().showError(this, QString::fromStdString(*m_loadError));
    } else {
        showSettings(*settings);
    }
    // Taken from the widgets after either outcome, so whatever the form did to the values is no
    // change. After a failed load the snapshot holds the defaults, and Cancel closes without a
    // question if they were left alone.
    m_shownFields = fieldTexts();
}

void CommunicationDialog::showSettings(const CommunicationSettings& settings)
{
    for (const TextField& text : m_textFields)
        text.field->setText(fromUtf8(settings.*text.member));
    for (const FlagField& flag : m_flagFields)
        flag.field->setChecked(settings.*flag.member);
    // A position outside the list, negative or not below its count, selects nothing: with five
    // entries, 4 is the last one accepted and 5 shows a blank.
    const std::int32_t position = settings.bitRateIndex;
    m_bitRate->setCurrentIndex(position >= 0 && position < m_bitRate->count() ? position : -1);
}

// Collects the form as it stands, checked or not. The port is read too although its field is
// disabled, so the value loaded from the document goes back with the rest.
CommunicationSettings CommunicationDialog::enteredSettings() const
{
    CommunicationSettings settings;
    for (const TextField& text : m_textFields)
        settings.*text.member = fromText(text.field);
    for (const FlagField& flag : m_flagFields)
        settings.*flag.member = flag.field->isChecked();
    const int index = m_bitRate->currentIndex();
    // An empty choice becomes NoBitRate instead of the widget's -1, so the check and the save see
    // the settings' own value for it.
    settings.bitRateIndex = index >= 0 ? index : NoBitRate;
    return settings;
}

bool CommunicationDialog::validateEntries()
{
    if (auto checked = validateCommunicationSettings(enteredSettings()); !checked) {
        messageBoxes().showError(this, fromUtf8(checked.error().message()));
        return false;
    }
    return true;
}

void CommunicationDialog::okClicked()
{
    // The error stays until the next prepareToShow, so after mending the file the user has to
    // cancel and open the dialog again.
    if (m_loadError) {
        messageBoxes().showError(this, QString::fromStdString(*m_loadError));
        return;
    }
    if (!validateEntries())
        return;
    if (auto saved = saveCommunicationSettings(m_workspace.communicationPath, enteredSettings()); !saved) {
        messageBoxes().showError(this, QString::fromStdString(saved.error().message()));
        return;
    }
    // Closes without going through reject, so saved changes raise no discard question.
    accept();
}

} // namespace velmira::gui
