/*
 * Edits the communication settings in a fixed-size modal form. FormCreate builds the widgets once,
 * and each application-triggered showing reloads the settings file into them. Loading and saving
 * both walk ParGenSettings in step with m_fields, so one table decides which widget belongs to
 * which setting. OK reads the widgets back, validates, saves and closes, and it stays blocked for
 * the whole showing if the file could not be read.
 */
#include "gui/documents/Upargen.h"

#include "core/base/Comon.h"
#include "gui/app/GuiLook.h"
#include "gui/app/GuiSeams.h"
#include "gui/app/GuiText.h"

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
        // The labels have no parent yet. Adding the finished row to the group box's layout
        // reparents labels and fields to that box, which then owns them.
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

// Gives UTF-8, the encoding showSettings assumes when it puts texts into the fields.
std::string fromText(const QLineEdit* field)
{
    return field->text().toStdString();
}

} // namespace

TFpargen::TFpargen(velmira::Workspace& workspace, QWidget* parent) : QDialog(parent), m_workspace(workspace)
{
    FormCreate();
}

void TFpargen::FormCreate()
{
    setObjectName(QStringLiteral("Fpargen"));
    setWindowTitle(QStringLiteral("SET COMMUNICATION"));
    // Left only through OK or Cancel: a title bar without close or other system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    applyWindowLook(this);

    E_IP1 = makeField("E_IP1", OctetWidth, this);
    E_IP2 = makeField("E_IP2", OctetWidth, this);
    E_IP3 = makeField("E_IP3", OctetWidth, this);
    E_IP4 = makeField("E_IP4", OctetWidth, this);
    E_SM1 = makeField("E_SM1", OctetWidth, this);
    E_SM2 = makeField("E_SM2", OctetWidth, this);
    E_SM3 = makeField("E_SM3", OctetWidth, this);
    E_SM4 = makeField("E_SM4", OctetWidth, this);
    CB_EN_GAT = new QCheckBox(QStringLiteral("GATEWAY"), this);
    CB_EN_GAT->setObjectName(QStringLiteral("CB_EN_GAT"));
    E_GAT1 = makeField("E_GAT1", OctetWidth, this);
    E_GAT2 = makeField("E_GAT2", OctetWidth, this);
    E_GAT3 = makeField("E_GAT3", OctetWidth, this);
    E_GAT4 = makeField("E_GAT4", OctetWidth, this);
    E_PORT = makeField("E_PORT", ValueWidth, this);
    E_PORT->setEnabled(false); // the device's port is shown, never edited
    E_NumByte_IN = makeField("E_NumByte_IN", ValueWidth, this);
    E_NumByte_OUT = makeField("E_NumByte_OUT", ValueWidth, this);
    CB_EtherNetIP_En_CAN_Polls = new QCheckBox(QStringLiteral("En.CAN Polls"), this);
    CB_EtherNetIP_En_CAN_Polls->setObjectName(QStringLiteral("CB_EtherNetIP_En_CAN_Polls"));
    E_EtherNetIP_CAN_Polls = makeField("E_EtherNetIP_CAN_Polls", ValueWidth, this);

    CB_CAN_Baud = new QComboBox(this);
    CB_CAN_Baud->setObjectName(QStringLiteral("CB_CAN_Baud"));
    // The entries keep the order of CanBitRates, because the stored setting is the position in
    // this list and not the rate itself.
    for (const CanBitRate& rate : CanBitRates)
        CB_CAN_Baud->addItem(fromUtf8(rate.entry));

    // The order must match ParGenSettings entry by entry, including the widget type, since
    // showSettings and enteredSettings cast by the setting's kind without checking. CB_EN_GAT at
    // index 12, for example, needs a Flag setting at ParGenSettings[12]. A new setting therefore
    // needs its widget at the same position here. The keyboard order below is separate and may
    // differ.
    m_fields = {E_IP1,
                E_IP2,
                E_IP3,
                E_IP4,
                E_SM1,
                E_SM2,
                E_SM3,
                E_SM4,
                E_GAT1,
                E_GAT2,
                E_GAT3,
                E_GAT4,
                CB_EN_GAT,
                E_PORT,
                E_NumByte_IN,
                E_NumByte_OUT,
                CB_EtherNetIP_En_CAN_Polls,
                E_EtherNetIP_CAN_Polls,
                CB_CAN_Baud};

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in one of the text fields acts as a click on OK.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* ethernet = new QGroupBox(QStringLiteral(" EtherNet/IP "), this);
    ethernet->setObjectName(QStringLiteral("GroupBox1"));
    auto* ethernetLayout = new QVBoxLayout(ethernet);
    ethernetLayout->setSpacing(3);
    ethernetLayout->setContentsMargins(8, 4, 8, 6);
    ethernetLayout->addWidget(new QLabel(QStringLiteral("IP ADDRESS"), ethernet));
    ethernetLayout->addLayout(octetRow({E_IP1, E_IP2, E_IP3, E_IP4}));
    ethernetLayout->addWidget(new QLabel(QStringLiteral("SUBNET Mask"), ethernet));
    ethernetLayout->addLayout(octetRow({E_SM1, E_SM2, E_SM3, E_SM4}));
    ethernetLayout->addWidget(CB_EN_GAT);
    ethernetLayout->addLayout(octetRow({E_GAT1, E_GAT2, E_GAT3, E_GAT4}));
    ethernetLayout->addLayout(valueRow(new QLabel(QStringLiteral("Port"), ethernet), E_PORT));
    ethernetLayout->addLayout(valueRow(new QLabel(QStringLiteral("Number Byte Input"), ethernet), E_NumByte_IN));
    ethernetLayout->addLayout(valueRow(new QLabel(QStringLiteral("Number Byte Output"), ethernet), E_NumByte_OUT));
    ethernetLayout->addLayout(valueRow(CB_EtherNetIP_En_CAN_Polls, E_EtherNetIP_CAN_Polls));

    auto* can = new QGroupBox(QStringLiteral(" CAN "), this);
    can->setObjectName(QStringLiteral("GroupBox2"));
    auto* canLayout = new QHBoxLayout(can);
    canLayout->setContentsMargins(8, 4, 8, 6);
    canLayout->addWidget(new QLabel(QStringLiteral("Baud rate"), can));
    canLayout->addStretch();
    canLayout->addWidget(CB_CAN_Baud);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(ethernet);
    layout->addWidget(can);
    layout->addStretch();
    layout->addLayout(buttons);

    // Keyboard order follows the form from top to bottom; the disabled port field is skipped.
    QWidget* const order[] = {E_IP1,
                              E_IP2,
                              E_IP3,
                              E_IP4,
                              E_SM1,
                              E_SM2,
                              E_SM3,
                              E_SM4,
                              CB_EN_GAT,
                              E_GAT1,
                              E_GAT2,
                              E_GAT3,
                              E_GAT4,
                              E_PORT,
                              E_NumByte_IN,
                              E_NumByte_OUT,
                              CB_EtherNetIP_En_CAN_Polls,
                              E_EtherNetIP_CAN_Polls,
                              CB_CAN_Baud,
                              BitBtn1,
                              BitBtn2};
    // setTabOrder links two widgets at a time, so the 21 entries are chained by 20 calls, each
    // starting where the previous one ended.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setFixedSize(ClientWidth, ClientHeight);

    connect(BitBtn1, &QPushButton::clicked, this, &TFpargen::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFpargen::reject);

    // Runs last because it writes through m_fields, which must already hold the created widgets.
    showSettings(ParGen{});
}

