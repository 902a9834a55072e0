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

namespace velmira::gui {

namespace {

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

    m_bitRate = new QComboBox(this);
    m_bitRate->setObjectName(QStringLiteral("CB_CAN_Baud"));
    for (const CanBitRate& rate : CanBitRates)
        m_bitRate->addItem(fromUtf8(rate.entry));

    m_fields = {m_address1,  m_address2,   m_address3,    m_address4, m_mask1,    m_mask2,          m_mask3,
                m_mask4,     m_gateway1,   m_gateway2,    m_gateway3, m_gateway4, m_gatewayEnabled, m_port,
                m_inputSize, m_outputSize, m_pollEnabled, m_pollByte, m_bitRate};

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
    if (event->spontaneous())
        return;
    // Centred on the screen unless the window is back at the place it had last.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !placedFromMemory(this))
        move(screen->availableGeometry().center() - rect().center());
    prepareToShow();
}

QStringList CommunicationDialog::fieldTexts() const
{
    QStringList texts;
    for (const QWidget* field : m_fields) {
        if (const auto* edit = qobject_cast<const QLineEdit*>(field))
            texts << edit->text();
        else if (const auto* box = qobject_cast<const QCheckBox*>(field))
            texts << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (const auto* list = qobject_cast<const QComboBox*>(field))
            texts << QString::number(list->currentIndex());
    }
    return texts;
}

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
    m_shownFields = fieldTexts();
}

void CommunicationDialog::showSettings(const CommunicationSettings& settings)
{
    for (std::size_t i = 0; i < CommunicationSettingRows.size(); ++i) {
        const CommunicationSettingRow& setting = CommunicationSettingRows[i];
        switch (setting.kind) {
        case SettingKind::Text:
            static_cast<QLineEdit*>(m_fields[i])->setText(fromUtf8(settings.*setting.text));
            break;
        case SettingKind::Flag:
            static_cast<QCheckBox*>(m_fields[i])->setChecked(settings.*setting.flag);
            break;
        case SettingKind::BitRate: {
            auto* box = static_cast<QComboBox*>(m_fields[i]);
            const std::int32_t position = settings.*setting.position;
            box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
            break;
        }
        }
    }
}

CommunicationSettings CommunicationDialog::enteredSettings() const
{
    CommunicationSettings settings;
    for (std::size_t i = 0; i < CommunicationSettingRows.size(); ++i) {
        const CommunicationSettingRow& setting = CommunicationSettingRows[i];
        switch (setting.kind) {
        case SettingKind::Text:
            settings.*setting.text = fromText(static_cast<const QLineEdit*>(m_fields[i]));
            break;
        case SettingKind::Flag:
            settings.*setting.flag = static_cast<const QCheckBox*>(m_fields[i])->isChecked();
            break;
        case SettingKind::BitRate: {
            const int index = static_cast<const QComboBox*>(m_fields[i])->currentIndex();
            settings.*setting.position = index >= 0 ? index : NoBitRate;
            break;
        }
        }
    }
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
    accept();
}

} // namespace velmira::gui
