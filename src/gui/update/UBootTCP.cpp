/*
 * Takes a device address in four fields, pings it and, after a reply, lets the user pick options
 * and start the updater. Each programmatic showing clears Esegui_Ping, a reply in LbButton1Click()
 * sets it, and LbButton2Click() refuses to go on without it, which fixes the order Ping, Next,
 * Execute. Both waits keep the window painting inside an InputDuringWait scope. Next stores the
 * address in m_workspace.DeviceIp, from where the following showing refills the fields.
 */
#include "gui/update/UBootTCP.h"

#include "core/base/Comon.h"
#include "core/update/DeviceUpdaterCommand.h"
#include "core/update/ValidIp.h"
#include "gui/app/GuiLook.h"
#include "gui/app/GuiSeams.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <chrono>
#include <future>

namespace velmira::gui {

namespace {

const QString AddressPrompt = QStringLiteral("Insert the IP Address of RA49261");
const QString CheckAddressText = QStringLiteral("Error!!! Check the Ip Address");
const QColor FoundColour(0, 128, 0);
const QColor NotFoundColour(255, 0, 0);

// Base of the helpers below. The widget belongs to its parent, which deletes it, and sits at a
// fixed position because the dialog uses no layout.
template <typename Widget> Widget* placed(QWidget* parent, const char* name, int left, int top)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->move(left, top);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* result = placed<QLabel>(parent, name, left, top);
    result->setText(text);
    result->adjustSize();
    return result;
}

// Only the left edge varies: the first field spans 24 to 65, its dot sits at 72 and the next field
// starts at 80.
QLineEdit* addressField(QWidget* parent, const char* name, int left)
{
    auto* field = placed<QLineEdit>(parent, name, left, 40);
    field->resize(41, 21);
    field->setText(QStringLiteral("0"));
    return field;
}

// Auto-default is turned off because a QDialog would otherwise let Enter in an address field press
// one of its buttons.
QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top, int width)
{
    auto* result = placed<QPushButton>(parent, name, left, top);
    result->setText(text);
    result->resize(width, 23);
    result->setAutoDefault(false);
    return result;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* box = placed<QCheckBox>(parent, name, left, top);
    box->setText(text);
    box->setChecked(true);
    box->adjustSize();
    return box;
}

// Lets the window repaint while we wait, but takes no clicks or keys meanwhile.
void repaintOnly()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Picks the events InputDuringWait swallows. Paint, timer and other types fall to the default and
// are delivered as usual.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Clicks and keys made during a wait are held back by repaintOnly(); once the
// wait ends they are delivered here and dropped, so a double click on Execute
// does not run the updater a second time.
class InputDuringWait final : public QObject
{
public:
    // Works by scope: when the block around a wait ends, the filter goes on the whole application,
    // one full processEvents() delivers the held input into it, and the filter comes off again.
    // Input made after that is handled normally.
    ~InputDuringWait() override
    {
        qApp->installEventFilter(this);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return isUserInput(event->type()) || QObject::eventFilter(watched, event);
    }
};

} // namespace

// The font is set before any child is created: labels and check boxes inherit it and measure
// themselves with it in adjustSize().
TFBootTCP::TFBootTCP(velmira::Workspace& workspace, QWidget* parent) : QDialog(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("FBootTCP"));
    setWindowTitle(QStringLiteral("Update Firmware from Etherner (TCP)"));
    setFixedSize(326, 209);
    setFont(uiFont());

    Label1 = label(this, "Label1", AddressPrompt, 24, 8);
    E_IP1 = addressField(this, "E_IP1", 24);
    Label2 = label(this, "Label2", QStringLiteral("."), 72, 48);
    E_IP2 = addressField(this, "E_IP2", 80);
    Label3 = label(this, "Label3", QStringLiteral("."), 128, 48);
    E_IP3 = addressField(this, "E_IP3", 136);
    Label4 = label(this, "Label4", QStringLiteral("."), 182, 48);
    E_IP4 = addressField(this, "E_IP4", 192);
    Label5 = label(this, "Label5", QStringLiteral("Check the Connection the device"), 24, 88);
    LbButton1 = button(this, "LbButton1", QStringLiteral("Ping"), 24, 112, 105);
    LPing = label(this, "LPing", QString(), 24, 144);
    LPing->resize(280, LPing->sizeHint().height());
    LbButton3 = button(this, "LbButton3", QStringLiteral("Cancel"), 24, 174, 100);
    LbButton3->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    LbButton2 = button(this, "LbButton2", QStringLiteral("Next"), 128, 174, 100);
    LbButton2->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    LbButton2->setLayoutDirection(Qt::RightToLeft); // icon on the right of the caption

    // The options page is a panel over the same window. It paints its own background and, 201
    // high, covers the buttons below, which end at 174 + 23 = 197. Its children are placed
    // relative to it and appear and vanish with it.
    Panel1 = placed<QFrame>(this, "Panel1", 0, 0);
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->resize(321, 201);
    Panel1->setAutoFillBackground(true);
    Label7 = label(Panel1, "Label7", QStringLiteral("Update Device Options"), 8, 8);
    CB_Firm = checkBox(Panel1, "CB_Firm", QStringLiteral("Firmware"), 16, 32);
    CB_RFirm = checkBox(Panel1, "CB_RFirm", QStringLiteral("Read Firmware when finish"), 64, 56);
    CB_Proj = checkBox(Panel1, "CB_Proj", QStringLiteral("Project"), 16, 88);
    CB_RProj = checkBox(Panel1, "CB_RProj", QStringLiteral("Read Project when finish"), 64, 112);
    LbButton4 = button(Panel1, "LbButton4", QStringLiteral("Execute update firmware"), 8, 174, 169);
    Panel1->hide();

    for (QLineEdit* field : {E_IP1, E_IP2, E_IP3})
        field->installEventFilter(this);

    connect(LbButton1, &QPushButton::clicked, this, &TFBootTCP::LbButton1Click);
    connect(LbButton2, &QPushButton::clicked, this, &TFBootTCP::LbButton2Click);
    connect(LbButton3, &QPushButton::clicked, this, &QDialog::reject);
    connect(LbButton4, &QPushButton::clicked, this, &TFBootTCP::LbButton4Click);
}

