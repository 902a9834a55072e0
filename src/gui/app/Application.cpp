#include "gui/app/Application.h"

#include "gui/base/Seams.h"

#include <exception>

namespace velmira::gui {

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuiApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        messageBoxes().showError(activeWindow(), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        messageBoxes().showError(activeWindow(), QStringLiteral("Unexpected error"));
    }
    return false;
}

void setApplicationTitle()
{
    // Only the name: a display name would also be appended to every window caption on some platforms.
    QApplication::setApplicationName(QStringLiteral("Firmware Velmira"));
}

} // namespace velmira::gui
