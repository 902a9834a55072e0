/*
 * Builds a fixed-size information window from labels at set pixel positions. Its texts are set
 * once in the constructor, except the workspace folder, which is read from the workspace again at
 * each showing. The picture and the underlined address lead to the same slot, which opens the
 * maker's page in the desktop's browser. The folder label is shared between constructor and show
 * handler through its object name alone.
 */
#include "gui/app/AboutDialog.h"

#include "core/workspace/WorkspaceRules.h"
#include "gui/base/Look.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace velmira::gui {

namespace {

// The label belongs to `parent`, which deletes it, so the constructor can drop the returned
// pointer.
QLabel* textLabel(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    placeLabel(label, left, top);
    return label;
}

} // namespace

AboutDialog::AboutDialog(Workspace& workspace, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_workspace(workspace)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("About..."));
    applyWindowLook(this);
    setFixedSize(389, 152);

    auto* logo = new ClickLabel(this);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(81, 81));
    // The icon may give a pixmap smaller than the 81 by 81 asked for; scaling makes it fill the
    // whole clickable square.
    logo->setScaledContents(true);
    logo->setCursor(Qt::PointingHandCursor);
    logo->setGeometry(32, 24, 81, 81);

    auto* title = new QLabel(QStringLiteral("Software Velmira "), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = uiFont(10);
    titleFont.setBold(true);
    title->setFont(titleFont);
    placeLabel(title, 128, 24);
    textLabel(this, QStringLiteral("Label2"), QStringLiteral("EtherNet/IP / CAN - Converter"), 128, 39);
    textLabel(this, QStringLiteral("Label6"), QStringLiteral("Software Code : "), 128, 62);
    textLabel(this, QStringLiteral("Label9"), QStringLiteral("DI49261"), 240, 62);
    textLabel(this, QStringLiteral("Label3"), QStringLiteral("Version :"), 128, 77);
    textLabel(this, QStringLiteral("Label10"), QStringLiteral("1.009"), 240, 77);
    textLabel(this, QStringLiteral("Label8"), QStringLiteral("Document Code :"), 128, 93);
    textLabel(this, QStringLiteral("Label12"), QStringLiteral("RO49261"), 240, 93);
    textLabel(this, QStringLiteral("WorkspaceTitle"), QStringLiteral("Workspace :"), 128, 108);
    // Filled at each showing: a long folder is elided in the middle, and shown whole in the tooltip.
    auto* folder = new QLabel(this);
    // showEvent() looks the label up by this name, so both places must change together.
    folder->setObjectName(QStringLiteral("WorkspaceFolder"));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // width() is already the fixed 389 here, which leaves 389 - 128 - 8 = 253 pixels for the path.
    folder->setGeometry(128, 122, width() - 128 - 8, 15);

    auto* link = new ClickLabel(QString::fromStdString(makerWebAddress()), this);
    link->setObjectName(QStringLiteral("Label4"));
    QFont linkFont = link->font();
    linkFont.setUnderline(true);
    link->setFont(linkFont);
    QPalette linkPalette = link->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    link->setPalette(linkPalette);
    link->setCursor(Qt::PointingHandCursor);
    // With its left edge at 284, a link 150 pixels wide would pass the right edge at 389; the
    // check below then moves it to 389 - 150 - 2 = 237. If it is 15 high, its top becomes 152 - 15
    // = 137 instead of 139.
    placeLabel(link, 284, 139);
    // The address may be wider than the room left of the right edge: keep it inside the window.
    if (link->geometry().right() >= width())
        link->move(std::max(0, width() - link->width() - 2), std::min(139, height() - link->height()));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("LbButton1"));
    placeWidget(ok, 32, 115, 81, 22);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(link, &ClickLabel::clicked, this, &AboutDialog::webLinkClicked);
    connect(logo, &ClickLabel::clicked, this, &AboutDialog::webLinkClicked);
}

void AboutDialog::showEvent(QShowEvent* event)
{
    auto* folder = findChild<QLabel*>(QStringLiteral("WorkspaceFolder"));
    const auto path = QString::fromStdString(m_workspace.workspaceDir());
    // Elided with the label's own font and width, so the shortened path fits its one line.
    // Selecting it with the mouse gives the shortened text.
    folder->setText(folder->fontMetrics().elidedText(path, Qt::ElideMiddle, folder->width()));
    folder->setToolTip(path);
    QDialog::showEvent(event);
}

// Opens the full page address from makerWebPage(), while the link's text shows only the host from
// makerWebAddress().
void AboutDialog::webLinkClicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(makerWebPage())));
}

} // namespace velmira::gui
