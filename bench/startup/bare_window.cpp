// The baseline for bench/startup.sh: a bare Qt Widgets program that shows one empty window of the main
// window's size and quits right after its first paint, exactly as velmira_first_paint does.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class ExitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(565, 257);
    window.installEventFilter(new ExitAfterFirstPaint(&window));
    window.show();
    return QApplication::exec();
}
