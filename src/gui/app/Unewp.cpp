/*
 * Runs the name prompt for a new project and holds the dialog open until NewProjectCanClose is
 * true. Each button's lambda first calls its handler, which sets that flag, and then accept() or
 * reject(); both arrive in done(), which asks FormCloseQuery(). Each showing starts through
 * FormShow() with an empty name, while the parent folder is left as the caller set it.
 */
#include "gui/app/Unewp.h"

#include "core/base/Comon.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/app/GuiLook.h"
#include "gui/app/GuiSeams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace velmira::gui {

TFsaveproj::TFsaveproj(Workspace& workspace, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_workspace(workspace)
{
    setObjectName(QStringLiteral("Fsaveproj"));
    setWindowTitle(QStringLiteral("New project"));
    applyWindowLook(this);
    setFixedSize(319, 91);

    auto* label = new QLabel(QStringLiteral("Project name"), this);
    label->setObjectName(QStringLiteral("Label1"));
    placeLabel(label, 16, 2);

    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setFrame(true);
    m_edit1->setMaxLength(32767);
    m_edit1->setGeometry(16, 16, 297, 21);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bitbtn1"));
    ok->setAutoDefault(false);
    // Makes Enter in the name field press OK.
    ok->setDefault(true);
    placeWidget(ok, 92, 59, 69, 23);
    auto* cancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bitbtn2"));
    cancel->setAutoDefault(false);
    // Uses the width OK really has, so the 3 pixel gap holds if placeWidget() gives it another
    // size than 69.
    placeWidget(cancel, 92 + ok->width() + 3, 59, 69, 23);

    // The click handler runs first; the close request that follows is then answered by NewProjectCanClose.
    connect(ok, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        BitBtn2Click();
        reject();
    });

    NewProjectName.clear();
    NewProjectParentDir.clear();
}

// The base class handles the event first, then the fields are reset, so exec() opens with an
// empty, focused name field.
void TFsaveproj::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFsaveproj::FormShow()
{
    setWindowTitle(QStringLiteral("New project"));
    m_edit1->clear();
    NewProjectName.clear();
    m_edit1->setFocus();
}

// Passes the name on exactly as typed; createProject() judges it and returns the outcome together
// with any messages for the user.
void TFsaveproj::BitBtn1Click()
{
    NewProjectName = m_edit1->text();
    const auto result = createProject(m_workspace, NewProjectParentDir.toStdString(), NewProjectName.toStdString());
    for (const auto& message : result.messages)
        messageBoxes().showMessage(this, QString::fromStdString(message));
    // Set after the message boxes have closed and before accept() asks for it. A failed creation
    // gives false and keeps the dialog open.
    NewProjectCanClose = result.created;
}

// Lets the reject() that follows through, even after a failed OK has set the flag to false.
void TFsaveproj::BitBtn2Click()
{
    NewProjectCanClose = true;
}

// Accept and reject both pass here, so a single check covers both ways of closing.
void TFsaveproj::done(int result)
{
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}

} // namespace velmira::gui
