/*
 * Builds the main window and runs the commands behind its buttons, which work on one Workspace:
 * creating and opening projects, editing their documents, compiling, updating the device,
 * comparing and simulating. The constructor creates and connects the controls, then restores the
 * workspace's last state. The dialogs come later: deferDialogs() stores a function that builds
 * them, ensureDialogs() runs it once, and setWindows() receives the result. Handlers that need a
 * project check it first and report problems through messageBoxes(). Opening or creating a project
 * updates the caption and the recent list, and closing the window saves the settings.
 */
#include "gui/app/MainWindow.h"

#include "core/base/ProjectFiles.h"
#include "core/base/Workspace.h"
#include "core/compiler/ImageCompiler.h"
#include "core/diff/FolderDiff.h"
#include "core/documents/XmlDocument.h"
#include "core/exchange/NetworkCheck.h"
#include "core/workspace/RecentProjects.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/app/AboutDialog.h"
#include "gui/app/CommandIcons.h"
#include "gui/app/GuideDialog.h"
#include "gui/app/NewProjectDialog.h"
#include "gui/app/ReportCommand.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/diff/DiffWindow.h"
#include "gui/simulation/SimulationWindow.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace velmira::gui {

namespace {

// The object name is more than a label for debugging: the constructor uses it to find the control
// its tooltip belongs to. Font and palette are copied, changed and set back, as the widget hands
// them out read-only.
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

// These flags replace the default window decoration with a plain caption without system buttons,
// which is why the window has its own "X" button.
MainWindow::MainWindow(Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_workspace(workspace),
      m_compiler(std::make_unique<ImageCompiler>(workspace))
{
    setObjectName(QStringLiteral("FVudezediFirmWare"));
    applyWindowLook(this);
    setFixedSize(565, 257);
    // Read once, and the icons below are drawn for this ratio.
    const qreal ratio = devicePixelRatioF();

    stepLabel(this, QStringLiteral("Label2"), QStringLiteral("Step 1"), 16, 47);
    auto* newButton = addCommand(QStringLiteral("New"), QStringLiteral("New project"), 80, 36);
    newButton->setIcon(commandIcon(CommandIcon::NewProject, ratio));
    auto* openButton = addCommand(QStringLiteral("open"), QStringLiteral("Open project"), 232, 36);
    openButton->setIcon(commandIcon(CommandIcon::OpenProject, ratio));
    // The recent projects sit in the free room right of "Open project", in its row and height.
    auto* recent = new QToolButton(this);
    recent->setObjectName(QStringLiteral("recentProjects"));
    recent->setToolTip(QStringLiteral("Recent projects"));
    recent->setArrowType(Qt::DownArrow);
    // A click opens the menu at once, as the button has no action of its own.
    recent->setPopupMode(QToolButton::InstantPopup);
    placeWidget(recent, 379, 36, 20, 26);
    // Parented to the button because setMenu() does not take ownership of the menu.
    m_recentMenu = new QMenu(recent);
    m_recentMenu->setObjectName(QStringLiteral("recentProjectsMenu"));
    recent->setMenu(m_recentMenu);
    // The entries are rebuilt each time the menu is about to open, so nothing has to update the
    // menu when the recent list changes.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    stepLabel(this, QStringLiteral("Label3"), QStringLiteral("Step 2"), 16, 91);
    auto* communication = addCommand(QStringLiteral("btn_Prm_Gen"), QStringLiteral("Set Communication"), 80, 80);
    communication->setIcon(commandIcon(CommandIcon::Communication, ratio));
    auto* compare = addCommand(QStringLiteral("compare"), QStringLiteral("Compare with\u2026"), 232, 80);
    compare->setIcon(commandIcon(CommandIcon::Compare, ratio));
    stepLabel(this, QStringLiteral("Label4"), QStringLiteral("Step 3"), 16, 135);
    auto* receivedFrames = addCommand(QStringLiteral("btn_CAN_Rec_Frames"), QStringLiteral("Receive Frames"), 80, 124);
    receivedFrames->setIcon(commandIcon(CommandIcon::ReceiveFrames, ratio));
    auto* receivedMap = addCommand(QStringLiteral("btn_RecInfo"), QStringLiteral("Info Receive"), 232, 124);
    receivedMap->setIcon(commandIcon(CommandIcon::ReceivedMap, ratio));
    stepLabel(this, QStringLiteral("Label5"), QStringLiteral("Step 4"), 16, 179);
    auto* sentFrames = addCommand(QStringLiteral("Btn_CAN_Send_Frame"), QStringLiteral("Send Frames"), 80, 168);
    sentFrames->setIcon(commandIcon(CommandIcon::SendFrames, ratio));
    auto* sentMap = addCommand(QStringLiteral("btn_SenInfo"), QStringLiteral("Info Send"), 232, 168);
    sentMap->setIcon(commandIcon(CommandIcon::SentMap, ratio));
    stepLabel(this, QStringLiteral("Label6"), QStringLiteral("Step 5"), 16, 223);
    auto* createBin = addCommand(QStringLiteral("CreateBin"), QStringLiteral("Update Device"), 80, 212);
    createBin->setIcon(commandIcon(CommandIcon::UpdateDevice, ratio));
    auto* report = addCommand(QStringLiteral("Report"), QStringLiteral("Report\u2026"), 232, 212);
    report->setIcon(commandIcon(CommandIcon::Report, ratio));
    auto* simulate = addCommand(QStringLiteral("Simulate"), QStringLiteral("Simulate…"), 384, 80);
    simulate->setIcon(commandIcon(CommandIcon::Simulate, ratio));

    auto* about = new QPushButton(this);
    about->setObjectName(QStringLiteral("about"));
    about->setToolTip(QStringLiteral("About"));
    about->setIcon(commandIcon(CommandIcon::About, ratio));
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

    // Pairs the five buttons that differ only in the dialog they open; openEditor() does the rest
    // for them.
    const std::pair<QPushButton*, Editor> editors[] = {{communication, Editor::Communication},
                                                       {receivedFrames, Editor::ReceivedFrames},
                                                       {receivedMap, Editor::ReceivedMap},
                                                       {sentFrames, Editor::SentFrames},
                                                       {sentMap, Editor::SentMap}};
    // The editor is captured by value, since this table is gone by the time a button is clicked.
    for (const auto& [editorButton, editor] : editors)
        connect(editorButton, &QPushButton::clicked, this, [this, editor] { openEditor(editor); });
    connect(newButton, &QPushButton::clicked, this, &MainWindow::newProjectClicked);
    connect(openButton, &QPushButton::clicked, this, &MainWindow::openProjectClicked);
    connect(createBin, &QPushButton::clicked, this, &MainWindow::updateDeviceClicked);
    connect(report, &QPushButton::clicked, this, [this] { saveProjectReport(this, m_workspace); });
    connect(compare, &QPushButton::clicked, this, &MainWindow::compareClicked);
    connect(simulate, &QPushButton::clicked, this, &MainWindow::simulateClicked);
    connect(about, &QPushButton::clicked, this, &MainWindow::aboutClicked);
    connect(closeButton, &QPushButton::clicked, this, &MainWindow::closeClicked);
    connect(link, &ClickLabel::clicked, this, &MainWindow::webLinkClicked);

    // Must follow the creation and naming of the controls, because findChild() sees only children
    // that already exist. The entry "New", for example, reaches the "New project" button.
    for (const StepHint& hint : stepHints()) {
        if (auto* control = findChild<QWidget*>(QLatin1String(hint.objectName)))
            control->setToolTip(QString::fromUtf8(hint.text));
    }

    // Called before the window is shown, so it appears with its final caption. An error box about
    // the settings can therefore come up before the window itself.
    createControls();

    // Centres the window in the area left free by taskbars and docks. At 565 x 257 the window's
    // own centre is (282, 128); subtracting it from the screen's centre gives the top-left corner.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Creates a button of the common size, 145 x 26, and leaves icon and click handler to the caller.
// The columns at 80, 232 and 384 are 152 apart, which leaves 7 between neighbouring buttons.
QPushButton* MainWindow::addCommand(const QString& name, const QString& caption, int left, int top)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    placeWidget(button, left, top, 145, 26);
    return button;
}

// Defined here, where ImageCompiler.h is included, because the unique_ptr in m_compiler needs the
// complete class to delete it.
MainWindow::~MainWindow() = default;

// The handlers test a window's pointer before using it, so a window left null in the set makes its
// command end without opening anything.
void MainWindow::setWindows(const AppWindows& windows)
{
    m_windows = windows;
}

// Only stores the function. It is expected to end in a call to setWindows(), without which the
// handlers would still find no dialogs. A second call replaces a function that has not run yet.
void MainWindow::deferDialogs(std::function<void()> create)
{
    m_createDialogs = std::move(create);
}

// Handlers call this before they read m_windows, because a click can arrive before the queued
// creation has run. Once the function has been used, further calls do nothing.
void MainWindow::ensureDialogs()
{
    // Taken out before the call so the dialogs are built once even if creating them re-enters.
    if (auto create = std::exchange(m_createDialogs, nullptr))
        create();
}

void MainWindow::createControls()
{
    // Fills the workspace from the program's folder and tells whether a project was restored. A
    // settings problem is a separate result, so it is reported in either case, after the caption
    // has been set.
    const WorkspaceStart start = startWorkspace(m_workspace, m_workspace.executableDir);
    setWindowTitle(fromUtf8(start.restored ? projectCaption(m_workspace.projectName) : mainTitle()));
    if (start.settingsProblem)
        messageBoxes().showError(this, fromUtf8(start.settingsProblem->message()));
}

void MainWindow::setDocumentPaths()
{
    m_workspace.setDocumentPaths();
}

QDialog* MainWindow::editorFor(Editor editor) const
{
    switch (editor) {
    case Editor::Communication:
        return m_windows.communication;
    case Editor::ReceivedFrames:
        return m_windows.receivedFrames;
    case Editor::ReceivedMap:
        return m_windows.receivedMap;
    case Editor::SentFrames:
        return m_windows.sentFrames;
    case Editor::SentMap:
        return m_windows.sentMap;
    }
    // Reached for a value without a case above; openEditor() treats null as nothing to open.
    return nullptr;
}

void MainWindow::openEditor(Editor editor)
{
    ensureDialogs();
    // Checked before the dialog opens, so that no editor starts without a valid project.
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    if (QDialog* dialog = editorFor(editor))
        dialog->exec();
}

void MainWindow::newProjectClicked()
{
    ensureDialogs();
    if (!m_windows.newProject)
        return;
    // Set before every run, as the dialog is created once and reused while the workspace's folder
    // may have changed since.
    m_windows.newProject->parentDir = fromUtf8(m_workspace.projectsDir);
    // A cancelled dialog still drops the name from the caption; the project stays open.
    if (m_windows.newProject->exec() == QDialog::Accepted) {
        // The name comes from the workspace, not from the dialog, so the dialog must have stored
        // the new project there before it accepts.
        setWindowTitle(fromUtf8(projectCaption(m_workspace.projectName)));
        rememberProject();
    } else
        setWindowTitle(fromUtf8(projectCaption("")));
}

void MainWindow::openProjectClicked()
{
    ensureDialogs();
    // The folder question is passed in as a function, which keeps openProject() free of any window
    // code. An empty answer from the chooser becomes nullopt, the sign for a cancelled choice.
    const auto result = openProject(m_workspace, [this](const std::string& startFolder) -> std::optional<std::string> {
        const QString chosen =
            folderChooser().chooseFolder(this, QStringLiteral("Select directory of project"), fromUtf8(startFolder));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    });
    // A refusal leaves caption and recent list as they were. The other outcomes refresh the
    // caption, but only Opened enters the project in the list.
    if (result.outcome == OpenProjectOutcome::Refused) {
        messageBoxes().showMessage(this, fromUtf8(result.message));
        return;
    }
    setWindowTitle(fromUtf8(projectCaption(m_workspace.projectName)));
    if (result.outcome == OpenProjectOutcome::Opened)
        rememberProject();
}

void MainWindow::openRecentClicked(const QString& projectName)
{
    ensureDialogs();
    // Takes the name as it is stored in the list, not as the menu shows it. Unlike
    // openProjectClicked(), this treats everything but a refusal as opened.
    const auto result = openRecentProject(m_workspace, projectName.toStdString());
    if (result.outcome == OpenProjectOutcome::Refused) {
        messageBoxes().showMessage(this, fromUtf8(result.message));
        return;
    }
    setWindowTitle(fromUtf8(projectCaption(m_workspace.projectName)));
    rememberProject();
}

void MainWindow::fillRecentMenu()
{
    // Also deletes the old actions, which the menu owns, and their connections with them.
    m_recentMenu->clear();
    const auto names = recentProjects(m_workspace);
    for (const std::string& name : names) {
        // The stored name is kept apart from the shown one because a click must pass on the
        // original. A stored "/A&B" becomes the text "A&&B", which the menu displays as A&B.
        const QString stored = fromUtf8(name);
        QString shown = stored;
        if (shown.startsWith(QLatin1Char('/')))
            shown.remove(0, 1);
        // A name is shown as it is, never read as a menu mnemonic.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        connect(m_recentMenu->addAction(shown), &QAction::triggered, this,
                [this, stored] { openRecentClicked(stored); });
    }
    // A disabled entry tells the user that the list is empty and cannot be clicked.
    if (names.empty())
        m_recentMenu->addAction(QStringLiteral("No recent projects"))->setEnabled(false);
}

void MainWindow::rememberProject()
{
    // The list is a convenience: a settings file that cannot be written is reported when the window closes.
    (void)rememberRecentProject(m_workspace);
}

// Works in a fixed order: check the project, compile, ask about findings, write the images, open
// the update dialog. A failure or a No ends the command at that point, so the later steps do not
// run.
void MainWindow::updateDeviceClicked()
{
    ensureDialogs();
    // With no project folder at all the images would land in the file-system root.
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    // A folder without documents (PROJECTS itself while no project is open) would hand the
    // device the compiler's built-in settings.
    if (!holdsProject(m_workspace.projectDir)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage) + QStringLiteral("\n\n") +
                                             fromUtf8(m_workspace.projectDir) +
                                             QStringLiteral(" holds none of the project's documents: open a "
                                                            "project, or save its settings or frames first."));
        return;
    }
    // The compile and the findings below read the same documents.
    const DocumentReuse readOnce;
    // Compiling comes before the question, so a project that cannot be compiled ends with its
    // error instead of asking for a decision first.
    if (Status status = m_compiler->compile(); !status) {
        messageBoxes().showError(this, fromUtf8(status.error().message()));
        return;
    }
    // What an editor would refuse, or shows otherwise, still reaches the device: ask before writing.
    if (const auto findings = compileFindings(m_workspace.projectDir); !findings.empty()) {
        constexpr std::size_t Shown = 12;
        QStringList lines;
        // Limits the list to keep the box readable: 15 findings show 12 lines and "... and 3
        // more", while exactly 12 are shown without that line.
        for (std::size_t k = 0; k < std::min(findings.size(), Shown); ++k)
            lines << fromUtf8(findings[k]);
        if (findings.size() > Shown)
            lines << QStringLiteral("... and %1 more").arg(findings.size() - Shown);
        // The empty text puts a blank line between the findings and the question.
        lines << QString() << QStringLiteral("Compile and update the device anyway?");
        if (!messageBoxes().askQuestion(this, lines.join(QLatin1Char('\n'))))
            return;
    }
    // Separate from compile() so that answering No above returns before this call.
    if (Status status = m_compiler->writeImages(); !status) {
        messageBoxes().showError(this, fromUtf8(status.error().message()));
        return;
    }
    // The images are in place: hand over to the update step.
    if (m_windows.updateDevice)
        m_windows.updateDevice->exec();
}