void TFpargen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // Reloading then would throw away what the user has typed.
    if (event->spontaneous())
        return;
    // Subtracting the form's own centre turns the screen's centre into a top-left position. On an
    // available area of 1920 by 1040 at the origin, (959, 519) minus (124, 198) puts the form at
    // (835, 321).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TFpargen::FormShow()
{
    // Defaults go in first so that a failed load does not leave the values of an earlier showing
    // on screen. The old error is dropped as well, so a file repaired in the meantime makes OK
    // usable again.
    showSettings(ParGen{});
    m_loadError.reset();
    auto settings = loadParGen(m_workspace.ParGenPath);
    if (!settings) {
        // The defaults stay in the fields, and OK will not write them over the file the user may still fix.
        m_loadError = settings.error().message();
        messageBoxes().showError(this, QString::fromStdString(*m_loadError));
        return;
    }
    showSettings(*settings);
}

// Walks the settings table and uses each entry's member pointer to fetch the value for the widget
// at the same index. The kind selects both the member pointer and the widget cast.
void TFpargen::showSettings(const ParGen& settings)
{
    for (std::size_t i = 0; i < ParGenSettings.size(); ++i) {
        const ParGenSetting& setting = ParGenSettings[i];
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
            // A position outside the list selects nothing. With three entries, positions 0 to 2
            // are shown, while 3 or a negative value gives -1 and an empty box.
            box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
            break;
        }
        }
    }
}

// The reverse of showSettings: builds a fresh ParGen from the widgets and changes neither them nor
// the file. The disabled port field is read like the others, so a loaded port is written back on
// saving.
ParGen TFpargen::enteredSettings() const
{
    ParGen settings;
    for (std::size_t i = 0; i < ParGenSettings.size(); ++i) {
        const ParGenSetting& setting = ParGenSettings[i];
        switch (setting.kind) {
        case SettingKind::Text:
            settings.*setting.text = fromText(static_cast<const QLineEdit*>(m_fields[i]));
            break;
        case SettingKind::Flag:
            settings.*setting.flag = static_cast<const QCheckBox*>(m_fields[i])->isChecked();
            break;
        case SettingKind::BitRate: {
            const int index = static_cast<const QComboBox*>(m_fields[i])->currentIndex();
            // No selection becomes NoCanBaud, so a missing bit rate reaches validation as such and
            // not as a list position.
            settings.*setting.position = index >= 0 ? index : NoCanBaud;
            break;
        }
        }
    }
    return settings;
}

// Checks what is in the widgets at this moment and shows the error message on failure. The fields
// are left as typed, so the user can correct them.
bool TFpargen::Controllo_Dati()
{
    if (auto checked = validateParGen(enteredSettings()); !checked) {
        messageBoxes().showError(this, fromUtf8(checked.error().message()));
        return false;
    }
    return true;
}

void TFpargen::BitBtn1Click()
{
    // After a failed load the fields started from defaults, and saving would replace the unread
    // file with them. The error is repeated on each click until a new showing loads the file.
    if (m_loadError) {
        messageBoxes().showError(this, QString::fromStdString(*m_loadError));
        return;
    }
    if (!Controllo_Dati())
        return;
    // The widgets are read a second time here. They still hold what Controllo_Dati just accepted,
    // because no message box or other event handling comes between on the successful path.
    if (auto saved = saveParGen(m_workspace.ParGenPath, enteredSettings()); !saved) {
        messageBoxes().showError(this, QString::fromStdString(saved.error().message()));
        // Returning without accept() keeps the form open with its entries, so the user can try
        // again after a failed save.
        return;
    }
    // Reached only after a successful save, so an accepted result tells the caller that the
    // settings were written.
    accept();
}

} // namespace velmira::gui