// A spontaneous show event comes from the window system, as after minimising; resetting then would
// throw away the ping result and the open options page.
void TFBootTCP::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Returns the reused dialog to its first page. A stored address that splits into four parts fills
// the fields; otherwise they keep what they held. Clearing Esegui_Ping asks for a new ping, and
// the labels must be shown again because LbButton2Click() hides them.
void TFBootTCP::FormShow()
{
    std::string ip1, ip2, ip3, ip4;
    if (!m_workspace.DeviceIp.empty() && Valid_IP(m_workspace.DeviceIp, ip1, ip2, ip3, ip4)) {
        E_IP1->setText(QString::fromStdString(ip1));
        E_IP2->setText(QString::fromStdString(ip2));
        E_IP3->setText(QString::fromStdString(ip3));
        E_IP4->setText(QString::fromStdString(ip4));
    }
    Label1->setText(AddressPrompt);
    Panel1->hide();
    LPing->clear();
    Esegui_Ping = false;
    for (QLabel* shown : {Label1, Label5, Label2, Label3, Label4, LPing})
        shown->show();
}

// Typing 192.168 puts 192 in the first field and 168 in the second, as the dot shifts the focus.
// Tab is given as the reason so that the line edit selects its old text, which the next digit then
// replaces.
bool TFBootTCP::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        QLineEdit* next = watched == E_IP1 ? E_IP2 : watched == E_IP2 ? E_IP3 : watched == E_IP3 ? E_IP4 : nullptr;
        if (next != nullptr) {
            if (next->isEnabled() && next->isVisible())
                next->setFocus(Qt::TabFocusReason);
            return true; // the dot only moves on, it is never typed
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TFBootTCP::addressText() const
{
    return E_IP1->text() + QLatin1Char('.') + E_IP2->text() + QLatin1Char('.') + E_IP3->text() + QLatin1Char('.') +
           E_IP4->text();
}

void TFBootTCP::showPingOutcome(const QString& text, const QColor& colour)
{
    QPalette palette = LPing->palette();
    palette.setColor(QPalette::WindowText, colour);
    LPing->setPalette(palette);
    LPing->setText(text);
}

// Pings on another thread while this one waits in steps of 10 ms and repaints. The flag is cleared
// first, so an error or a silent device leaves Next locked even after an earlier success. The
// thread gets its own copy of the address.
void TFBootTCP::LbButton1Click()
{
    Esegui_Ping = false;
    ping_ = 0;
    const std::string address = addressText().toStdString();

    // The echo waits up to its time-out; run it aside so the window keeps painting.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::future<Result<EchoOutcome>> pending;
    {
        InputDuringWait dropped;
        pending = std::async(std::launch::async, [&seam = echo(), address] { return seam.ping(address, address); });
        while (pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            repaintOnly();
    }
    const Result<EchoOutcome> outcome = pending.get();
    QApplication::restoreOverrideCursor();

    if (!outcome) {
        Esegui_Ping = false;
        showPingOutcome(CheckAddressText, NotFoundColour);
        return;
    }
    // Any outcome but Reply counts as not found; ping_ stays 0 when the echo returned an error.
    ping_ = *outcome == EchoOutcome::Reply ? 1 : 2;
    Esegui_Ping = ping_ == 1;
    if (Esegui_Ping)
        showPingOutcome(QStringLiteral("Device Found!"), FoundColour);
    else
        showPingOutcome(QStringLiteral("Device Not Found!"), NotFoundColour);
}

// Opens the options page, but only after a reply in this showing. The labels are hidden by hand,
// while the fields and buttons stay in place under the raised panel.
void TFBootTCP::LbButton2Click()
{
    if (!Esegui_Ping) {
        messageBoxes().showError(this, QStringLiteral("Device not found in network"));
        return;
    }
    Panel1->move(0, 0);
    Panel1->show();
    Panel1->raise();
    for (QLabel* hidden : {Label1, Label5, Label2, Label3, Label4, LPing})
        hidden->hide();
    m_workspace.DeviceIp = addressText().toStdString();
}

void TFBootTCP::LbButton4Click()
{
    // The fields may have changed since the echo: only a well-formed address
    // reaches the updater, rebuilt from its four numbers (no blanks, signs or
    // leading zeros, which the updater might read otherwise).
    const std::optional<std::string> address = dottedAddress(addressText().toStdString());
    if (!address) {
        messageBoxes().showError(this, CheckAddressText);
        return;
    }
    const UpdateOptions options{CB_Firm->isChecked(), CB_RFirm->isChecked(), CB_Proj->isChecked(),
                                CB_RProj->isChecked()};

    RunOptions waiting;
    waiting.onPoll = repaintOnly;
    // Stays disabled until the held input has been dropped, which is why the block closes before
    // the button is enabled again.
    LbButton4->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<RunOutcome> run = RunOutcome{};
    {
        InputDuringWait dropped;
        run =
            programRunner().run(updaterProgram(m_workspace), updaterArguments(*address, options, m_workspace), waiting);
    }
    QApplication::restoreOverrideCursor();
    LbButton4->setEnabled(true);

    if (!run)
        messageBoxes().showError(this, QString::fromStdString(run.error().message()));
}

} // namespace velmira::gui
