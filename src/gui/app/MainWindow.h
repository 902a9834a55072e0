// The main window: five numbered steps of command buttons, each opening one
// modal window, plus About, the close button and the link to the web page.
// Beside "Open project", a menu offers the projects opened last.
// Each step and button explains itself in a tooltip; F1 shows a short guide.
// It holds no project data of its own; it moves the shared Workspace between
// its states through the rules in app/WorkspaceRules.h and keeps the caption
// in step with them.
#pragma once

#include "gui/app/Windows.h"

#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QPushButton;

namespace velmira {
struct Workspace;
class ImageCompiler;
} // namespace velmira

namespace velmira::gui {

class ClickLabel;
class GuideDialog;
class SimulationWindow;

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // Lays out the workspace below workspace.executableDir (the executable's folder,
    // set by the caller) and restores the last project.
    explicit MainWindow(Workspace& workspace, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs the commands open; set once they all exist.
    void setWindows(const AppWindows& windows);
    // Holds back the dialogs' creation: create builds them and calls setWindows().
    // It runs once, through ensureDialogs().
    void deferDialogs(std::function<void()> create);
    // Creates the held-back dialogs unless that has happened already; every
    // command calls it first.
    void ensureDialogs();

    void setDocumentPaths();

    // The five document editors the steps open.
    enum class Editor
    {
        Communication,
        ReceivedFrames,
        ReceivedMap,
        SentFrames,
        SentMap,
    };
    void openEditor(Editor editor);
    void newProjectClicked();
    void openProjectClicked();
    // Opens a project of the recent list (its name below PROJECTS, "/Line1").
    void openRecentClicked(const QString& projectName);
    void updateDeviceClicked();
    // "Compare with…": the open project against a chosen project or image folder.
    void compareClicked();
    void simulateClicked();
    void aboutClicked();
    void closeClicked();
    void webLinkClicked();
    // F1: the first project in five steps, in a small window of its own.
    void showGuide();
    GuideDialog* guide() const { return m_guide; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void saveSettingsOnClose();
    QPushButton* addCommand(const QString& name, const QString& caption, int left, int top);
    QDialog* editorFor(Editor editor) const;
    // Lists the recent projects whose folders are still there, each opening its project.
    void fillRecentMenu();
    // Puts the current project first in the recent list of the settings file.
    void rememberProject();

    Workspace& m_workspace;
    AppWindows m_windows;
    std::function<void()> m_createDialogs;
    GuideDialog* m_guide = nullptr;            // created by the first F1
    std::unique_ptr<ImageCompiler> m_compiler; // its buffers live for the whole run
    QMenu* m_recentMenu = nullptr;
    SimulationWindow* m_simulation = nullptr; // created at its first use, a child of this window
};

} // namespace velmira::gui
