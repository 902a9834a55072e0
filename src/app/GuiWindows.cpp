/*
 * Creates the main window and its secondary windows together at start-up, giving them one shared
 * workspace and passing the main window as the parent. The pointers are gathered in a table that
 * is then handed to the main window. The caller receives the main window as a unique_ptr, while
 * the table holds plain pointers.
 */
#include "app/GuiWindows.h"

#include "app/GuiLook.h"
#include "app/UAbout.h"
#include "app/UVudezediFirmWare.h"
#include "app/Unewp.h"
#include "documents/UCAN_Rec_Frames.h"
#include "documents/UCAN_Send_Frame.h"
#include "documents/U_Rec_Info.h"
#include "documents/U_Sen_Info.h"
#include "documents/Upargen.h"
#include "update/UBootTCP.h"

namespace velmira::gui {

// Qt deletes the dialog together with its parent; with a null parent the caller has to delete it.
QDialog* placeholderDialog(QWidget* parent, const QString& caption)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(caption);
    applyWindowLook(dialog);
    return dialog;
}

std::unique_ptr<TFVudezediFirmWare> createWindows(Workspace& workspace, AppWindows& windows)
{
    auto main = std::make_unique<TFVudezediFirmWare>(workspace);
    QWidget* parent = main.get();
    // Drops pointers left by an earlier call before the new ones go in.
    windows = AppWindows{};
    windows.main = main.get();
    // One line per window, in start-up order; each window is created once and kept.
    windows.saveproj = new TFsaveproj(workspace, parent);
    windows.about = new TFAbout(workspace, parent);
    windows.pargen = new TFpargen(workspace, parent);
    windows.recInfo = new TF_Rec_Info(workspace, parent);
    windows.senInfo = new TF_Sen_Info(workspace, parent);
    windows.sendFrame = new TFCAN_Send_Frame(workspace, parent);
    windows.recFrames = new TFCAN_Rec_Frames(workspace, parent);
    windows.bootTcp = new TFBootTCP(workspace, parent);
    main->setWindows(windows);
    return main;
}

} // namespace velmira::gui
