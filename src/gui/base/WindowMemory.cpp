/*
 * An event filter, owned by the window it watches, restores the window's geometry on show and
 * stores it on hide. The last geometry is held in memory, so the settings file is read only while
 * none is known. placedFromMemory() finds the filter again among the window's children and asks
 * how the latest showing went.
 */
#include "gui/base/WindowMemory.h"

#include "core/base/Workspace.h"
#include "core/workspace/WindowPlacement.h"
#include "core/workspace/WorkspaceRules.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

namespace velmira::gui {

namespace {

class WindowPlaceKeeper : public QObject
{
public:
    WindowPlaceKeeper(QWidget* window, const Workspace& workspace, const QString& name)
        : QObject(window), m_window(window), m_workspace(workspace), m_name(name.toStdString())
    {
        // A filter sees the show event before the window does, so placed() already holds the
        // answer when the window's own showEvent() runs.
        window->installEventFilter(this);
    }

    bool placed() const { return m_placed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window restored from the task bar or hidden by minimising keeps its place as it is.
        if (watched == m_window && !event->spontaneous() && !m_workspace.workspaceDir().empty()) {
            if (event->type() == QEvent::Show)
                m_placed = restore();
            else if (event->type() == QEvent::Hide)
                store();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool restore()
    {
        if (!m_last) {
            // The first showing of the run: the place of the last run, if any.
            if (auto settings = IniFile::load(settingsPath(m_workspace)))
                m_last = readWindowGeometry(*settings, m_name);
            if (!m_last)
                return false;
        }
        // setFixedSize() makes minimum and maximum equal, which is how a fixed window is
        // recognised here.
        const bool resizable = m_window->minimumSize() != m_window->maximumSize();
        WindowGeometry wanted = *m_last;
        if (!resizable) {
            wanted.width = m_window->width();
            wanted.height = m_window->height();
        }
        // The centre decides which screen the window belongs to: left 100, top 50, width 760 and
        // height 440 give (480, 270).
        const QPoint centre(wanted.left + wanted.width / 2, wanted.top + wanted.height / 2);
        const QScreen* screen = QGuiApplication::screenAt(centre);
        // No screen holds that point, for instance after a monitor was unplugged, so the window's
        // current screen or the primary one is used.
        if (!screen)
            screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            wanted = fitIntoArea(wanted, {area.left(), area.top(), area.width(), area.height()});
        }
        if (resizable)
            m_window->resize(wanted.width, wanted.height);
        m_window->move(wanted.left, wanted.top);
        return true;
    }

    void store()
    {
        // The copy in memory is set first, so the next showing in this run finds the place even if
        // the write fails.
        m_last = WindowGeometry{m_window->x(), m_window->y(), m_window->width(), m_window->height()};
        (void)storeWindowGeometry(settingsPath(m_workspace), m_name, *m_last);
    }

    QWidget* m_window;
    // Held by reference, so the workspace must outlive the window.
    const Workspace& m_workspace;
    std::string m_name;
    std::optional<WindowGeometry> m_last;
    bool m_placed = false;
};

} // namespace

void rememberWindowPlace(QWidget* window, const Workspace& workspace, const QString& name)
{
    // Not a leak: the window is the keeper's parent and deletes it.
    new WindowPlaceKeeper(window, workspace, name);
}

bool placedFromMemory(const QWidget* window)
{
    for (const QObject* child : window->children()) {
        if (const auto* keeper = dynamic_cast<const WindowPlaceKeeper*>(child))
            return keeper->placed();
    }
    return false;
}

} // namespace velmira::gui
