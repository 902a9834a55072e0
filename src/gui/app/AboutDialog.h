// The About window: program name, codes, version, the workspace folder and
// the link to the web page.
#pragma once

#include <QDialog>

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    AboutDialog(Workspace& workspace, QWidget* parent);

    void webLinkClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Workspace& m_workspace;
};

} // namespace velmira::gui
