/*
 * Builds a name prompt whose closing is decided in one place. Each button runs its handler, which
 * sets canClose, and then asks to close through accept() or reject(); done() ignores the request
 * while canClose is false. A failed creation therefore leaves the dialog open with the typed name
 * still in the edit.
 */
#include "gui/app/NewProjectDialog.h"

#include "core/base/Workspace.h"
#include "core/workspace/WorkspaceRules.h"
#include "gui/base/Look.h"
#include "gui/base/Seams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace velmira::gui {

NewProjectDialog::NewProjectDialog(Workspace& workspace, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_workspace(workspace)
{
    setObjectName(QStringLiteral("Fsaveproj"));
    setWindowTitle(QStringLiteral("New project"));
    applyWindowLook(this);
    setFixedSize(319, 91);

    auto* label = new QLabel(QStringLiteral("Project name"), this);
    label->setObjectName(QStringLiteral("Label1"));
    placeLabel(label, 16, 2);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("Edit1"));
    m_nameEdit->setFrame(true);
    m_nameEdit->setMaxLength(32767);
    m_nameEdit->setGeometry(16, 16, 297, 21);

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bitbtn1"));
    ok->setAutoDefault(false);
    ok->setDefault(true);
    placeWidget(ok, 92, 59, 69, 23);
    auto* cancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bitbtn2"));
    cancel->setAutoDefault(false);
    // placeWidget() may widen OK to fit its text, so Cancel is placed from the actual width: at 69
    // it starts at 92 + 69 + 3 = 164.
    placeWidget(cancel, 92 + ok->width() + 3, 59, 69, 23);

    // The click handler runs first; the close request that follows is then answered by canClose.
    connect(ok, &QPushButton::clicked, this, [this] {
        okClicked();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        cancelClicked();
        reject();
    });

    createdName.clear();
    parentDir.clear();
}

void NewProjectDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepareToShow();
}

// Runs at each show event, so a reused dialog starts with an empty name. parentDir is left alone
// because the caller has set it before showing.
void NewProjectDialog::prepareToShow()
{
    setWindowTitle(QStringLiteral("New project"));
    m_nameEdit->clear();
    createdName.clear();
    m_nameEdit->setFocus();
}

void NewProjectDialog::okClicked()
{
    createdName = m_nameEdit->text();
    const auto result = createProject(m_workspace, parentDir.toStdString(), createdName.toStdString());
    // Messages appear whether or not the project was created; only result.created decides if the
    // dialog may close.
    for (const auto& message : result.messages)
        messageBoxes().showMessage(this, QString::fromStdString(message));
    canClose = result.created;
}

void NewProjectDialog::cancelClicked()
{
    canClose = true;
}

// accept(), reject() and the Escape key arrive here, so this one test holds for them all.
void NewProjectDialog::done(int result)
{
    if (!mayClose())
        return;
    QDialog::done(result);
}

} // namespace velmira::gui
