// The About window: program name, codes, version and the link to the web page.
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
};

} // namespace velmira::gui
