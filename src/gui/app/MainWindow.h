// The main window: five numbered steps of command buttons, each opening one
// modal window, plus About, the close button and the link to the web page.
// It holds no project data of its own; it moves the shared Workspace between
// its states through the rules in app/WorkspaceRules.h and keeps the caption
// in step with them.
#pragma once

#include "gui/app/Windows.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;
class QPushButton;

namespace velmira {
struct Workspace;
class ImageCompiler;
} // namespace velmira

namespace velmira::gui {

class ClickLabel;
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

    void openEditor(QAbstractButton* sender);
    void newProjectClicked();
    void openProjectClicked();
    void updateDeviceClicked();
    void simulateClicked();
    void aboutClicked();
    void closeClicked();
    void webLinkClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void saveSettingsOnClose();
    QPushButton* addCommand(const QString& name, const QString& caption, int left, int top);
    QDialog* editorFor(QAbstractButton* button) const;

    Workspace& m_workspace;
    AppWindows m_windows;
    std::function<void()> m_createDialogs;
    std::unique_ptr<ImageCompiler> m_compiler; // its buffers live for the whole run
    SimulationWindow* m_simulation = nullptr;  // created at its first use, a child of this window
};

} // namespace velmira::gui
