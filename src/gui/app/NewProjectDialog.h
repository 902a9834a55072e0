// The New project dialog: asks for a name, creates the project folder and its
// bin folder below parentDir (set by the main window before each
// showing) and makes it the current project. It closes only when
// canClose allows it: after a created project or a Cancel.
#pragma once

#include <QDialog>

class QLineEdit;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class NewProjectDialog : public QDialog
{
    Q_OBJECT
public:
    NewProjectDialog(Workspace& workspace, QWidget* parent);

    QString parentDir;
    QString createdName;
    bool canClose = false;

    void okClicked();
    void cancelClicked();
    bool mayClose() const { return canClose; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prepareToShow();

    Workspace& m_workspace;
    QLineEdit* m_nameEdit = nullptr;
};

} // namespace velmira::gui
