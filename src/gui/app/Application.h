// The application object with the program's one top-level error handler: an
// exception escaping any command is shown in the error box and the event
// loop goes on.
#pragma once

#include <QApplication>

namespace velmira::gui {

class GuiApplication : public QApplication
{
    Q_OBJECT
public:
    GuiApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Names the application so every plain message box carries the program's title.
void setApplicationTitle();

} // namespace velmira::gui
