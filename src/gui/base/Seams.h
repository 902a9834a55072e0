// The seams of the windows: everything they use that waits on the user or
// reaches outside the program. The message boxes, the folder chooser, the
// choosers of a file to save or to open, the echo and the updater runner are
// each an interface with a real implementation, reached through one accessor
// (messageBoxes(), folderChooser(), saveFileChooser(), openFileChooser(),
// echo(), programRunner()). A test replaces one with a fake that installs
// itself for its lifetime through the matching setter, so nothing blocks in
// a modal event loop and nothing reaches the network or starts a program.
#pragma once

#include "core/update/Echo.h"
#include "core/update/ProgramRunner.h"

#include <QString>

class QWidget;

namespace velmira::gui {

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Plain message: the text, one OK button, the application title as caption.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // Error message: error icon, caption "Error", one OK button.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // Question: the text, Yes and No buttons (No the default), the application
    // title as caption. True when the user answered Yes.
    virtual bool askQuestion(QWidget* parent, const QString& text) = 0;
};

class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;
};

class SaveFileChooser
{
public:
    virtual ~SaveFileChooser() = default;
    // The file to write, or an empty text when the user cancelled. `filters`
    // lists the offered types as "PNG image (*.png);;SVG image (*.svg)".
    virtual QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath,
                                   const QString& filters) = 0;
};

class OpenFileChooser
{
public:
    virtual ~OpenFileChooser() = default;
    // The existing file to read, or an empty text when the user cancelled;
    // `filters` as for SaveFileChooser.
    virtual QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startFolder,
                                   const QString& filters) = 0;
};

MessageBoxes& messageBoxes();
FolderChooser& folderChooser();
SaveFileChooser& saveFileChooser();
OpenFileChooser& openFileChooser();
Echo& echo();
ProgramRunner& programRunner();

// Replace the real implementations; nullptr restores them. The caller keeps ownership.
void setMessageBoxes(MessageBoxes* boxes);
void setFolderChooser(FolderChooser* chooser);
void setSaveFileChooser(SaveFileChooser* chooser);
void setOpenFileChooser(OpenFileChooser* chooser);
void setEcho(Echo* echo);
void setProgramRunner(ProgramRunner* runner);

} // namespace velmira::gui
