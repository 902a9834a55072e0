/*
 * Routes the message boxes and the folder chooser through replaceable pointers that start at
 * Qt-backed objects. The accessors read the pointer at each call, so a replacement takes effect
 * from the next call on.
 */
#include "gui/app/GuiDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace velmira::gui {

namespace {

class RealMessageBoxes final : public MessageBoxes
{
public:
    void showMessage(QWidget* parent, const QString& text) override
    {
        // The caption is looked up per call, so setApplicationTitle has to run before the first
        // box is shown.
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
    void showError(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QStringLiteral("Error"), text);
    }
    bool askQuestion(QWidget* parent, const QString& text) override
    {
        // Escape or closing the box counts as No, because only an explicit Yes compares equal.
        return QMessageBox::question(parent, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
};

class RealFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override
    {
        return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
    }
};

RealMessageBoxes g_realMessageBoxes;
RealFolderChooser g_realFolderChooser;
MessageBoxes* g_messageBoxes = &g_realMessageBoxes;
FolderChooser* g_folderChooser = &g_realFolderChooser;

} // namespace

MessageBoxes& messageBoxes() { return *g_messageBoxes; }
FolderChooser& folderChooser() { return *g_folderChooser; }

// Only the pointer is kept, so a replacement must be reset with nullptr before it is destroyed.
void setMessageBoxes(MessageBoxes* boxes) { g_messageBoxes = boxes ? boxes : &g_realMessageBoxes; }
void setFolderChooser(FolderChooser* chooser) { g_folderChooser = chooser ? chooser : &g_realFolderChooser; }

} // namespace velmira::gui
