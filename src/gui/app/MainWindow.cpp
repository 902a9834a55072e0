#include "gui/app/MainWindow.h"

#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/documents/ByteMap.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/app/AboutDialog.h"
#include "gui/app/NewProjectDialog.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/simulation/SimulationWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <utility>

namespace velmira::gui {

namespace {

QLabel* stepLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StepLabelText);
    label->setPalette(palette);
    placeLabel(label, left, top);
    return label;
}

} // namespace

MainWindow::MainWindow(Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_workspace(workspace),
      m_compiler(std::make_unique<ImageCompiler>(workspace))
{
    setObjectName(QStringLiteral("FVudezediFirmWare"));
    applyWindowLook(this);
    setFixedSize(565, 257);

    QStyle* look = style();
    stepLabel(this, QStringLiteral("Label2"), QStringLiteral("Step 1"), 16, 47);
    auto* newButton = addCommand(QStringLiteral("New"), QStringLiteral("New project"), 80, 36);
    newButton->setIcon(look->standardIcon(QStyle::SP_FileIcon));
    auto* openButton = addCommand(QStringLiteral("open"), QStringLiteral("Open project"), 232, 36);
    openButton->setIcon(look->standardIcon(QStyle::SP_DirOpenIcon));
    stepLabel(this, QStringLiteral("Label3"), QStringLiteral("Step 2"), 16, 91);
    auto* communication = addCommand(QStringLiteral("btn_Prm_Gen"), QStringLiteral("Set Communication"), 80, 80);
    communication->setIcon(look->standardIcon(QStyle::SP_ComputerIcon));
    stepLabel(this, QStringLiteral("Label4"), QStringLiteral("Step 3"), 16, 135);
    auto* receivedFrames = addCommand(QStringLiteral("btn_CAN_Rec_Frames"), QStringLiteral("Receive Frames"), 80, 124);
    receivedFrames->setIcon(look->standardIcon(QStyle::SP_ArrowDown));
    auto* receivedMap = addCommand(QStringLiteral("btn_RecInfo"), QStringLiteral("Info Receive"), 232, 124);
    receivedMap->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
    stepLabel(this, QStringLiteral("Label5"), QStringLiteral("Step 4"), 16, 179);
    auto* sentFrames = addCommand(QStringLiteral("Btn_CAN_Send_Frame"), QStringLiteral("Send Frames"), 80, 168);
    sentFrames->setIcon(look->standardIcon(QStyle::SP_ArrowUp));
    auto* sentMap = addCommand(QStringLiteral("btn_SenInfo"), QStringLiteral("Info Send"), 232, 168);
    sentMap->setIcon(look->standardIcon(QStyle::SP_FileDialogInfoView));
    stepLabel(this, QStringLiteral("Label6"), QStringLiteral("Step 5"), 16, 223);
    auto* createBin = addCommand(QStringLiteral("CreateBin"), QStringLiteral("Update Device"), 80, 212);
    createBin->setIcon(look->standardIcon(QStyle::SP_DriveNetIcon));
    auto* simulate = addCommand(QStringLiteral("Simulate"), QStringLiteral("Simulate…"), 232, 212);
    simulate->setIcon(look->standardIcon(QStyle::SP_MediaPlay));

    auto* about = new QPushButton(this);
    about->setObjectName(QStringLiteral("about"));
    about->setToolTip(QStringLiteral("About"));
    about->setIcon(look->standardIcon(QStyle::SP_MessageBoxInformation));
    about->setIconSize(QSize(12, 12));
    about->setGeometry(493, 21, 21, 19);
    auto* closeButton = new QPushButton(QStringLiteral("X"), this);
    closeButton->setObjectName(QStringLiteral("LbButton1"));
    closeButton->setGeometry(520, 21, 21, 19);

    auto* link = new ClickLabel(fromUtf8(makerWebAddress()), this);
    link->setObjectName(QStringLiteral("Label1"));
    QFont linkFont = link->font();
    linkFont.setBold(true);
    link->setFont(linkFont);
    QPalette linkPalette = link->palette();
    linkPalette.setColor(QPalette::WindowText, StepLabelText);
    link->setPalette(linkPalette);
    link->setCursor(Qt::PointingHandCursor);
    placeLabel(link, 425, 223);

    for (auto* editorButton : {communication, receivedFrames, receivedMap, sentFrames, sentMap})
        connect(editorButton, &QPushButton::clicked, this, [this, editorButton] { openEditor(editorButton); });
    connect(newButton, &QPushButton::clicked, this, &MainWindow::newProjectClicked);
    connect(openButton, &QPushButton::clicked, this, &MainWindow::openProjectClicked);
    connect(createBin, &QPushButton::clicked, this, &MainWindow::updateDeviceClicked);
    connect(simulate, &QPushButton::clicked, this, &MainWindow::simulateClicked);
    connect(about, &QPushButton::clicked, this, &MainWindow::aboutClicked);
    connect(closeButton, &QPushButton::clicked, this, &MainWindow::closeClicked);
    connect(link, &ClickLabel::clicked, this, &MainWindow::webLinkClicked);

    createControls();

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QPushButton* MainWindow::addCommand(const QString& name, const QString& caption, int left, int top)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    placeWidget(button, left, top, 145, 26);
    return button;
}

MainWindow::~MainWindow() = default;

void MainWindow::setWindows(const AppWindows& windows)
{
    m_windows = windows;
}

void MainWindow::deferDialogs(std::function<void()> create)
{
    m_createDialogs = std::move(create);
}

void MainWindow::ensureDialogs()
{
    // Taken out before the call so the dialogs are built once even if creating them re-enters.
    if (auto create = std::exchange(m_createDialogs, nullptr))
        create();
}

void MainWindow::createControls()
{
    const WorkspaceStart start = startWorkspace(m_workspace, m_workspace.executableDir);
    setWindowTitle(fromUtf8(start.restored ? projectCaption(m_workspace.projectName) : mainTitle()));
    if (start.settingsProblem)
        messageBoxes().showError(this, fromUtf8(start.settingsProblem->message()));
}

void MainWindow::setDocumentPaths()
{
    m_workspace.setDocumentPaths();
}

QDialog* MainWindow::editorFor(QAbstractButton* button) const
{
    const QString name = button->objectName();
    if (name == QLatin1String("btn_Prm_Gen"))
        return m_windows.communication;
    if (name == QLatin1String("btn_CAN_Rec_Frames"))
        return m_windows.receivedFrames;
    if (name == QLatin1String("btn_RecInfo"))
        return m_windows.receivedMap;
    if (name == QLatin1String("Btn_CAN_Send_Frame"))
        return m_windows.sentFrames;
    if (name == QLatin1String("btn_SenInfo"))
        return m_windows.sentMap;
    return nullptr;
}

void MainWindow::openEditor(QAbstractButton* sender)
{
    ensureDialogs();
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    if (QDialog* editor = editorFor(sender))
        editor->exec();
}

void MainWindow::newProjectClicked()
{
    ensureDialogs();
    if (!m_windows.newProject)
        return;
    m_windows.newProject->parentDir = fromUtf8(m_workspace.projectsDir);
    // A cancelled dialog still drops the name from the caption; the project stays open.
    if (m_windows.newProject->exec() == QDialog::Accepted)
        setWindowTitle(fromUtf8(projectCaption(m_workspace.projectName)));
    else
        setWindowTitle(fromUtf8(projectCaption("")));
}

void MainWindow::openProjectClicked()
{
    ensureDialogs();
    const auto result = openProject(m_workspace, [this](const std::string& startFolder) -> std::optional<std::string> {
        const QString chosen =
            folderChooser().chooseFolder(this, QStringLiteral("Select directory of project"), fromUtf8(startFolder));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    });
    if (result.outcome == OpenProjectOutcome::Refused) {
        messageBoxes().showMessage(this, fromUtf8(result.message));
        return;
    }
    setWindowTitle(fromUtf8(projectCaption(m_workspace.projectName)));
}

void MainWindow::updateDeviceClicked()
{
    ensureDialogs();
    // With no project folder at all the images would land in the file-system root.
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    // A byte map whose rows no longer match its frames compiles, but may send bytes to the wrong frame.
    if (const auto warnings = projectMapRowCountWarnings(m_workspace.projectDir); !warnings.empty()) {
        QStringList lines;
        for (const std::string& warning : warnings)
            lines << fromUtf8(warning);
        lines << QString() << QStringLiteral("Compile and update the device anyway?");
        if (!messageBoxes().askQuestion(this, lines.join(QLatin1Char('\n'))))
            return;
    }
    if (Status status = m_compiler->compileAndWrite(); !status) {
        messageBoxes().showError(this, fromUtf8(status.error().message()));
        return;
    }
    // The images are in place: hand over to the update step.
    if (m_windows.updateDevice)
        m_windows.updateDevice->exec();
}

void MainWindow::simulateClicked()
{
    ensureDialogs();
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    if (!m_simulation) {
        m_simulation = new SimulationWindow([this] { return m_compiler->compileAndWrite(); }, this);
        m_simulation->setWindowModality(Qt::ApplicationModal);
    }
    m_simulation->setProjectDir(m_workspace.projectDir);
    m_simulation->show();
}

void MainWindow::aboutClicked()
{
    ensureDialogs();
    if (m_windows.about)
        m_windows.about->exec();
}

void MainWindow::closeClicked()
{
    close();
}

void MainWindow::webLinkClicked()
{
    QDesktopServices::openUrl(QUrl(fromUtf8(makerWebPage())));
}

void MainWindow::saveSettingsOnClose()
{
    if (Status status = saveSettings(m_workspace); !status)
        messageBoxes().showError(this, fromUtf8(status.error().message()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveSettingsOnClose();
    QWidget::closeEvent(event);
}

} // namespace velmira::gui
