// Every caption, label and column title of every window fits the room it is
// given, with the fonts installed here (a stock Debian desktop has no Windows
// fonts, so the fallback family is measured).
#include "TestSupport.h"
#include "core/base/Workspace.h"
#include "gui/app/AboutDialog.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewProjectDialog.h"
#include "gui/app/Windows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QtTest>
#include <map>
#include <memory>

using namespace velmira;
using namespace velmira::gui;

namespace {

// The widths a text needs and has, for one widget; empty when nothing to measure.
struct Room
{
    // Names the window, the widget and its text, so a failure can be traced without a debugger.
    QString what;
    int needed = 0;
    int available = 0;
};

QString describe(const QWidget* widget, const QString& text)
{
    return QStringLiteral("%1 / %2 \"%3\"").arg(widget->window()->objectName(), widget->objectName(), text);
}

// Appends what the widget needs and has in pixels, by a rule for its kind. Widgets of other kinds
// add nothing, and a label adds two entries.
void measureWidget(QWidget* widget, QList<Room>& rooms)
{
    // isVisibleTo asks whether the widget would show along with its window, so controls on a
    // hidden page are left out.
    if (!widget->isVisibleTo(widget->window()))
        return;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A wrapped or rich text can take several lines or fonts, so the width of the plain string
        // on one line says nothing about its fit.
        if (label->text().isEmpty() || label->wordWrap() || Qt::mightBeRichText(label->text()))
            return;
        // The label's margin lies inside its contents rectangle on both sides, so it is taken off
        // twice.
        rooms.append({describe(label, label->text()), label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width() - 2 * label->margin()});
        // Also inside its window: a label pushed over the right edge is cut by the window.
        rooms.append({describe(label, label->text()) + QStringLiteral(" in its parent"), label->geometry().right() + 1,
                      label->parentWidget()->width()});
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return;
        // The style works out the room inside the frame from this option, so the option has to
        // carry the button's real state and size.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The icon shares the contents with the text: its width plus a gap of 4 px is added to
        // what the text needs.
        int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        rooms.append({describe(button, button->text()), needed, contents.width()});
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // The size hint already includes the tick box and its spacing, so it is compared with the
        // full width of the widget.
        rooms.append({describe(box, box->text()), box->sizeHint().width(), box->width()});
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        rooms.append(
            {describe(group, group->title()), group->fontMetrics().horizontalAdvance(group->title()), group->width()});
    } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            return;
        // The style keeps this margin on the left and right of a title, hence twice.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QFontMetrics metrics(header->font());
        for (int section = 0; section < header->count(); ++section) {
            const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
            rooms.append(
                {describe(header, title), metrics.horizontalAdvance(title) + margins, header->sectionSize(section)});
        }
    }
}

// The window is measured by itself first, because findChildren returns descendants at every depth
// but not the widget it is called on.
QList<Room> measureWindow(QWidget* window)
{
    QList<Room> rooms;
    measureWidget(window, rooms);
    for (auto* child : window->findChildren<QWidget*>()) {
        if (child->window() == window) // the dialogs are children of the main window
            measureWidget(child, rooms);
    }
    return rooms;
}

class TextFits : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the rows, which then share the same windows. The project and the ini file
    // have to be in place before createWindows, which reads them as the program starts.
    void initTestCase()
    {
        // The example project, restored at start-up, so tables and byte maps show its rows.
        QVERIFY(m_exe.isValid());
        const QDir examples(QStringLiteral(VELMIRA_EXAMPLES "/Line1"));
        for (const auto& name : examples.entryList(QDir::Files))
            test::writeFile(m_exe.filePath(QStringLiteral("PROJECTS/Line1/") + name),
                            test::readFile(examples.filePath(name)));
        test::writeFile(m_exe.filePath(QStringLiteral("Velmira_R2OruzoDuzIZ.ini")), "[lastproj]\nprojectname=Line1\n");
        m_workspace.executableDir = m_exe.path().toStdString();
        m_main = createWindows(m_workspace, m_windows);
    }

    // Each row name doubles as the key looked up in the map of everyWindowFits, so a new window
    // needs an entry in both places.
    void everyWindowFits_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* name : {"main", "newProject", "about", "communication", "receivedMap", "sentMap", "sentFrames",
                                 "receivedFrames", "update"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyWindowFits()
    {
        QFETCH(QString, window);
        const std::map<QString, QWidget*> windows = {
            {QStringLiteral("main"), m_windows.main},
            {QStringLiteral("newProject"), m_windows.newProject},
            {QStringLiteral("about"), m_windows.about},
            {QStringLiteral("communication"), m_windows.communication},
            {QStringLiteral("receivedMap"), m_windows.receivedMap},
            {QStringLiteral("sentMap"), m_windows.sentMap},
            {QStringLiteral("sentFrames"), m_windows.sentFrames},
            {QStringLiteral("receivedFrames"), m_windows.receivedFrames},
            {QStringLiteral("update"), m_windows.updateDevice},
        };
        // at() throws for a row name that is missing from the map, rather than passing it
        // silently.
        QWidget* shown = windows.at(window);
        QVERIFY(shown);
        // Shown without a modal loop: the layouts settle and each window reads its documents as it would.
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // Handles the layout requests and paints still queued after the window appeared, so the
        // sizes measured next are final.
        QCoreApplication::processEvents();
        const auto rooms = measureWindow(shown);
        // Hidden before the checks: a failed check returns from the function at once and would
        // leave the window open for the next row.
        shown->hide();

        // Without this a window in which nothing was measured would pass as if its texts fitted.
        QVERIFY(!rooms.isEmpty());
        // The clipped texts are gathered first, so one failure lists them all. A text that needs
        // exactly the width it has still fits.
        QStringList clipped;
        for (const Room& room : rooms) {
            if (room.needed > room.available)
                clipped << QStringLiteral("%1 needs %2 px, has %3").arg(room.what).arg(room.needed).arg(room.available);
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        // The boxes are shared by the rows, so an error raised at start-up or by an earlier window
        // shows up here too.
        QCOMPARE(m_boxes.errors, QStringList());
    }

private:
    // Declared before the workspace and the windows, so the folder is removed after they are
    // destroyed.
    QTemporaryDir m_exe;
    Workspace m_workspace;
    AppWindows m_windows;
    std::unique_ptr<MainWindow> m_main;
    test::RecordingMessageBoxes m_boxes;
};

} // namespace

QTEST_MAIN(TextFits)
#include "tst_textfits.moc"