void MainWindow::compareClicked()
{
    ensureDialogs();
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    const QString chosen = folderChooser().chooseFolder(
        this, QStringLiteral("Select project or image folder to compare with"), fromUtf8(m_workspace.projectsDir));
    // Cancelling the chooser ends the command without a message.
    if (chosen.isEmpty())
        return;
    // From the chosen folder to the open project: what the device would get that it does not have now.
    auto diff = diffFolders(chosen.toStdString(), m_workspace.projectDir);
    if (!diff) {
        messageBoxes().showError(this, fromUtf8(diff.error().message()));
        return;
    }
    // Made anew for each comparison. exec() returns only when the window is closed, so both the
    // window and the diff it shows can be local variables.
    DiffWindow window(this);
    window.showDiff(*diff);
    window.exec();
}

void MainWindow::simulateClicked()
{
    ensureDialogs();
    if (!projectValid(m_workspace)) {
        messageBoxes().showMessage(this, fromUtf8(ProjectNotValidMessage));
        return;
    }
    // Created on first use and kept for later ones. The window gets a function instead of the
    // compiler itself; it compiles and writes in one call, without the question about findings
    // that updateDeviceClicked() asks.
    if (!m_simulation) {
        m_simulation = new SimulationWindow([this] { return m_compiler->compileAndWrite(); }, this);
        // show() returns at once, unlike exec(), so this is what blocks the other windows. The
        // project cannot be switched from the main window while the simulation is open.
        m_simulation->setWindowModality(Qt::ApplicationModal);
    }
    // Passed on at every opening, because another project may have been opened since the last
    // time.
    m_simulation->setProjectDir(m_workspace.projectDir);
    m_simulation->show();
}

