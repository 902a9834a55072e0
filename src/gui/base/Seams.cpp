/*
 * Routes the windows' dialogs, echo and program runner through file-level pointers that the
 * setters swap and the accessors read at each call. The dialog pointers start at thin wrappers
 * over Qt's static dialog functions, while the echo and runner pointers start null and fall back
 * to the system's. Message boxes take one step more: callers get a fixed wrapper that makes the
 * text printable and then forwards it to whichever boxes are installed at that moment.
 */
#include "gui/base/Seams.h"

#include "core/base/MessageText.h"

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
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
    void showError(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QStringLiteral("Error"), text);
    }
    bool askQuestion(QWidget* parent, const QString& text) override
    {
        // No is the default button, so a careless Enter declines. Anything but Yes, closing the
        // box included, counts as No.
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

// Every message reaches the installed boxes with its control characters made
// visible, as the command line shows them.
class PrintableMessageBoxes final : public MessageBoxes
{
public:
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    bool askQuestion(QWidget* parent, const QString& text) override;
};

// The text goes to core as UTF-8 and comes back the same way, so characters outside ASCII survive
// the round trip.
QString printable(const QString& text)
{
    return QString::fromStdString(printableMessage(text.toStdString()));
}

class RealSaveFileChooser final : public SaveFileChooser
{
public:
    QString chooseSaveFile(QWidget* parent, const QString& title, const QString& startPath,
                           const QString& filters) override
    {
        return QFileDialog::getSaveFileName(parent, title, startPath, filters);
    }
};

class RealOpenFileChooser final : public OpenFileChooser
{
public:
    QString chooseOpenFile(QWidget* parent, const QString& title, const QString& startFolder,
                           const QString& filters) override
    {
        return QFileDialog::getOpenFileName(parent, title, startFolder, filters);
    }
};

RealMessageBoxes g_realMessageBoxes;
PrintableMessageBoxes g_printableMessageBoxes;
RealFolderChooser g_realFolderChooser;
// Points at what the wrapper forwards to, not at what messageBoxes() returns.
MessageBoxes* g_messageBoxes = &g_realMessageBoxes;
FolderChooser* g_folderChooser = &g_realFolderChooser;
RealSaveFileChooser g_realSaveFileChooser;
SaveFileChooser* g_saveFileChooser = &g_realSaveFileChooser;
RealOpenFileChooser g_realOpenFileChooser;
OpenFileChooser* g_openFileChooser = &g_realOpenFileChooser;
Echo* g_echo = nullptr;                   // nullptr: the system's echo
ProgramRunner* g_programRunner = nullptr; // nullptr: the system's runner

// Defined down here because the forwarding needs g_messageBoxes, which is declared after the
// class. The pointer is read at each call, so a reference to the wrapper obtained earlier still
// reaches boxes installed later.
void PrintableMessageBoxes::showMessage(QWidget* parent, const QString& text)
{
    g_messageBoxes->showMessage(parent, printable(text));
}

void PrintableMessageBoxes::showError(QWidget* parent, const QString& text)
{
    g_messageBoxes->showError(parent, printable(text));
}

bool PrintableMessageBoxes::askQuestion(QWidget* parent, const QString& text)
{
    return g_messageBoxes->askQuestion(parent, printable(text));
}

} // namespace

// Returns the wrapper whatever is installed, so a fake set by a test receives the text already
// made printable.
MessageBoxes& messageBoxes()
{
    return g_printableMessageBoxes;
}
FolderChooser& folderChooser()
{
    return *g_folderChooser;
}
SaveFileChooser& saveFileChooser()
{
    return *g_saveFileChooser;
}
OpenFileChooser& openFileChooser()
{
    return *g_openFileChooser;
}
Echo& echo()
{
    return g_echo ? *g_echo : systemEcho();
}
ProgramRunner& programRunner()
{
    return g_programRunner ? *g_programRunner : systemProgramRunner();
}

// `boxes` must not be the object messageBoxes() returns: the wrapper would then forward to itself
// without end. The installed object has to stay alive until it is replaced here.
void setMessageBoxes(MessageBoxes* boxes)
{
    g_messageBoxes = boxes ? boxes : &g_realMessageBoxes;
}
void setFolderChooser(FolderChooser* chooser)
{
    g_folderChooser = chooser ? chooser : &g_realFolderChooser;
}
void setSaveFileChooser(SaveFileChooser* chooser)
{
    g_saveFileChooser = chooser ? chooser : &g_realSaveFileChooser;
}
void setOpenFileChooser(OpenFileChooser* chooser)
{
    g_openFileChooser = chooser ? chooser : &g_realOpenFileChooser;
}
// Stores null as it is, since echo() picks the system's echo at each call.
void setEcho(Echo* replacement)
{
    g_echo = replacement;
}
void setProgramRunner(ProgramRunner* runner)
{
    g_programRunner = runner;
}

} // namespace velmira::gui
