// The About window: program name, codes, version, the workspace folder and
// the link to the web page.
#pragma once

#include <QDialog>

namespace velmira {
struct Workspace;
}

namespace velmira::gui {

class TFAbout : public QDialog
{
    Q_OBJECT
public:
    TFAbout(Workspace& workspace, QWidget* parent);

    void Label4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Workspace& m_workspace;
};

} // namespace velmira::gui