void MainWindow::aboutClicked()
{
    ensureDialogs();
    if (m_windows.about)
        m_windows.about->exec();
}

void MainWindow::showGuide()
{
    // Built on first use: nothing of it is needed before the window's first paint.
    if (!m_guide)
        m_guide = new GuideDialog(this);
    m_guide->show();
    // If the guide is already open behind another window, show() changes nothing; raising and
    // activating bring it to the front.
    m_guide->raise();
    m_guide->activateWindow();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers opens the guide; Shift+F1, for example, goes on to the base class.
    // A focused button leaves F1 unhandled, so the key still arrives here.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showGuide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeClicked()
{
    // Goes through closeEvent(), so the "X" button saves the settings too.
    close();
}

void MainWindow::webLinkClicked()
{
    // The link's text comes from makerWebAddress(), while the page opened comes from
    // makerWebPage(); a change of site concerns both.
    QDesktopServices::openUrl(QUrl(fromUtf8(makerWebPage())));
}

void MainWindow::saveSettingsOnClose()
{
    // A failure is shown but not passed back, so it cannot stop the window from closing.
    if (Status status = saveSettings(m_workspace); !status)
        messageBoxes().showError(this, fromUtf8(status.error().message()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the event; an error box therefore appears while the
    // window is still open and delays the closing until it is dismissed.
    saveSettingsOnClose();
    QWidget::closeEvent(event);
}

} // namespace velmira::gui
