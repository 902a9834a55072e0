// Seams for the modal helpers every window uses: the plain and the error
// message box, the folder chooser and the choosers of a file to save or to
// open. Windows call messageBoxes(), folderChooser(), saveFileChooser() and
// openFileChooser(); tests install recording fakes so nothing blocks in a
// modal event loop.
#pragma once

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

// Replace the real implementations; nullptr restores them. The caller keeps ownership.
void setMessageBoxes(MessageBoxes* boxes);
void setFolderChooser(FolderChooser* chooser);
void setSaveFileChooser(SaveFileChooser* chooser);
void setOpenFileChooser(OpenFileChooser* chooser);

} // namespace velmira::gui
