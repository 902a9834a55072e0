// The New project dialog: asks for a name, creates the project folder and its
// bin folder below NewProjectParentDir (set by the main window before each
// showing) and makes it the current project. It closes only when
// NewProjectCanClose allows it: after a created project or a Cancel.
#pragma once

#include <QDialog>

class QLineEdit;

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class TFsaveproj : public QDialog
{
    Q_OBJECT
public:
    TFsaveproj(Workspace& workspace, QWidget* parent);

    QString NewProjectParentDir;
    QString NewProjectName;
    bool NewProjectCanClose = false;

    void BitBtn1Click();
    void BitBtn2Click();
    bool FormCloseQuery() const { return NewProjectCanClose; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    Workspace& m_workspace;
    QLineEdit* m_edit1 = nullptr;
};

} // namespace velmira::gui
